// Tests of the tail counting: the pairwise and the sorted counting of one
// block (worked blocks, ties, NaN, signed zeros, and the two against each other
// on random blocks), and the class-block counter over a small flow state up to
// the P-values.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core.h"
#include "test_support.h"

namespace zorvellix {
namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Compares bit for bit, except that any NaN matches any other NaN whatever its sign or payload.
// Without that, a count of 0/0 would fail to match the expected NaN.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return bits(a) == bits(b);
}

// The sorted counting as the counter drives it: the block's observed rows in
// ascending order first, then the merge; scratch is exactly the block's size.
void count_sorted(std::span<const float> observed, std::span<const float> sim, int first, int last,
                  std::span<double> right, std::span<double> left) {
  // An empty block has first = last + 1, so its size is 0. Both vectors are then empty, and
  // nothing is read or written.
  const std::size_t size = last >= first ? std::size_t(last - first + 1) : 0;
  std::vector<int> rows(size);
  std::vector<float> scratch(size);
  // ascending_rows drops rows whose observed value is NaN. Only the first n entries of rows are
  // filled, so only those are handed on as the ascending order.
  const std::size_t n = ascending_rows(observed, first, last, rows);
  count_block_sorted(observed, std::span<const int>(rows).first(n), sim, first, last, right, left,
                     scratch);
}

using block_counting = void (*)(std::span<const float>, std::span<const float>, int, int,
                                std::span<double>, std::span<double>);

// Both counting functions share one signature, so each block test runs the same cases through
// pairwise and sorted counting and expects identical results.
const struct {
  const char* name;
  block_counting count;
} methods[] = {
    {"pairwise", count_block_pairwise},
    {"sorted", count_sorted},
};

TEST(CountBlock, TwoMarkerBlock) {
  // Observed 3 and 5 against simulated 4 and 5, in rows 3 and 4 of arrays
  // whose other rows would change the counts if they were read. The tails
  // start at 10 and 20: counts are added.
  const std::vector<float> observed = {-1, 0, 0, 3, 5, 100};
  const std::vector<float> sim = {-1, 1, 1, 4, 5, -100};
  for (const auto& m : methods) {
    std::vector<double> right = {0.5, 0.5, 0.5, 10, 20, 0.5};
    std::vector<double> left = {0.5, 0.5, 0.5, 10, 20, 0.5};
    // Row 3 (x = 3): right gains 2, since 3 <= 4 and 3 <= 5; left gains 0. Row 4 (x = 5): right
    // gains 1 and left gains 2. That gives 12, 21 and 10, 22.
    m.count(observed, sim, 3, 4, right, left);
    const std::vector<double> want_right = {0.5, 0.5, 0.5, 12, 21, 0.5};
    const std::vector<double> want_left = {0.5, 0.5, 0.5, 10, 22, 0.5};
    for (std::size_t i = 0; i < right.size(); ++i) {
      EXPECT_TRUE(same(right[i], want_right[i]))
          << m.name << " right[" << i << "] " << hex(right[i]);
      EXPECT_TRUE(same(left[i], want_left[i])) << m.name << " left[" << i << "] " << hex(left[i]);
    }
  }
}

struct block_case {
  const char* name;
  std::vector<float> observed, sim;  // rows 1..n; element 0 unused
  std::vector<double> right, left;
};

