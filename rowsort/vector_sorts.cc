// The vector sorts on the partition scheme of the row quicksort: SVIGN orders
// an integer vector, SVRBP a real vector by absolute value carrying an integer
// vector along (the row sort inverts permutations with it).
#include <array>
#include <cstddef>
#include <cstdint>

#include "error_service.h"
#include "partition_sort.h"
#include "row_sort.h"

namespace zorvellix {
namespace {

// Pending segments: at most floor(log2 N) at once, so 21 serve every N below 2^22.
constexpr std::size_t vector_stack_size = 21;

template <class T>
int three_way(T a, T b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

class integer_items {
 public:
  explicit integer_items(std::int32_t* values) : values_(values) {}
  void load_pivot(std::int32_t i) { pivot_ = at(i); }
  void store_pivot(std::int32_t i) { at(i) = pivot_; }
  int versus_pivot(std::int32_t i) const { return three_way(at(i), pivot_); }
  int pivot_versus(std::int32_t i) const { return three_way(pivot_, at(i)); }
  int compare(std::int32_t i, std::int32_t j) const { return three_way(at(i), at(j)); }
  void exchange(std::int32_t i, std::int32_t j) {
    const std::int32_t held = at(i);
    at(i) = at(j);
    at(j) = held;
  }
  void move(std::int32_t i, std::int32_t j) { at(j) = at(i); }

 private:
  std::int32_t& at(std::int32_t i) const { return values_[i - 1]; }
  std::int32_t* values_;
  std::int32_t pivot_ = 0;
};

// Non-negative reals (+0 equals -0) with their entries of IPERM.
class real_items {
 public:
  real_items(float* values, std::int32_t* entries) : values_(values), entries_(entries) {}
  void load_pivot(std::int32_t i) {
    pivot_ = value(i);
    pivot_entry_ = entry(i);
  }
  void store_pivot(std::int32_t i) {
    value(i) = pivot_;
    entry(i) = pivot_entry_;
  }
  int versus_pivot(std::int32_t i) const { return three_way(value(i), pivot_); }
  int pivot_versus(std::int32_t i) const { return three_way(pivot_, value(i)); }
  int compare(std::int32_t i, std::int32_t j) const { return three_way(value(i), value(j)); }
  void exchange(std::int32_t i, std::int32_t j) {
    const float held = value(i);
    value(i) = value(j);
    value(j) = held;
    const std::int32_t held_entry = entry(i);
    entry(i) = entry(j);
    entry(j) = held_entry;
  }
  void move(std::int32_t i, std::int32_t j) {
    value(j) = value(i);
    entry(j) = entry(i);
  }

 private:
  float& value(std::int32_t i) const { return values_[i - 1]; }
  std::int32_t& entry(std::int32_t i) const { return entries_[i - 1]; }
  float* values_;
  std::int32_t* entries_;
  float pivot_ = 0.0f;
  std::int32_t pivot_entry_ = 0;
};

}  // namespace

void SVIGN(const std::int32_t& N, const std::int32_t* IA, std::int32_t* IB) {
  E1PSH("SVIGN ");
  copy_integer_vector(N, IA, 1, IB, 1);
  if (N < 1) {
    set_insertion_value(1, N);
    E1MES(error_type_terminal, 1,
          "The length of vector IA must be greater than or equal to one.  On input the "
          "length, N, is given as %(I1).");
  }
  if (N1RCD(0) == 0) {
    std::array<std::int32_t, vector_stack_size> pending_low{};
    std::array<std::int32_t, vector_stack_size> pending_high{};
    integer_items items(IB);
    partition_sort(items, N, pending_low.data(), pending_high.data());
  }
  E1POP("SVIGN ");
}

void SVRBP(const std::int32_t& N, const float* RA, float* RB, std::int32_t* IPERM) {
  E1PSH("SVRBP ");
  copy_real_vector(N, RA, 1, RB, 1);
  if (N < 1) {
    set_insertion_value(1, N);
    E1MES(error_type_terminal, 1,
          "The length of vectors RA, RB, and IPERM must be greater than or equal to one.  On "
          "input the length, N, is given as %(I1).");
  }
  if (N1RCD(0) == 0) {
    // A negative value is sorted by its magnitude; the sign rides on its IPERM
    // entry and is put back afterwards. -0 is not below 0 and stays -0.
    for (std::int32_t i = 0; i < N; ++i) {
      if (RB[i] < 0.0f) {
        RB[i] = -RB[i];
        IPERM[i] = -IPERM[i];
      }
    }
    std::array<std::int32_t, vector_stack_size> pending_low{};
    std::array<std::int32_t, vector_stack_size> pending_high{};
    real_items items(RB, IPERM);
    partition_sort(items, N, pending_low.data(), pending_high.data());
    for (std::int32_t i = 0; i < N; ++i) {
      if (IPERM[i] < 0) {
        IPERM[i] = -IPERM[i];
        RB[i] = -RB[i];
      }
    }
  }
  E1POP("SVRBP ");
}

}  // namespace zorvellix
