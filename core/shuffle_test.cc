// Tests of the study-column shuffle: a column worked by hand, the exact
// exchanges against a plain shuffle driven by std::minstd_rand0, and what every
// shuffle keeps: missing ranks in place, the column's values bit for bit, and
// the stream of draws.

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
// The expected column and final generator state, from a plain backward
// exchange shuffle whose draws come from std::minstd_rand0. A value is
// state x (2^24 - 1) x 2^-55: the integer's conversion to double is the
// double product's rounding, the store to float the second one.
struct oracle_result {
  std::vector<float> column;
  std::int32_t state;
  int draws;
};

oracle_result oracle_shuffle(std::vector<float> w, std::int32_t seed) {
  std::minstd_rand0 generator(static_cast<std::uint_fast32_t>(seed));
  std::int64_t state = seed;
  int draws = 0;
  auto partner = [&](int k) {
    state = std::int64_t(generator());
    ++draws;
    const std::int64_t scaled = state * ((std::int64_t{1} << 24) - 1);
    const float u = static_cast<float>(std::ldexp(static_cast<double>(scaled), -55));
    // k < 2^14 and u has 24 bits: the product is exact, then truncated.
    return static_cast<int>(std::floor(static_cast<double>(k) * static_cast<double>(u)));
  };
  const auto missing = [](float v) { return v == -99.0f; };
  // w is indexed from 0 here: positions 0..k-1 stand for 1..K.
  for (int k = int(w.size()); k >= 2; --k) {
    if (missing(w[std::size_t(k - 1)])) continue;
    int l = partner(k);
    while (missing(w[std::size_t(l)])) l = partner(k);
    std::swap(w[std::size_t(k - 1)], w[std::size_t(l)]);
  }
  return {w, std::int32_t(state), draws};
}

// Runs shuffle_study_column on `column` put into column j of a table whose
// other columns are filled with markers, and checks that nothing but column j
// of the target is written.
std::vector<float> shuffle_column(const std::vector<float>& column, int j, uniform_stream& draws) {
  const int n = int(column.size());
  rank_matrix source(n, marker_number_column);
  for (int c = 1; c <= marker_number_column; ++c)
    for (int i = 1; i <= n; ++i) source(i, c) = float(1000 * c + i);
  for (int i = 1; i <= n; ++i) source(i, j) = column[std::size_t(i - 1)];
  const rank_matrix before = source;

  rank_matrix target(n, study_count);
  for (float& v : target.cells) v = -7.0f;
  std::vector<float> work(std::size_t(n) + 1, 0.0f);
  shuffle_study_column(source, target, j, work, draws);

  EXPECT_TRUE(std::equal(source.cells.begin(), source.cells.end(), before.cells.begin(),
                         [](float a, float b) { return bits(a) == bits(b); }))
      << "the source table changed";
  std::vector<float> out(static_cast<std::size_t>(n));
  for (int c = 1; c <= study_count; ++c)
    for (int i = 1; i <= n; ++i) {
      if (c == j)
        out[std::size_t(i - 1)] = target(i, c);
      else
        EXPECT_EQ(bits(target(i, c)), bits(-7.0f)) << "column " << c << " row " << i << " written";
    }
  return out;
}

void expect_same_bits(const std::vector<float>& got, const std::vector<float>& want,
                      const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(bits(got[i]), bits(want[i]))
        << what << ", row " << i + 1 << ": " << hex(got[i]) << ", want " << hex(want[i]);
}

TEST(Shuffle, ColumnWorkedByHand) {
  // From seed 123457 the states give these partners:
  //   K=7: u 0.96622 -> L 7, stays;
  //   K=5: u 0.26071 -> L 2 (missing), redraw u 0.76626 -> L 4: 3 and 2 exchange;
  //   K=4: u 0.56934 -> L 3 (missing), redraw -> L 4, stays;
  //   K=3 and K=2 hold missing ranks and draw nothing.
  uniform_stream draws(no_clock);
  draws.generator_seed = 123457;
  const std::vector<float> out = shuffle_column({1, -99, -99, 2, 3, -99, 4}, 3, draws);
  expect_same_bits(out, {1, -99, -99, 3, 2, -99, 4}, "hand column");
  EXPECT_EQ(draws.generator_seed, 1814256879);  // five draws after 123457
}

TEST(Shuffle, ExchangesMatchAPlainShuffle) {
  std::mt19937 pick(20240611);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + int(pick() % 40);
    const auto missing_percent = pick() % 100;
    std::vector<float> column(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      column[std::size_t(i)] = pick() % 100 < missing_percent ? -99.0f : float(i + 1) + 0.25f;
    const std::int32_t seed = std::int32_t(1 + pick() % 2147483646u);
    const int j = 1 + trial % study_count;

    uniform_stream draws(no_clock);
    draws.generator_seed = seed;
    const std::vector<float> out = shuffle_column(column, j, draws);
    const oracle_result want = oracle_shuffle(column, seed);
    const std::string what = "trial " + std::to_string(trial) + ", seed " + std::to_string(seed);
    expect_same_bits(out, want.column, what);
    EXPECT_EQ(draws.generator_seed, want.state) << what << ", after " << want.draws << " draws";
  }
}