// Each case holds one block over rows 1..n. Right counts simulated values v with x <= v, and left
// counts those with x >= v. For the infinities case, row 2 (-inf) gets right 3 and left 1, since
// only -inf is >= -inf.
TEST(CountBlock, TiesNaNAndSignedZeros) {
  const std::vector<block_case> cases = {
      {"ties count in both tails", {0, 2, 2}, {0, 2, 2}, {0, 2, 2}, {0, 2, 2}},
      {"NaN observed counts nowhere", {0, nan_value, 1}, {0, 1, 1}, {0, 0, 2}, {0, 0, 2}},
      {"NaN simulated counts nowhere", {0, 1, 2}, {0, nan_value, 1}, {0, 1, 0}, {0, 1, 1}},
      {"all NaN", {0, nan_value, nan_value}, {0, nan_value, nan_value}, {0, 0, 0}, {0, 0, 0}},
      {"+0 and -0 are equal", {0, 0.0f, -0.0f}, {0, -0.0f, 0.0f}, {0, 2, 2}, {0, 2, 2}},
      {"infinities are ordinary",
       {0, inf, -inf, 1},
       {0, inf, -inf, inf},
       {0, 2, 3, 2},
       {0, 3, 1, 1}},
      {"next to a tie",
       {0, 1.0f, std::nextafter(1.0f, 2.0f)},
       {0, 1.0f, 1.0f},
       {0, 2, 0},
       {0, 2, 2}},
      {"single marker", {0, 7}, {0, 7}, {0, 1}, {0, 1}},
  };
  for (const auto& m : methods) {
    for (const block_case& c : cases) {
      // Element 0 is padding, so the block runs from row 1 to the last index. Element 0 of the
      // tails must stay 0.
      const int last = int(c.observed.size()) - 1;
      std::vector<double> right(c.observed.size(), 0.0), left(c.observed.size(), 0.0);
      m.count(c.observed, c.sim, 1, last, right, left);
      for (std::size_t i = 0; i < right.size(); ++i) {
        EXPECT_TRUE(same(right[i], c.right[i]))
            << m.name << ", " << c.name << ": right[" << i << "] " << hex(right[i]);
        EXPECT_TRUE(same(left[i], c.left[i]))
            << m.name << ", " << c.name << ": left[" << i << "] " << hex(left[i]);
      }
    }
  }
}

TEST(CountBlock, SortedEqualsPairwiseOnRandomBlocks) {
  // Values from a small pool so that ties are common; rows outside the block
  // hold values that would change the counts if read.
  const float pool[] = {nan_value,
                        -nan_value,
                        0.0f,
                        -0.0f,
                        inf,
                        -inf,
                        1.0f,
                        2.0f,
                        3.0f,
                        std::nextafter(2.0f, 3.0f),
                        std::nextafter(2.0f, 1.0f),
                        -99.0f,
                        1.0e-45f,
                        -1.0e-45f,
                        std::numeric_limits<float>::max()};
  // A fixed seed makes every trial repeatable. A failure message names the trial and the block's
  // rows.
  std::mt19937 pick(7);
  for (int trial = 0; trial < 3000; ++trial) {
    const int size = 2 + int(pick() % 40);
    std::vector<float> observed(std::size_t(size) + 1), sim(std::size_t(size) + 1);
    for (int i = 0; i <= size; ++i) {
      observed[std::size_t(i)] = pool[pick() % std::size(pool)];
      sim[std::size_t(i)] = pool[pick() % std::size(pool)];
    }
    // Empty (first = last + 1), single and longer blocks.
    const int first = 1 + int(pick() % std::uint32_t(size));
    // last runs from first - 1 up to size. For example, with size 5 and first 5, the modulus is 2,
    // so last is 4 (an empty block) or 5 (a single row).
    const int last = first - 1 + int(pick() % std::uint32_t(size - first + 2));
    std::vector<double> right_p(std::size_t(size) + 1), left_p(std::size_t(size) + 1);
    for (std::size_t i = 0; i < right_p.size(); ++i) {
      // The tails start at small whole numbers instead of zero. Any count that overwrote instead
      // of adding would then differ between the two methods or from their sum.
      right_p[i] = double(pick() % 5);
      left_p[i] = double(pick() % 5);
    }
    std::vector<double> right_s = right_p, left_s = left_p;
    count_block_pairwise(observed, sim, first, last, right_p, left_p);
    count_sorted(observed, sim, first, last, right_s, left_s);
    for (std::size_t i = 0; i < right_p.size(); ++i) {
      // ASSERT stops at the first mismatch, so one failing trial does not flood the log with 3000
      // messages.
      ASSERT_TRUE(same(right_s[i], right_p[i]))
          << "trial " << trial << " rows " << first << ".." << last << ": right[" << i
          << "] sorted " << hex(right_s[i]) << ", pairwise " << hex(right_p[i]);
      ASSERT_TRUE(same(left_s[i], left_p[i]))
          << "trial " << trial << " rows " << first << ".." << last << ": left[" << i << "] sorted "
          << hex(left_s[i]) << ", pairwise " << hex(left_p[i]);
    }
  }
}

