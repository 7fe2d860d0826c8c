// SROWR and its worker S2OWR: argument checks, the work arrays, the key
// columns brought to the front, missing-key rows set aside, the quicksort, the
// groups, and the descending order made by reversing the ascending result.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "error_service.h"
#include "row_sort.h"

namespace zorvellix {
namespace {

// Work space sizes for J = max(NROW, NCOL): sort_work 2*J floats,
// sort_index_work J + K integers, two quicksort stacks of M entries each.
// ln J and the arithmetic are double, the constants their float values.
struct work_sizes {
  std::int64_t j = 0;
  std::int64_t k = 0;
  std::int64_t m = 0;
};

work_sizes work_sizes_for(std::int32_t nrow, std::int32_t ncol) {
  work_sizes s;
  s.j = std::max(nrow, ncol);
  const double log_j = std::log(static_cast<double>(s.j));
  s.k = static_cast<std::int64_t>(log_j * static_cast<double>(2.8854f) + static_cast<double>(2.0f));
  s.m = static_cast<std::int64_t>(log_j * static_cast<double>(1.4427f) + static_cast<double>(1.0f));
  return s;
}

// Reverses v(1..count) in place: count/2 exchanges of the front half with the
// back half read from its far end.
void reverse_index_vector(std::int32_t count, std::int32_t* v) {
  const std::int32_t exchanges = count / 2;
  swap_index_vectors(exchanges, v, 1, v + (count + 1) / 2, -1);
}

void check_shape(const std::int32_t& NROW, const std::int32_t& NCOL) {
  if (NROW < 1) {
    set_insertion_value(1, NROW);
    E1MES(error_type_terminal, 1,
          "NROW = %(I1).  The number of rows of X, NROW, must be greater than 0.");
  }
  if (NCOL < 1) {
    set_insertion_value(1, NCOL);
    E1MES(error_type_terminal, 2,
          "NCOL = %(I1).  The number of columns of X, NCOL, must be greater than 0.");
  }
}

// Checks of S2OWR after the shape; the column list storage serves as scratch
// for finding a column named twice in INDKEY.
void check_options(const std::int32_t& NROW, const std::int32_t& NCOL, const std::int32_t& LDX,
                   const std::int32_t& ICOMP, const std::int32_t& IORDR, const std::int32_t& IRET,
                   const std::int32_t& NKEY, const std::int32_t* INDKEY,
                   std::int32_t* column_list) {
  if (LDX < NROW) {
    set_insertion_value(1, LDX);
    set_insertion_value(2, NROW);
    E1MES(error_type_terminal, 3,
          "LDX = %(I1) and NROW = %(I2).  The leading dimension of X, LDX, must be greater "
          "than NROW.");
  }
  if (ICOMP != 0 && ICOMP != 1) {
    set_insertion_value(1, ICOMP);
    E1MES(error_type_terminal, 5, "ICOMP = %(I1).  ICOMP must be either 0 or 1.");
  }
  if (IORDR != 0 && IORDR != 1) {
    set_insertion_value(1, IORDR);
    E1MES(error_type_terminal, 6, "IORDR = %(I1).  IORDR must be either 0 or 1.");
  }
  if (IRET < 0 || IRET > 3) {
    set_insertion_value(1, IRET);
    E1MES(error_type_terminal, 7, "IRET = %(I1).  IRET must be 0, 1, 2, or 3.");
  }
  if (NKEY < 1 || NKEY > NCOL) {
    set_insertion_value(1, NKEY);
    set_insertion_value(2, NCOL);
    E1MES(error_type_terminal, 8,
          "NKEY = %(I1) and NCOL = %(I2).  The number of keys, NKEY, must be greater than 0 "
          "and less than or equal to NCOL.");
  }
  if (N1RCD(0) != 0) return;

  for (std::int32_t i = 1; i <= NKEY; ++i) {
    const std::int32_t column = INDKEY[i - 1];
    if (column < 1 || column > NCOL) {
      set_insertion_value(1, i);
      set_insertion_value(2, column);
      set_insertion_value(3, NCOL);
      E1MES(error_type_terminal, 9,
            "INDKEY(%(I1)) = %(I2) and NCOL = %(I3).  Column numbers of X which are to be used "
            "in the sort, INDKEY(I), must be greater than 0 and less than or equal to NCOL.");
    }
  }
  if (N1RCD(0) != 0) return;

  // A column named twice would leave a hole in the column list. Each column's
  // slot holds the first key position that named it.
  fill_integer_vector(NCOL, 0, column_list, 1);
  for (std::int32_t i = 1; i <= NKEY; ++i) {
    std::int32_t& first = column_list[INDKEY[i - 1] - 1];
    if (first == 0) {
      first = i;
      continue;
    }
    set_insertion_value(1, i);
    set_insertion_value(2, INDKEY[i - 1]);
    set_insertion_value(3, first);
    E1MES(error_type_terminal, 10,
          "INDKEY(%(I1)) = %(I2) and INDKEY(%(I3)) = %(I2).  Column numbers of X which are to "
          "be used in the sort, INDKEY(I), must all be different.");
  }
}

}  // namespace

void invert_permutation(const std::int32_t& n, std::int32_t* permutation, float* work) {
  integer_to_real_vector(n, permutation, 1, work, 1);
  fill_integer_sequence(n, permutation, 1, 1, 1);
  SVRBP(n, work, work, permutation);
}

void count_key_groups(std::int32_t* row_permutation, std::int32_t* group_sizes,
                      const std::int32_t& nsort, std::int32_t& group_count) {
  group_count = 0;
  bool run_negative = false;
  for (std::int32_t i = 0; i < nsort; ++i) {
    const bool negative = row_permutation[i] < 0;
    if (group_count == 0 || negative != run_negative) {
      group_sizes[group_count++] = 0;
      run_negative = negative;
    }
    ++group_sizes[group_count - 1];
    if (negative) row_permutation[i] = -row_permutation[i];
  }
}

void reverse_rows(const std::int32_t& nsort, const std::int32_t& NCOL, float* X,
                  const std::int32_t& LDX) {
  for (std::int32_t i = 1; i <= nsort / 2; ++i)
    swap_real_vectors(NCOL, X + (i - 1), LDX, X + (nsort - i), LDX);
}

void S2OWR(const std::int32_t& NROW, const std::int32_t& NCOL, float* X, const std::int32_t& LDX,
           const std::int32_t& ICOMP, const std::int32_t& IORDR, const std::int32_t& IRET,
           const std::int32_t& NKEY, const std::int32_t* INDKEY, std::int32_t* row_permutation,
           std::int32_t& group_count, std::int32_t* group_sizes, std::int32_t& missing_key_rows,
           float* sort_work, std::int32_t* sort_index_work) {
  E1PSH("S2OWR ");
  check_shape(NROW, NCOL);
  if (N1RCD(0) == 0)
    check_options(NROW, NCOL, LDX, ICOMP, IORDR, IRET, NKEY, INDKEY, sort_index_work);
  if (N1RCD(0) != 0) {
    E1POP("S2OWR ");
    return;
  }

  // Column list: the key columns in priority order, then the others in
  // increasing order. Keys are marked -1..-NKEY so that the ascending sort
  // brings them to the front (as -NKEY..-1, hence the reversal).
  std::int32_t* const column_list = sort_index_work;
  fill_integer_sequence(NCOL, column_list, 1, 1, 1);
  for (std::int32_t i = 1; i <= NKEY; ++i) column_list[INDKEY[i - 1] - 1] = -i;
  SVIGN(NCOL, column_list, column_list);
  reverse_index_vector(NKEY, column_list);
  for (std::int32_t i = 0; i < NKEY; ++i) column_list[i] = INDKEY[-column_list[i] - 1];
  P2RMA(NROW, NCOL, X, LDX, column_list, 2, X, LDX, sort_work);

  MVNAN(NROW, NCOL, -NKEY, column_list, X, LDX, row_permutation, missing_key_rows);
  // Exchange records into input row numbers: position k > i of an exchange
  // holds the row that started at i.
  for (std::int32_t i = 1; i <= NROW; ++i) {
    const std::int32_t k = row_permutation[i - 1];
    if (k == 0) {
      row_permutation[i - 1] = i;
    } else if (k > i) {
      row_permutation[k - 1] = i;
    }
  }

  const std::int32_t nsort = NROW - missing_key_rows;
  if (nsort == 0) {
    group_count = 0;
    invert_permutation(NCOL, column_list, sort_work);
    P2RMA(NROW, NCOL, X, LDX, column_list, 2, X, LDX, sort_work);
    E1POP("S2OWR ");
    return;
  }

  const work_sizes sizes = work_sizes_for(NROW, NCOL);
  std::int32_t* const pending_high = sort_index_work + sizes.j;
  std::int32_t* const pending_low = sort_index_work + sizes.j + sizes.m;
  key_compare& compare = ICOMP == 0 ? compare_key_rows : compare_key_rows_abs;
  S5OWR(compare, X, LDX, nsort, NCOL, NKEY, row_permutation, sort_work, pending_high, pending_low);

  invert_permutation(NCOL, column_list, sort_work);
  P2RMA(NROW, NCOL, X, LDX, column_list, 2, X, LDX, sort_work);

  if (IRET == 0 || IRET == 1) {
    count_key_groups(row_permutation, group_sizes, nsort, group_count);
  } else if (IRET == 2) {
    // Plain row numbers for IRET 2 as well; the groups are not written.
    for (std::int32_t i = 0; i < nsort; ++i)
      if (row_permutation[i] < 0) row_permutation[i] = -row_permutation[i];
  }
  if (IORDR == 1 && (IRET == 0 || IRET == 2)) reverse_rows(nsort, NCOL, X, LDX);
  if (IORDR == 1 && (IRET == 0 || IRET == 1)) reverse_index_vector(group_count, group_sizes);
  if (IRET == 1 || IRET == 3) {
    // Inverting reads magnitudes only, so the group marks IRET 3 still
    // carries do not matter; both results are positive.
    invert_permutation(NROW, row_permutation, sort_work);
    P2RMA(NROW, NCOL, X, LDX, row_permutation, 1, X, LDX, sort_work);
    invert_permutation(NROW, row_permutation, sort_work);
  }
  if (IORDR == 1) reverse_index_vector(NROW, row_permutation);
  E1POP("S2OWR ");
}

void SROWR(const std::int32_t& NROW, const std::int32_t& NCOL, float* X, const std::int32_t& LDX,
           const std::int32_t& ICOMP, const std::int32_t& IORDR, const std::int32_t& IRET,
           const std::int32_t& NKEY, const std::int32_t* INDKEY, std::int32_t* row_permutation,
           std::int32_t& group_count, std::int32_t* group_sizes, std::int32_t& missing_key_rows) {
  E1PSH("SROWR ");
  check_shape(NROW, NCOL);
  if (N1RCD(0) == 0) {
    const work_sizes sizes = work_sizes_for(NROW, NCOL);
    // Sizes beyond a 32-bit count are outside the design and are reported as
    // storage that cannot be allocated.
    constexpr std::int64_t max_count = std::numeric_limits<std::int32_t>::max();
    const std::int64_t real_count = 2 * sizes.j;
    const std::int64_t index_count = sizes.j + sizes.k;
    std::unique_ptr<float[]> sort_work;
    std::unique_ptr<std::int32_t[]> sort_index_work;
    if (real_count <= max_count && index_count <= max_count) {
      sort_work.reset(new (std::nothrow) float[static_cast<std::size_t>(real_count)]);
      sort_index_work.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(index_count)]);
    }
    if (!sort_work || !sort_index_work) {
      sort_work.reset();
      sort_index_work.reset();
      set_insertion_value(1, NROW);
      set_insertion_value(2, NCOL);
      E1MES(error_type_terminal, 4,
            "The required storage cannot be allocated.  The workspace requirement is based on "
            "NROW = %(I1) and NCOL = %(I2).");
    } else {
      S2OWR(NROW, NCOL, X, LDX, ICOMP, IORDR, IRET, NKEY, INDKEY, row_permutation, group_count,
            group_sizes, missing_key_rows, sort_work.get(), sort_index_work.get());
    }
  }
  E1POP("SROWR ");
}

}  // namespace zorvellix
