// Permutation of a vector (PERMU) and of the rows or columns of a matrix
// (P2RMA), in place when the result is the input storage: the placed elements
// are marked in the signs of the permutation's own entries, and every cycle is
// placed in one walk along it.
#include <cstddef>
#include <cstdint>

#include "error_service.h"
#include "row_sort.h"

namespace zorvellix {

void PERMU(const std::int32_t& N, const float* X, std::int32_t* IPERMU, const std::int32_t& IPATH,
           float* XPERMU) {
  E1PSH("PERMU ");
  if (N < 1) {
    set_insertion_value(1, N);
    E1MES(error_type_terminal, 1,
          "The length of the arrays X and XPERMU must be positive while N = %(I1) is given.");
  }
  if (IPATH != 1 && IPATH != 2) {
    set_insertion_value(1, IPATH);
    E1MES(error_type_terminal, 2, "IPATH must be equal to 1 or 2 while a value of %(I1) is given.");
  }
  if (N1RCD(0) != 0) {
    E1POP("PERMU ");
    return;
  }
  copy_real_vector(N, X, 1, XPERMU, 1);
  if (N == 1) {
    E1POP("PERMU ");
    return;
  }

  // 1-based views: p(i) is IPERMU(i), x(i) is XPERMU(i).
  const auto p = [IPERMU](std::int32_t i) -> std::int32_t& { return IPERMU[i - 1]; };
  const auto x = [XPERMU](std::int32_t i) -> float& { return XPERMU[i - 1]; };

  bool bad_entry = false;
  for (std::int32_t i = 1; i <= N; ++i) {
    if (p(i) >= 1 && p(i) <= N) {
      p(i) = -p(i);
    } else {
      bad_entry = true;
      set_insertion_value(1, i);
      set_insertion_value(2, N);
      set_insertion_value(3, p(i));
      E1MES(error_type_terminal, 3,
            "IPERMU(%(I1)) = %(I3) is not allowed.  It must be between 1 and N = %(I2).");
    }
  }
  if (bad_entry) {
    // Nothing is permuted; the marks come off so the caller sees its vector.
    for (std::int32_t i = 1; i <= N; ++i)
      if (p(i) < 0) p(i) = -p(i);
    E1POP("PERMU ");
    return;
  }

  if (IPATH == 1) {
    // Gather: place i takes the element of place p(i). The held element, from
    // the start of the cycle, ends at the place whose entry is i.
    for (std::int32_t i = 1; i <= N; ++i) {
      if (p(i) >= 0) continue;
      std::int32_t k = -p(i);
      p(i) = k;
      if (p(k) > 0) continue;
      const float held = x(i);
      std::int32_t j = i;
      for (;;) {
        x(j) = x(k);
        x(k) = held;
        const std::int32_t m = -p(k);
        p(k) = m;
        if (p(m) > 0) break;
        j = k;
        k = m;
      }
    }
  } else {
    // Scatter: each exchange sends the element now at place i to its
    // destination, until place i receives its own. An entry already placed
    // ends the walk, so a repeated value cannot run it out of the vector.
    for (std::int32_t i = 1; i <= N; ++i) {
      if (p(i) >= 0) continue;
      std::int32_t k = -p(i);
      p(i) = k;
      while (k != i && p(k) < 0) {
        const float held = x(i);
        x(i) = x(k);
        x(k) = held;
        const std::int32_t m = -p(k);
        p(k) = m;
        k = m;
      }
    }
  }
  E1POP("PERMU ");
}

void P2RMA(const std::int32_t& NRA, const std::int32_t& NCA, float* A, const std::int32_t& LDA,
           std::int32_t* IPERMU, const std::int32_t& IPATH, float* APER, const std::int32_t& LDAPER,
           float* row_work) {
  E1PSH("P2RMA ");
  if (NRA < 1) {
    set_insertion_value(1, NRA);
    E1MES(error_type_terminal, 1,
          "The number of rows of a matrix must be positive while NRA = %(I1) is given.");
  }
  if (NCA < 1) {
    set_insertion_value(1, NCA);
    E1MES(error_type_terminal, 2,
          "The number of columns of a matrix must be positive while NCA = %(I1) is given.");
  }
  if (LDA < 1) {
    set_insertion_value(1, LDA);
    E1MES(error_type_terminal, 3,
          "The leading dimension of a matrix must be positive while LDA = %(I1) is given.");
  }
  if (N1RTY(0) == 0) {
    if (NRA > LDA) {
      set_insertion_value(1, NRA);
      set_insertion_value(2, LDA);
      E1MES(error_type_terminal, 4,
            "The number of rows of A must be less than or equal to its leading dimension while "
            "NRA = %(I1) and LDA = %(I2) are given.");
    } else if (LDAPER < 1) {
      set_insertion_value(1, LDAPER);
      E1MES(error_type_terminal, 6,
            "The leading dimension of a matrix must be positive while LDAPER = %(I1) is given.");
    } else if (NRA > LDAPER) {
      set_insertion_value(1, NRA);
      set_insertion_value(2, LDAPER);
      E1MES(error_type_terminal, 5,
            "The number of rows of A must be less than or equal to the leading dimension of "
            "APER, while NRA = %(I1) and LDAPER = %(I2) are given.");
    } else if (IPATH == 1) {
      for (std::int32_t j = 0; j < NCA; ++j) {
        const auto column = static_cast<std::ptrdiff_t>(j);
        PERMU(NRA, A + column * LDA, IPERMU, 1, APER + column * LDAPER);
      }
    } else if (IPATH == 2) {
      // The whole row is read before any of it is written back, so the move
      // is exact when APER is A.
      for (std::int32_t i = 0; i < NRA; ++i) {
        copy_real_vector(NCA, A + i, LDA, row_work, 1);
        PERMU(NCA, row_work, IPERMU, 1, row_work);
        copy_real_vector(NCA, row_work, 1, APER + i, LDAPER);
      }
    } else {
      set_insertion_value(1, IPATH);
      E1MES(error_type_terminal, 7, "IPATH must be equal to 1 or 2 a value of %(I1) is given.");
    }
  }
  E1POP("P2RMA ");
}

}  // namespace zorvellix
