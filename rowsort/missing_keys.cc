// The missing-key pass before the row quicksort: is_nan_value reads a float's
// bits, ISANAN finds the first NaN of a strided vector, and MVNAN moves the
// rows with a NaN key to the bottom, recording each exchange it makes.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "error_service.h"
#include "row_sort.h"

namespace zorvellix {

bool is_nan_value(const float& x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  return (bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0;
}

std::int32_t ISANAN(const std::int32_t& n, const float* sx, const std::int32_t& incx) {
  if (n < 0 || incx < 0) {
    E1PSH("ISANAN");
    if (n < 0) {
      set_insertion_value(1, n);
      E1MES(error_type_terminal, 1,
            " The length of the input vector is %(I1).  The length must be non-negative.");
    } else {
      set_insertion_value(1, incx);
      E1MES(error_type_terminal, 2,
            " The length of the incrementation of the input vector is %(I1).  The "
            "incrementation must be non-negative.");
    }
    E1POP("ISANAN");
    return 0;
  }
  if (incx == 0) return 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (is_nan_value(sx[static_cast<std::ptrdiff_t>(i) * incx])) return i + 1;
  return 0;
}

void MVNAN(const std::int32_t& NROW, const std::int32_t& NCOL, const std::int32_t& IIND,
           const std::int32_t* IND, float* X, const std::int32_t& LDX,
           std::int32_t* row_permutation, std::int32_t& missing_key_rows) {
  E1PSH("MVNAN ");
  if (NROW < 1) {
    set_insertion_value(1, NROW);
    E1MES(error_type_terminal, 1, "NROW = %(I1).  NROW must be greater than 0.");
  }
  if (NCOL < 1) {
    set_insertion_value(1, NCOL);
    E1MES(error_type_terminal, 2, "NCOL = %(I1).  NCOL must be greater than 0.");
  }
  if (N1RCD(0) != 0) {
    E1POP("MVNAN ");
    return;
  }
  if (IIND == 0) E1MES(error_type_terminal, 3, "IIND = 0.  IIND must not equal to 0.");
  // Negated in 64 bits: -IIND overflows 32 bits for the most negative value.
  if (IIND < 0 && -std::int64_t{IIND} > NCOL) {
    set_insertion_value(1, IIND);
    set_insertion_value(2, NCOL);
    E1MES(error_type_terminal, 4,
          "IIND = %(I1) and NCOL = %(I2).  When IIND.LT.0, -IIND must be less than or equal to "
          "NCOL.");
  }
  for (std::int32_t i = 1; i <= IIND; ++i) {
    if (IND[i - 1] < 1 || IND[i - 1] > NCOL) {
      set_insertion_value(1, i);
      set_insertion_value(2, IND[i - 1]);
      set_insertion_value(3, NCOL);
      E1MES(error_type_terminal, 5,
            "IND(%(I1)) = %(I2) and NCOL = %(I3).  The elements of IND must be greater than 0 "
            "and less than or equal to NCOL.");
    }
  }
  if (LDX < NROW) {
    set_insertion_value(1, LDX);
    set_insertion_value(2, NROW);
    E1MES(error_type_terminal, 6,
          "LDX = %(I1) and NROW = %(I2).  LDX must be greater than or equal to NROW.");
  }
  if (N1RCD(0) != 0) {
    E1POP("MVNAN ");
    return;
  }

  const auto has_missing_key = [&](std::int32_t row) {
    const float* x = X + (row - 1);
    if (IIND < 0) {
      const std::int32_t keys = -IIND;
      return ISANAN(keys, x, LDX) != 0;
    }
    for (std::int32_t i = 0; i < IIND; ++i)
      if (is_nan_value(x[static_cast<std::ptrdiff_t>(IND[i] - 1) * LDX])) return true;
    return false;
  };

  fill_integer_vector(NROW, 0, row_permutation, 1);
  missing_key_rows = 0;
  std::int32_t top = 1;
  std::int32_t bottom = NROW;
  for (;;) {
    if (has_missing_key(top)) {
      ++missing_key_rows;
      if (bottom - top <= 0) break;
      // The replacement is the complete row nearest the bottom; the missing
      // rows passed on the way up stay where they are.
      std::int32_t k = bottom;
      while (k > top && has_missing_key(k)) {
        ++missing_key_rows;
        --k;
      }
      if (k == top) break;
      row_permutation[top - 1] = k;
      swap_real_vectors(NCOL, X + (top - 1), LDX, X + (k - 1), LDX);
      bottom = k - 1;
    }
    if (top >= bottom) break;
    ++top;
  }
  E1POP("MVNAN ");
}

}  // namespace zorvellix
