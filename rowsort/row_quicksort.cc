// The row quicksort S5OWR and its two key comparisons: rows of a column-major
// matrix sorted ascending on their leading key columns, each row moving whole
// with its permutation entry, and the group marks left in the entries' signs.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "error_service.h"
#include "partition_sort.h"
#include "row_sort.h"

namespace zorvellix {
namespace {

template <bool absolute>
void compare_keys(std::int32_t n, const float* a, std::int32_t inca, const float* b,
                  std::int32_t incb, std::int32_t& result) {
  result = 0;
  if (n < 1) return;
  std::ptrdiff_t ia = inca >= 0 ? 0 : static_cast<std::ptrdiff_t>(n - 1) * -std::ptrdiff_t{inca};
  std::ptrdiff_t ib = incb >= 0 ? 0 : static_cast<std::ptrdiff_t>(n - 1) * -std::ptrdiff_t{incb};
  for (std::int32_t i = 0; i < n; ++i, ia += inca, ib += incb) {
    const float x = absolute ? std::fabs(a[ia]) : a[ia];
    const float y = absolute ? std::fabs(b[ib]) : b[ib];
    if (x == y) continue;
    // An unordered pair (a NaN on either side) counts as greater.
    result = x < y ? -1 : 1;
    return;
  }
}

// Rows of X with their row_permutation entries; the pivot row lives in
// sort_work(1..NCOL), the exchange buffer in sort_work(NCOL+1..2*NCOL).
class key_rows {
 public:
  key_rows(key_compare& compare, float* x, std::int32_t ldx, std::int32_t ncol, std::int32_t nkey,
           std::int32_t* permutation, float* sort_work)
      : compare_(compare),
        x_(x),
        ldx_(ldx),
        ncol_(ncol),
        nkey_(nkey),
        permutation_(permutation),
        pivot_(sort_work),
        buffer_(sort_work + ncol) {}

  void load_pivot(std::int32_t i) {
    copy_real_vector(ncol_, row(i), ldx_, pivot_, 1);
    pivot_entry_ = entry(i);
  }
  void store_pivot(std::int32_t i) {
    copy_real_vector(ncol_, pivot_, 1, row(i), ldx_);
    entry(i) = pivot_entry_;
  }
  int versus_pivot(std::int32_t i) const {
    std::int32_t result = 0;
    compare_(nkey_, row(i), ldx_, pivot_, 1, result);
    return result;
  }
  int pivot_versus(std::int32_t i) const {
    std::int32_t result = 0;
    compare_(nkey_, pivot_, 1, row(i), ldx_, result);
    return result;
  }
  int compare(std::int32_t i, std::int32_t j) const {
    std::int32_t result = 0;
    compare_(nkey_, row(i), ldx_, row(j), ldx_, result);
    return result;
  }
  void exchange(std::int32_t i, std::int32_t j) {
    copy_real_vector(ncol_, row(i), ldx_, buffer_, 1);
    copy_real_vector(ncol_, row(j), ldx_, row(i), ldx_);
    copy_real_vector(ncol_, buffer_, 1, row(j), ldx_);
    const std::int32_t held = entry(i);
    entry(i) = entry(j);
    entry(j) = held;
  }
  void move(std::int32_t i, std::int32_t j) {
    copy_real_vector(ncol_, row(i), ldx_, row(j), ldx_);
    entry(j) = entry(i);
  }

 private:
  float* row(std::int32_t i) const { return x_ + (i - 1); }
  std::int32_t& entry(std::int32_t i) const { return permutation_[i - 1]; }

  key_compare& compare_;
  float* x_;
  std::int32_t ldx_;
  std::int32_t ncol_;
  std::int32_t nkey_;
  std::int32_t* permutation_;
  float* pivot_;
  float* buffer_;
  std::int32_t pivot_entry_ = 0;
};

}  // namespace

void compare_key_rows(const std::int32_t& n, const float* a, const std::int32_t& inca,
                      const float* b, const std::int32_t& incb, std::int32_t& result) {
  compare_keys<false>(n, a, inca, b, incb, result);
}

void compare_key_rows_abs(const std::int32_t& n, const float* a, const std::int32_t& inca,
                          const float* b, const std::int32_t& incb, std::int32_t& result) {
  compare_keys<true>(n, a, inca, b, incb, result);
}

void S5OWR(key_compare& compare, float* X, const std::int32_t& LDX, const std::int32_t& nsort,
           const std::int32_t& NCOL, const std::int32_t& NKEY, std::int32_t* row_permutation,
           float* sort_work, std::int32_t* pending_high, std::int32_t* pending_low) {
  E1PSH("S5OWR ");
  key_rows rows(compare, X, LDX, NCOL, NKEY, row_permutation, sort_work);
  partition_sort(rows, nsort, pending_low, pending_high);
  // Group marks: entry i takes the sign of entry i+1 inside a run of rows
  // equal on the keys and the opposite sign where a new run begins.
  for (std::int32_t i = nsort - 1; i >= 1; --i) {
    const bool equal = rows.compare(i, i + 1) == 0;
    const bool next_negative = row_permutation[i] < 0;
    if (equal == next_negative) row_permutation[i - 1] = -row_permutation[i - 1];
  }
  E1POP("S5OWR ");
}

}  // namespace zorvellix