TEST(CountBlock, AscendingRowsLeavesOutNaNs) {
  const std::vector<float> values = {-5, 3, nan_value, -1, 3, -0.0f, nan_value, 2, 100};
  std::vector<int> rows(7, -1);
  // Indices 0 and 8 (-5 and 100) lie outside rows 1..7 and must not appear. The five non-NaN rows
  // sort as 3 (-1), 5 (-0), 7 (2), then rows 1 and 4 (both 3).
  const std::size_t n = ascending_rows(values, 1, 7, rows);
  ASSERT_EQ(n, 5u);
  std::vector<int> got(rows.begin(), rows.begin() + 5);
  // Rows 1 and 4 hold equal values, so either order is right.
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(got[1], 5);
  EXPECT_EQ(got[2], 7);
  EXPECT_TRUE((got[3] == 1 && got[4] == 4) || (got[3] == 4 && got[4] == 1))
      << got[3] << ", " << got[4];
  // rows[5] keeps its -1, which shows nothing is written past the n returned rows.
  EXPECT_EQ(rows[5], -1);
  // An empty range (first 3, last 2) yields no rows.
  EXPECT_EQ(ascending_rows(values, 3, 2, rows), 0u);
}

// ---------------------------------------------------------- class_block_counter

// Six markers: class 3 in rows 1..2, class 2 empty, class 1 in rows 3..6,
// every other class empty above them.
flow_state small_state() {
  // Six markers. Rows 1..2 belong to class 3 and rows 3..6 to class 1. Each empty class gets a
  // first row one past its last, e.g. class 2 gets first 3 and last 2, and classes above 3 get
  // first 1 and last 0.
  flow_state s(6);
  for (int c = 1; c <= class_count; ++c) {
    const float last = c > 3 ? 0.0f : c == 3 || c == 2 ? 2.0f : 6.0f;
    const float size = c == 3 ? 2.0f : c == 1 ? 4.0f : 0.0f;
    s.blocks.class_size[std::size_t(c)] = size;
    s.blocks.class_last_row[std::size_t(c)] = last;
    // The block bounds are stored as floats, and the first row is derived from the last row and
    // the size.
    s.blocks.class_first_row[std::size_t(c)] = last - size + 1.0f;
  }
  return s;
}

// The members are references, so assigning through a view changes the flow_state's own vectors.
struct metric_view {
  std::vector<float>& observed;
  std::vector<float>& sim;
  std::vector<double>& right;
  std::vector<double>& left;
};

metric_view view(flow_state& s, tested_metric metric) {
  if (metric == tested_metric::mean)
    return {s.observed_mean, s.sim_mean, s.mean_right_tail, s.mean_left_tail};
  return {s.observed_q, s.sim_q, s.q_right_tail, s.q_left_tail};
}

// Stands for one simulated run: every class block is counted once, including the empty ones, in
// class order.
void count_all_classes(flow_state& s, tail_counter& counter) {
  for (int c = 1; c <= class_count; ++c)
    counter.count_block(s, c, s.blocks.first(c), s.blocks.last(c));
}

const struct {
  const char* name;
  tested_metric metric;
  counting_method method;
} counters[] = {
    {"mean, sorted", tested_metric::mean, counting_method::sorted},
    {"mean, pairwise", tested_metric::mean, counting_method::pairwise},
    {"q, sorted", tested_metric::q, counting_method::sorted},
    {"q, pairwise", tested_metric::q, counting_method::pairwise},
};

