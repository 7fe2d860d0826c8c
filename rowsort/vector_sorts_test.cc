// The vector sorts: SVIGN against an independent sort, SVRBP's order by
// magnitude with signs kept and equal magnitudes left in place, the inverse
// permutation it yields, and the length errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "row_sort.h"
#include "test_support.h"

namespace zorvellix {
namespace {

using testing::bits;
using testing::report;
using testing::terminal_reports;

// IA and IB share storage here, so the stride-1 copy into IB meets the same pointer and returns at
// once; the sort then works on the list in place, bringing the lone -1 from position 8 to the
// front.
TEST(VectorSorts, SvignSortsIntegersAscending) {
  std::vector<std::int32_t> list = {1, 2, 3, 4, 5, 6, 7, -1, 9};
  SVIGN(9, list.data(), list.data());
  EXPECT_EQ(list, (std::vector<std::int32_t>{-1, 1, 2, 3, 4, 5, 6, 7, 9}));

  // A fixed seed for std::mt19937, whose sequence the standard fixes, so a failing length and
  // range repeat on every run.
  std::mt19937 generator(7);
  // Lengths run 1 to 40 one by one, then 77, 114 and on by 37 up to 299, so every small length is
  // tried and a spread of larger ones.
  for (std::int32_t n = 1; n <= 300; n += (n < 40 ? 1 : 37)) {
    // Range 3 gives only -1, 0 and 1, so most values repeat; range 1000000 gives values that are
    // mostly distinct, a few of them negative after the minus one.
    for (std::uint32_t range : {3u, 1000000u}) {
      std::vector<std::int32_t> input(static_cast<std::size_t>(n));
      for (auto& v : input) v = static_cast<std::int32_t>(generator() % range) - 1;
      std::vector<std::int32_t> output(input.size(), 0);
      // A copy of IA from before the call, to show that SVIGN only reads it.
      const std::vector<std::int32_t> kept = input;
      SVIGN(n, input.data(), output.data());
      // Built from IA after the call; the next check shows IA still equals its copy from before.
      std::vector<std::int32_t> expected = input;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(output, expected) << "n = " << n << ", range " << range;
      EXPECT_EQ(input, kept) << "IA is read only";
    }
  }
}

TEST(VectorSorts, SvrbpSortsByMagnitudeKeepingSigns) {
  struct case_t {
    const char* name;
    std::vector<float> values;
    std::vector<float> sorted;
    std::vector<std::int32_t> entries;
  };
  const std::vector<case_t> cases = {
      {"a permutation", {3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
      {"a negative value", {-3, 1, 2}, {1, 2, -3}, {2, 3, 1}},
      {"mixed signs", {5, -1, -4, 2, -3}, {-1, 2, -3, -4, 5}, {2, 4, 5, 3, 1}},
      {"2, -2 stay", {2, -2}, {2, -2}, {1, 2}},
      {"-2, 2 stay", {-2, 2}, {-2, 2}, {1, 2}},
      {"-0, +0 stay", {-0.0f, 0.0f}, {-0.0f, 0.0f}, {1, 2}},
      {"one negative value", {-5}, {-5}, {1}},
  };
  for (const case_t& c : cases) {
    const auto n = static_cast<std::int32_t>(c.values.size());
    // 99 marks any element that SVRBP leaves unwritten.
    std::vector<float> out(c.values.size(), 99.0f);
    std::vector<std::int32_t> entries(c.values.size());
    // IPERM starts as 1..n, so afterwards entry i names the source position of sorted element i:
    // for mixed signs the magnitudes 5, 1, 4, 2, 3 sort to 1..5, taken from positions 2, 4, 5, 3
    // and 1.
    std::iota(entries.begin(), entries.end(), 1);
    SVRBP(n, c.values.data(), out.data(), entries.data());
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(bits(out[i]), bits(c.sorted[i]))
          << c.name << " element " << i + 1 << ": " << testing::hex(out[i]);
    EXPECT_EQ(entries, c.entries) << c.name;
  }
}

// Sorting the magnitudes of a permutation of 1..n gives 1..n, and the entries carried along from
// 1..n then name, for each k, the position that held k, which is the inverse permutation.
TEST(VectorSorts, SvrbpInvertsPermutationsStoredAsReals) {
  std::mt19937 generator(11);
  for (std::int32_t n : {1, 2, 3, 11, 12, 13, 50, 1000, 13580}) {
    std::vector<std::int32_t> permutation(static_cast<std::size_t>(n));
    std::iota(permutation.begin(), permutation.end(), 1);
    std::shuffle(permutation.begin(), permutation.end(), generator);
    std::vector<float> work(permutation.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
      // Negative entries too: the inversion reads magnitudes.
      work[i] = static_cast<float>(permutation[i]) * (i % 3 == 0 ? -1.0f : 1.0f);
    }
    std::vector<std::int32_t> inverse(permutation.size());
    std::iota(inverse.begin(), inverse.end(), 1);
    // RA and RB are one array; the stride-1 copy sees the same pointer and leaves it alone.
    SVRBP(n, work.data(), work.data(), inverse.data());
    for (std::int32_t k = 1; k <= n; ++k) {
      // The magnitude is compared because SVRBP puts the negative signs back after sorting.
      ASSERT_EQ(std::abs(work[static_cast<std::size_t>(k - 1)]), static_cast<float>(k))
          << "n = " << n;
      // inverse[k-1] is the 1-based position of k in the permutation, so reading there must give k
      // back.
      ASSERT_EQ(permutation[static_cast<std::size_t>(inverse[static_cast<std::size_t>(k - 1)] - 1)],
                k)
          << "n = " << n;
    }
  }
}

TEST(VectorSorts, LengthBelowOneIsATerminalError) {
  std::int32_t ints[1] = {4};
  float reals[1] = {4.0f};
  std::int32_t entries[1] = {1};
  EXPECT_EQ(terminal_reports([&] { SVIGN(0, ints, ints); }),
            std::vector<std::string>{report(1, "SVIGN",
                                            "The length of vector IA must be greater than or "
                                            "equal to one.  On input the length, N, is given as "
                                            "0.")});
  EXPECT_EQ(terminal_reports([&] { SVRBP(-3, reals, reals, entries); }),
            std::vector<std::string>{report(1, "SVRBP",
                                            "The length of vectors RA, RB, and IPERM must be "
                                            "greater than or equal to one.  On input the length, "
                                            "N, is given as -3.")});
  // A length below one moves nothing: the copy returns at once for n <= 0 and the sign loops in
  // SVRBP never run, so both arrays keep their values.
  EXPECT_EQ(ints[0], 4);
  EXPECT_EQ(entries[0], 1);
}

}  // namespace
}  // namespace zorvellix
