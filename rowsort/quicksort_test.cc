// The row quicksort: the key comparisons, the exact order it leaves rows with
// equal keys in (the worked orderings), the group marks, and whole-row moves
// within the stack bound on large inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "row_sort.h"
#include "test_support.h"

namespace zorvellix {
namespace {

using testing::bits;
using testing::from_bits;

const float quiet_nan = from_bits(0x7fc00000u);

// Each case gives the comparison form, the key count n, both key vectors with their strides and
// the expected -1, 0 or +1. Cases: the first unequal pair decides, a NaN on either side gives +1,
// and keys after the deciding one are never read.
TEST(RowQuicksort, KeyComparisons) {
  struct comparison {
    const char* name;
    bool absolute;
    std::int32_t n;
    std::vector<float> a;
    std::int32_t inca;
    std::vector<float> b;
    std::int32_t incb;
    std::int32_t expected;
  };
  // Worked stride cases. "strided" reads a as 1 then 5 and b as 1 then 4, so 5 against 4 gives +1.
  // "negative stride" reads a from its far end as 2 then 1 against b's 2 then 0, so the second
  // pair decides +1.
  const std::vector<comparison> cases = {
      {"equal", false, 2, {1, 2}, 1, {1, 2}, 1, 0},
      {"first key decides", false, 2, {1, 9}, 1, {2, 0}, 1, -1},
      {"second key decides", false, 2, {1, 3}, 1, {1, 2}, 1, 1},
      {"+0 equals -0", false, 1, {0.0f}, 1, {-0.0f}, 1, 0},
      {"NaN on the left is greater", false, 1, {quiet_nan}, 1, {1}, 1, 1},
      {"NaN on the right is greater too", false, 1, {1}, 1, {quiet_nan}, 1, 1},
      {"NaN after the deciding key is not read", false, 2, {1, quiet_nan}, 1, {2, 0}, 1, -1},
      {"n = 0", false, 0, {1}, 1, {2}, 1, 0},
      {"strided", false, 2, {1, 7, 5}, 2, {1, 4}, 1, 1},
      {"negative stride reads from the far end", false, 2, {1, 2}, -1, {2, 0}, 1, 1},
      {"sign decides by value", false, 1, {-4}, 1, {3}, 1, -1},
      {"by magnitude", true, 1, {-4}, 1, {3}, 1, 1},
      {"-3 equals 3 by magnitude", true, 1, {-3}, 1, {3}, 1, 0},
      {"-infinity is largest by magnitude",
       true,
       1,
       {-std::numeric_limits<float>::infinity()},
       1,
       {1e38f},
       1,
       1},
  };
  for (const comparison& c : cases) {
    // Preset to a value the comparison never produces, so a call that left result unwritten fails
    // instead of matching a leftover 0.
    std::int32_t result = 99;
    if (c.absolute) {
      compare_key_rows_abs(c.n, c.a.data(), c.inca, c.b.data(), c.incb, result);
    } else {
      compare_key_rows(c.n, c.a.data(), c.inca, c.b.data(), c.incb, result);
    }
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

// Sorts one key column with a payload column of input row numbers through
// S5OWR; returns the payload order and leaves the permutation in permutation.
struct sorted_rows {
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> permutation;
};

// Column 1 holds the keys and column 2 each row's input number, with a leading dimension of n+1.
// The extra row lets the check below catch a write past row nsort. The permutation starts as the
// identity because S5OWR needs positive entries. work holds 2*NCOL floats, and 32 stack entries
// exceed floor(log2 n) for every size these tests pass.
sorted_rows sort_keys(const std::vector<float>& keys, key_compare& compare = compare_key_rows) {
  const auto n = static_cast<std::int32_t>(keys.size());
  testing::matrix x(n, 2, n + 1);
  for (std::int32_t i = 1; i <= n; ++i) {
    x(i, 1) = keys[static_cast<std::size_t>(i - 1)];
    x(i, 2) = static_cast<float>(i);
  }
  x(n + 1, 1) = -1e30f;  // a padding row below the sort that must stay put
  sorted_rows out;
  out.permutation.resize(keys.size());
  for (std::int32_t i = 1; i <= n; ++i) out.permutation[static_cast<std::size_t>(i - 1)] = i;
  std::vector<float> work(4);
  std::vector<std::int32_t> high(32), low(32);
  S5OWR(compare, x.data(), x.ld, n, 2, 1, out.permutation.data(), work.data(), high.data(),
        low.data());
  for (std::int32_t i = 1; i <= n; ++i) {
    out.rows.push_back(static_cast<std::int32_t>(x(i, 2)));
    // Comparing bits rather than values checks that each key arrived with its own payload, so a
    // row split across two output positions is caught.
    EXPECT_EQ(bits(x(i, 1)), bits(keys[static_cast<std::size_t>(out.rows.back() - 1)]))
        << "key and payload of row " << i << " parted";
  }
  EXPECT_EQ(x(n + 1, 1), -1e30f);
  return out;
}

// Group marks as they must be for rows in this order: the last entry
// positive, each entry with its successor's sign inside a run of equal keys.
std::vector<std::int32_t> marked(const std::vector<std::int32_t>& rows,
                                 const std::vector<float>& keys) {
  // Walks from the last entry backwards, flipping the sign whenever a row's key differs from its
  // successor's. For keys {1,1,0} in order {3,2,1}, rows 1 and 2 stay positive and row 3 turns
  // negative, giving {-3,2,1}.
  std::vector<std::int32_t> out(rows);
  bool negative = false;
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (i + 1 < rows.size() && keys[static_cast<std::size_t>(rows[i] - 1)] !=
                                   keys[static_cast<std::size_t>(rows[i + 1] - 1)])
      negative = !negative;
    if (negative) out[i] = -out[i];
  }
  return out;
}

std::vector<float> keys_from(std::initializer_list<int> values) {
  std::vector<float> keys;
  for (int v : values) keys.push_back(static_cast<float>(v));
  return keys;
}

TEST(RowQuicksort, WorkedOrderingsOfEqualKeys) {
  struct ordering {
    const char* name;
    std::vector<float> keys;
    std::vector<std::int32_t> rows;
  };
  std::vector<float> alternating;
  // Fourteen keys alternating 1, 2, 1, 2; two_blocks is twelve 3s followed by twelve 1s.
  for (int i = 0; i < 14; ++i) alternating.push_back(i % 2 == 0 ? 1.0f : 2.0f);
  std::vector<float> two_blocks(24, 1.0f);
  std::fill(two_blocks.begin(), two_blocks.begin() + 12, 3.0f);
  // Expected payload orders, written out in full because the sort is unstable. For example, the
  // two equal keys of "3 rows, keys 1 1 0" come out reversed, yet two equal rows alone stay put.
  const std::vector<ordering> cases = {
      {"3 rows, keys 1 1 0", keys_from({1, 1, 0}), {3, 2, 1}},
      {"15 rows of three keys",
       keys_from({2, 1, 2, 3, 1, 2, 3, 3, 1, 2, 1, 3, 2, 1, 2}),
       {9, 2, 14, 5, 11, 1, 10, 13, 6, 3, 15, 8, 7, 12, 4}},
      {"24 rows, 12 of key 3 then 12 of key 1",
       two_blocks,
       {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 1, 9, 8, 7, 6, 5, 4, 3, 2, 10}},
      {"14 rows alternating 1 2", alternating, {1, 13, 3, 9, 5, 11, 7, 8, 4, 10, 6, 12, 2, 14}},
      {"2 rows out of order", keys_from({2, 1}), {2, 1}},
      {"2 equal rows stay", keys_from({1, 1}), {1, 2}},
      {"1 row", keys_from({7}), {1}},
  };
  for (const ordering& c : cases) {
    const sorted_rows got = sort_keys(c.keys);
    EXPECT_EQ(got.rows, c.rows) << c.name;
    EXPECT_EQ(got.permutation, marked(c.rows, c.keys)) << c.name;
  }
  // The marks in full for two of them.
  EXPECT_EQ(sort_keys(keys_from({1, 1, 0})).permutation, (std::vector<std::int32_t>{-3, 2, 1}));
  EXPECT_EQ(sort_keys(keys_from({2, 1, 2, 3, 1, 2, 3, 3, 1, 2, 1, 3, 2, 1, 2})).permutation,
            (std::vector<std::int32_t>{9, 2, 14, 5, 11, -1, -10, -13, -6, -3, -15, 8, 7, 12, 4}));
}

TEST(RowQuicksort, OrderedOrEqualRowsNeverMove) {
  std::vector<float> ascending;
  for (int i = 0; i < 40; ++i) ascending.push_back(static_cast<float>(i / 3));
  // Runs of three ascending keys, 25 equal keys, and +0 mixed with -0, which compare equal by
  // value. None of these may be reordered, because a partition never exchanges equal rows.
  const std::vector<std::vector<float>> inputs = {
      ascending,
      std::vector<float>(25, 4.0f),
      {0.0f, -0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f},
  };
  for (const auto& keys : inputs) {
    const sorted_rows got = sort_keys(keys);
    std::vector<std::int32_t> identity(keys.size());
    for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = std::int32_t(i + 1);
    EXPECT_EQ(got.rows, identity) << keys.size() << " rows";
    EXPECT_EQ(got.permutation, marked(identity, keys)) << keys.size() << " rows";
  }
  // By magnitude, -3 and 3 are equal and never exchanged.
  const std::vector<float> signs = {-3, 3, 3, -3, -3, 3, -3, 3, 3, 3, -3, -3, 3, -3};
  // A function passed as the key_compare reference, so every magnitude comparison goes through the
  // _abs form.
  const sorted_rows got = sort_keys(signs, compare_key_rows_abs);
  std::vector<std::int32_t> identity(signs.size());
  for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = std::int32_t(i + 1);
  EXPECT_EQ(got.rows, identity);
  EXPECT_EQ(got.permutation, identity) << "one group: every mark positive";
}

// A second, literal rendering of the sorting steps on (key, id) pairs, with
// one label per step: an independent oracle for the order of equal keys.
std::vector<std::int32_t> reference_order(const std::vector<float>& keys) {
  const auto n = static_cast<int>(keys.size());
  std::vector<float> key(keys.size() + 1);
  std::vector<std::int32_t> id(keys.size() + 1);
  for (int a = 1; a <= n; ++a) {
    key[static_cast<std::size_t>(a)] = keys[static_cast<std::size_t>(a - 1)];
    id[static_cast<std::size_t>(a)] = a;
  }
  const auto K = [&](int a) -> float& { return key[static_cast<std::size_t>(a)]; };
  const auto swap = [&](int a, int b) {
    std::swap(key[static_cast<std::size_t>(a)], key[static_cast<std::size_t>(b)]);
    std::swap(id[static_cast<std::size_t>(a)], id[static_cast<std::size_t>(b)]);
  };
  int pending_first[40] = {}, pending_last[40] = {};
  int depth = 1, first = 1, last = n, up = 0, down = 0, pivot = 0;
  float fraction = 0.375f, t = 0.0f;
  std::int32_t t_id = 0;
step1:
  // A single-row segment, or n = 1, goes straight to popping the stack.
  if (first == last) goto step8;
  // The pivot fraction moves each time step 1 is taken: 0.375 becomes 0.4140625 on the first pass,
  // and once it passes 0.5898437 it drops by 0.21875.
  if (fraction <= 0.5898437f) {
    fraction = fraction + 0.0390625f;
  } else {
    fraction = fraction - 0.21875f;
  }
step2:
  // For first 1 and last 15 after the first step, this is 1 + floor(14 * 0.4140625) = 6.
  pivot =
      first + static_cast<int>(static_cast<double>(last - first) * static_cast<double>(fraction));
  t = K(pivot);
  // Orders first, pivot and last so that K(first) <= t <= K(last). These two ends stop the two
  // unguarded scans below.
  if (K(first) > t) {
    swap(first, pivot);
    t = K(pivot);
  }
  if (K(last) < t) {
    swap(last, pivot);
    t = K(pivot);
    if (K(first) > t) {
      swap(first, pivot);
      t = K(pivot);
    }
  }
  down = last;
  up = first;
step4:
  do {
    --down;
  } while (K(down) > t);
  do {
    ++up;
  } while (K(up) < t);
  if (up <= down) {
    // Rows with keys equal to each other are never swapped; both scans simply move past them on
    // the next round.
    if (K(down) != K(up)) swap(down, up);
    goto step4;
  }
  // The larger part is pushed and the smaller one continued, which keeps the stack within
  // floor(log2 n) entries.
  if (down - first > last - up) {
    pending_first[depth] = first;
    pending_last[depth] = down;
    first = up;
  } else {
    pending_first[depth] = up;
    pending_last[depth] = last;
    last = down;
  }
  ++depth;
step6:
  // Segments of at least 12 rows are partitioned again with the same fraction. A shorter segment
  // that starts at row 1 goes back to step 1, and only the remaining short segments are
  // insertion-sorted.
  if (last - first >= 11) goto step2;
  if (first == 1) goto step1;
  // Straight insertion carrying each id with its key. The inner loop has no lower bound; it
  // depends on an earlier partition having left a row no greater than these keys just before
  // first.
  for (int a = first; a < last; ++a) {
    t = K(a + 1);
    t_id = id[static_cast<std::size_t>(a + 1)];
    if (!(K(a) > t)) continue;
    int b = a;
    do {
      K(b + 1) = K(b);
      id[static_cast<std::size_t>(b + 1)] = id[static_cast<std::size_t>(b)];
      --b;
    } while (t < K(b));
    K(b + 1) = t;
    id[static_cast<std::size_t>(b + 1)] = t_id;
  }
step8:
  --depth;
  // A depth of 0 means the stack is empty, so the ids in output order are the answer.
  if (depth == 0) return {id.begin() + 1, id.end()};
  first = pending_first[depth];
  last = pending_last[depth];
  goto step6;
}

TEST(RowQuicksort, EqualKeysLeaveInTheOrderOfAnIndependentRendering) {
  // A fixed seed makes each failure reproducible with the same keys.
  std::mt19937 generator(5);
  // Every size from 1 to 59, then steps of 17 up to 400, each with 2, 3, 9 and 50 distinct key
  // values.
  for (std::int32_t n = 1; n <= 400; n += (n < 60 ? 1 : 17)) {
    for (std::uint32_t distinct : {2u, 3u, 9u, 50u}) {
      std::vector<float> keys(static_cast<std::size_t>(n));
      for (float& k : keys) k = static_cast<float>(generator() % distinct);
      const std::vector<std::int32_t> expected = reference_order(keys);
      ASSERT_EQ(sort_keys(keys).rows, expected) << n << " rows, " << distinct << " keys";

      // SVRBP runs the same scheme on magnitudes, IPERM travelling along.
      std::vector<float> signed_keys = keys;
      // Random signs leave the magnitudes equal to the unsigned keys, so SVRBP must produce the
      // same order of entries as the reference.
      for (std::size_t i = 0; i < signed_keys.size(); ++i)
        if (generator() % 2 == 0) signed_keys[i] = -signed_keys[i];
      std::vector<std::int32_t> entries(keys.size());
      for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = std::int32_t(i + 1);
      SVRBP(n, signed_keys.data(), signed_keys.data(), entries.data());
      ASSERT_EQ(entries, expected) << "SVRBP, " << n << " values, " << distinct << " magnitudes";
    }
  }
}

// Large inputs of several shapes, with stacks of exactly floor(log2 n) entries
// (the sanitizer build catches a deeper stack), three key columns of which two
// decide, and a payload that must travel with every row.
TEST(RowQuicksort, LargeInputsSortWholeRowsWithinTheStackBound) {
  std::mt19937 generator(20240611);
  // 13580 gives floor(log2 n) = 13, the stack size SVRBP's bound allows for S5OWR here.
  const std::int32_t n = 13580;
  const std::int32_t stack_entries = 13;  // floor(log2 13580)
  enum shape { classes, distinct, ascending, descending, organ_pipe };
  for (shape s : {classes, distinct, ascending, descending, organ_pipe}) {
    testing::matrix x(n, 4, n);
    for (std::int32_t i = 1; i <= n; ++i) {
      float key = 0;
      switch (s) {
        case classes:
          // Five shapes: 132 classes with many ties, mostly distinct keys, runs of 7 ascending,
          // descending in runs of 5 (truncating division keeps i = 1..4 at 0), and an organ pipe
          // that rises to the middle and falls again.
          key = static_cast<float>(generator() % 132 + 1);
          break;
        case distinct:
          key = static_cast<float>(generator() % 1000000);
          break;
        case ascending:
          key = static_cast<float>(i / 7);
          break;
        case descending:
          key = static_cast<float>(-i / 5);
          break;
        case organ_pipe:
          key = static_cast<float>(std::min(i, n - i) / 3);
          break;
      }
      x(i, 1) = key;
      // Column 2 is a second key with 4 values. Column 3 (the row number) and column 4 travel as
      // payload, and keys = 2 keeps them out of every comparison.
      x(i, 2) = static_cast<float>(generator() % 4);
      x(i, 3) = static_cast<float>(i);
      x(i, 4) = static_cast<float>(i) * 0.5f;
    }
    // An untouched copy, so every output row can be compared bit for bit with the input row its
    // payload names.
    testing::matrix input = x;
    std::vector<std::int32_t> permutation(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 1; i <= n; ++i) permutation[static_cast<std::size_t>(i - 1)] = i;
    // 2*NCOL floats, the pivot row plus the exchange buffer.
    std::vector<float> work(8);
    std::vector<std::int32_t> high(static_cast<std::size_t>(stack_entries)),
        low(static_cast<std::size_t>(stack_entries));
    const std::int32_t keys = 2;
    S5OWR(compare_key_rows, x.data(), n, n, 4, keys, permutation.data(), work.data(), high.data(),
          low.data());
    // From the bottom up, each position is checked for four things: the permutation entry names
    // the payload's row, the whole row matches that input row, the order is non-decreasing on both
    // keys, and the mark flips exactly where a new group begins. negative starts false so that
    // entry n must be positive.
    bool negative = false;
    for (std::int32_t i = n; i >= 1; --i) {
      const auto row = static_cast<std::int32_t>(x(i, 3));
      ASSERT_EQ(std::abs(permutation[static_cast<std::size_t>(i - 1)]), row)
          << "shape " << s << " row " << i;
      ASSERT_EQ(x.row_bits(i), input.row_bits(row)) << "shape " << s << " row " << i;
      if (i < n) {
        const bool less =
            x(i, 1) < x(i + 1, 1) || (x(i, 1) == x(i + 1, 1) && x(i, 2) < x(i + 1, 2));
        const bool equal = x(i, 1) == x(i + 1, 1) && x(i, 2) == x(i + 1, 2);
        ASSERT_TRUE(less || equal) << "shape " << s << " rows " << i << ", " << i + 1;
        if (!equal) negative = !negative;
      }
      ASSERT_EQ(permutation[static_cast<std::size_t>(i - 1)] < 0, negative)
          << "shape " << s << " mark " << i;
    }
  }
}

}  // namespace
}  // namespace zorvellix