TEST(ClassBlockCounter, PValuesAreCountsOverRunsTimesBlockSize) {
  for (const auto& k : counters) {
    flow_state s = small_state();
    const tested_metric other =
        k.metric == tested_metric::mean ? tested_metric::q : tested_metric::mean;
    metric_view m = view(s, k.metric);
    metric_view o = view(s, other);
    // Row 3 is NaN, so it is left out of the ascending order and counts in neither tail.
    m.observed = {0, 3, 5, nan_value, 2, 2, 7};
    // The other metric's arrays hold values that must not be used or changed.
    o.observed = {0, 1, 1, 1, 1, 1, 1};
    o.sim = {0, 1, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i <= 6; ++i) {
      // Element 0 lies outside rows 1..marker_count, so start leaves its 99 in place.
      m.right[i] = m.left[i] = 99.0;  // start clears them
      o.right[i] = o.left[i] = 0.25;
    }
    class_block_counter counter(k.metric, k.method);
    counter.start(s);
    // The simulated values are set only after start, which reads only the observed values to build
    // each block's ascending rows.
    m.sim = {0, 4, 5, 2, nan_value, 1, 8};
    count_all_classes(s, counter);
    m.sim = {0, 1, 9, 3, 3, 3, 3};
    count_all_classes(s, counter);
    // Each block is counted twice, so the class totals are 2 + 2 = 4 for class 3 and 4 + 4 = 8 for
    // class 1. As a worked row, row 4 (x = 2) gets right 2 + 4 = 6 and left 2 + 0 = 2, so its
    // P-values are 6/8 = 0.75 and 2/8 = 0.25.
    counter.compute_p_values(s);
    // Class 3 (total 4): row 1 counts 3 and 1, row 2 counts 2 and 3.
    // Class 1 (total 8): the NaN row counts nothing, rows 4 and 5 count 6 and
    // 2, row 6 counts 1 and 6.
    const double want_right[] = {99.0, 0.75, 0.5, 0.0, 0.75, 0.75, 0.125};
    const double want_left[] = {99.0, 0.25, 0.75, 0.0, 0.25, 0.25, 0.75};
    for (std::size_t i = 1; i <= 6; ++i) {
      EXPECT_TRUE(same(m.right[i], want_right[i]))
          << k.name << ": right[" << i << "] " << hex(m.right[i]);
      EXPECT_TRUE(same(m.left[i], want_left[i]))
          << k.name << ": left[" << i << "] " << hex(m.left[i]);
      EXPECT_TRUE(same(o.right[i], 0.25) && same(o.left[i], 0.25))
          << k.name << ": other metric row " << i;
    }
  }
}

// With one run, class 3's total is 2. Row 1 (x = 3) gets right 2/2 and left 0/2, and row 2 (x = 5)
// gets right 1/2 and left 2/2.
TEST(ClassBlockCounter, OneRunOfTheTwoMarkerBlock) {
  for (const auto& k : counters) {
    flow_state s = small_state();
    metric_view m = view(s, k.metric);
    m.observed = {0, 3, 5, 1, 1, 1, 1};
    m.sim = {0, 4, 5, 1, 1, 1, 1};
    class_block_counter counter(k.metric, k.method);
    counter.start(s);
    count_all_classes(s, counter);
    counter.compute_p_values(s);
    EXPECT_TRUE(same(m.right[1], 1.0) && same(m.left[1], 0.0))
        << k.name << ": " << hex(m.right[1]) << " " << hex(m.left[1]);
    EXPECT_TRUE(same(m.right[2], 0.5) && same(m.left[2], 1.0))
        << k.name << ": " << hex(m.right[2]) << " " << hex(m.left[2]);
  }
}

TEST(ClassBlockCounter, NoRunsGiveNaN) {
  for (const auto& k : counters) {
    flow_state s = small_state();
    metric_view m = view(s, k.metric);
    m.observed = {0, 3, 5, 1, 2, 3, 4};
    class_block_counter counter(k.metric, k.method);
    counter.start(s);
    // No block was counted, so every class total is 0. The tails cleared by start then become 0/0
    // in every row, because rows 1..6 all belong to class 3 or class 1.
    counter.compute_p_values(s);
    for (std::size_t i = 1; i <= 6; ++i)
      EXPECT_TRUE(std::isnan(m.right[i]) && std::isnan(m.left[i]))
          << k.name << " row " << i << ": " << hex(m.right[i]) << " " << hex(m.left[i]);
  }
}

TEST(ClassBlockCounter, EmptyClassChangesNothing) {
  for (const auto& k : counters) {
    flow_state s = small_state();
    metric_view m = view(s, k.metric);
    m.observed = {0, 3, 5, 1, 2, 3, 4};
    m.sim = {0, 3, 5, 1, 2, 3, 4};
    class_block_counter counter(k.metric, k.method);
    counter.start(s);
    // The tails are overwritten after start, so the check below sees only what the empty blocks
    // add.
    for (std::size_t i = 0; i <= 6; ++i) m.right[i] = m.left[i] = double(i) + 0.5;
    const std::vector<double> right = m.right, left = m.left;
    // Classes 2 and 4 upward have first > last, so neither method may add to any row. Classes 1
    // and 3 are skipped because they hold rows.
    for (int c = 2; c <= class_count; ++c)
      if (c != 3) counter.count_block(s, c, s.blocks.first(c), s.blocks.last(c));
    for (std::size_t i = 0; i <= 6; ++i)
      EXPECT_TRUE(same(m.right[i], right[i]) && same(m.left[i], left[i])) << k.name << " row " << i;
  }
}

}  // namespace
}  // namespace zorvellix