TEST(Shuffle, FullColumnFromBothEndsOfTheStateRange) {
  // The first draw of state 1 pairs K=13580 with L=1, that of state
  // 2147483646 pairs it with itself; every later exchange follows the oracle.
  std::vector<float> column(13580);
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = i % 5 == 3 ? -99.0f : float(i + 1);
  column.back() = 13580.0f;
  for (const std::int64_t first_state : {std::int64_t{1}, std::int64_t{2147483646}}) {
    const std::int32_t seed = previous_state(first_state);
    uniform_stream draws(no_clock);
    draws.generator_seed = seed;
    const std::vector<float> out = shuffle_column(column, 1, draws);
    const oracle_result want = oracle_shuffle(column, seed);
    expect_same_bits(out, want.column, "first state " + std::to_string(first_state));
    EXPECT_EQ(draws.generator_seed, want.state);
  }
}

TEST(Shuffle, KeepsMissingRanksAndTheColumnsValues) {
  // NaN, -0, +0, infinities and values next to -99 are valid ranks and move;
  // the column keeps each bit pattern as often as before.
  std::vector<float> column;
  for (int i = 0; i < 200; ++i) {
    switch (i % 10) {
      case 0:
        column.push_back(-99.0f);
        break;
      case 1:
        column.push_back(nan_value);
        break;
      case 2:
        column.push_back(-0.0f);
        break;
      case 3:
        column.push_back(0.0f);
        break;
      case 4:
        column.push_back(std::nextafter(-99.0f, 0.0f));
        break;
      case 5:
        column.push_back(std::nextafter(-99.0f, -100.0f));
        break;
      case 6:
        column.push_back(std::numeric_limits<float>::infinity());
        break;
      case 7:
        column.push_back(-99.0f);
        break;
      default:
        column.push_back(float(i) / 7.0f);
        break;
    }
  }
  uniform_stream draws([] { return time_of_day{9, 30, 0}; });
  const std::vector<float> before = column;
  for (int run = 0; run < 20; ++run) {
    const std::vector<float> out = shuffle_column(column, 1 + run % study_count, draws);
    std::vector<std::uint32_t> a, b;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i] == -99.0f, before[i] == -99.0f) << "run " << run << ", row " << i + 1;
      a.push_back(bits(out[i]));
      b.push_back(bits(before[i]));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b) << "run " << run;
  }
  // The NaNs do move: over 20 runs some NaN leaves its row.
  bool nan_moved = false;
  for (int run = 0; run < 20 && !nan_moved; ++run) {
    const std::vector<float> out = shuffle_column(column, 2, draws);
    for (std::size_t i = 0; i < out.size(); ++i)
      if (std::isnan(before[i]) && !std::isnan(out[i])) nan_moved = true;
  }
  EXPECT_TRUE(nan_moved);
}

TEST(Shuffle, ColumnsThatCannotChange) {
  // A single valid rank can only be exchanged with itself, however often a
  // partner is redrawn; a column without valid ranks draws nothing at all.
  const std::vector<std::vector<float>> single = {
      {-99, -99, -99, 5},
      {7, -99, -99, -99},
      {-99, nan_value, -99, -99},
      {3.5f},
  };
  for (std::size_t c = 0; c < single.size(); ++c) {
    uniform_stream draws([] { return time_of_day{10, 0, 0}; });
    expect_same_bits(shuffle_column(single[c], 4, draws), single[c],
                     "single valid rank, column " + std::to_string(c));
  }
  for (const int n : {1, 2, 50}) {
    uniform_stream draws(no_clock);
    const std::vector<float> all_missing(std::size_t(n), -99.0f);
    expect_same_bits(shuffle_column(all_missing, 7, draws), all_missing, "all missing");
    EXPECT_EQ(draws.generator_seed, 0) << n << " missing ranks drew";
  }
}

TEST(Shuffle, OneStreamAcrossColumns) {
  // Shuffling columns one after another continues one stream: the second
  // column's exchanges start from the state the first one left.
  const std::vector<float> first = {1, 2, 3, -99, 4, 5, 6};
  const std::vector<float> second = {-99, 10, 20, 30, 40, -99, 50, 60};
  uniform_stream draws([] { return time_of_day{0, 0, 0}; });
  const std::vector<float> out1 = shuffle_column(first, 1, draws);
  const std::vector<float> out2 = shuffle_column(second, 2, draws);
  const oracle_result want1 = oracle_shuffle(first, 123457);
  const oracle_result want2 = oracle_shuffle(second, want1.state);
  expect_same_bits(out1, want1.column, "first column");
  expect_same_bits(out2, want2.column, "second column");
  EXPECT_EQ(draws.generator_seed, want2.state);
}

}  // namespace
}  // namespace zorvellix
