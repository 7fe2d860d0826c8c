// Tests of STATS: the mean and Q of each marker over its valid studies, with
// the single-precision stores where they fall, the missing-rank rule, and the
// rows and elements a call may write.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core.h"
#include "test_support.h"

namespace zorvellix {
namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float untouched = 12345.5f;  // marks result elements that must not be written

// Bit for bit; any NaN matches any NaN, since the NaN's payload is not part of
// the result.
bool same(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

struct stats_case {
  const char* name;
  std::vector<float> values;  // studies 1..7; -99 is missing
  float mean;
  float q;
};

TEST(Stats, WorkedMarkers) {
  const float below_missing = std::nextafter(missing_rank, -1000.0f);
  const float above_missing = std::nextafter(missing_rank, 0.0f);
  const std::vector<stats_case> cases = {
      // Single-precision arithmetic throughout would give Q 112.666656494140625,
      // a double sum stored once at the end 112.66666412353515625.
      {"23, 10, 10",
       {23, 10, 10, -99, -99, -99, -99},
       14.33333301544189453125f,
       112.6666717529296875f},
      {"1, 2, 4",
       {1, 2, 4, -99, -99, -99, -99},
       2.3333332538604736328125f,
       4.666666507720947265625f},
      {"one valid value", {-99, -99, -99, -99, 7.1f, -99, -99}, 7.1f, 0.0f},
      {"one valid value, last study", {-99, -99, -99, -99, -99, -99, 0.3f}, 0.3f, 0.0f},
      {"none valid", {-99, -99, -99, -99, -99, -99, -99}, nan_value, 0.0f},
      {"-99.5 and -98 are valid", {-99.5f, -98, -99, -99, -99, -99, -99}, -98.75f, 1.125f},
      {"missing between valid", {2, -99, 4, -99, -99, -99, -99}, 3.0f, 2.0f},
      {"next to -99 below", {below_missing, -99, -99, -99, -99, -99, -99}, below_missing, 0.0f},
      {"next to -99 above", {-99, above_missing, -99, -99, -99, -99, -99}, above_missing, 0.0f},
      {"NaN value", {1, nan_value, 3, -99, -99, -99, -99}, nan_value, nan_value},
      {"all seven valid", {1, 2, 3, 4, 5, 6, 7}, 4.0f, 28.0f},
      // The running sum is stored in single after every addition: 2^24 + 1
      // rounds back to 2^24 twice, so the sum is 2^24, not 2^24 + 2, and the
      // mean 16777216/3 rounds to 5592405.5 (a double sum gives 5592406).
      {"running sum rounds", {16777216, 1, 1, -99, -99, -99, -99}, 5592405.5f, 187649973288960.0f},
      {"negative zero alone", {-0.0f, -99, -99, -99, -99, -99, -99}, 0.0f, 0.0f},
  };

  const int markers = int(cases.size());
  rank_matrix table(markers, marker_number_column);
  for (int i = 1; i <= markers; ++i)
    for (int j = 1; j <= study_count; ++j)
      table(i, j) = cases[std::size_t(i - 1)].values[std::size_t(j - 1)];
  // Columns beyond the studies are never read.
  for (int i = 1; i <= markers; ++i) {
    table(i, class_column) = 1.0e30f;
    table(i, marker_number_column) = nan_value;
  }
  std::vector<float> mean(std::size_t(markers) + 2, untouched);
  std::vector<float> q(std::size_t(markers) + 2, untouched);
  STATS(table, mean, q, markers, study_count);

  EXPECT_TRUE(same(mean[0], untouched)) << "element 0 written: " << hex(mean[0]);
  EXPECT_TRUE(same(q[0], untouched)) << "element 0 written: " << hex(q[0]);
  EXPECT_TRUE(same(mean.back(), untouched)) << "element past the markers written";
  EXPECT_TRUE(same(q.back(), untouched)) << "element past the markers written";
  for (int i = 1; i <= markers; ++i) {
    const stats_case& c = cases[std::size_t(i - 1)];
    EXPECT_TRUE(same(mean[std::size_t(i)], c.mean))
        << c.name << ": mean " << hex(mean[std::size_t(i)]) << ", want " << hex(c.mean);
    EXPECT_TRUE(same(q[std::size_t(i)], c.q))
        << c.name << ": Q " << hex(q[std::size_t(i)]) << ", want " << hex(c.q);
  }
}

TEST(Stats, NoStudiesGiveNaNMeansAndZeroQ) {
  rank_matrix table(3, study_count);
  for (float& v : table.cells) v = 5.0f;
  std::vector<float> mean(4, untouched), q(4, untouched);
  STATS(table, mean, q, 3, 0);
  EXPECT_TRUE(same(mean[0], untouched));
  EXPECT_TRUE(same(q[0], untouched));
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_TRUE(std::isnan(mean[i])) << "row " << i << ": " << hex(mean[i]);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q[i]), 0u) << "row " << i << ": " << hex(q[i]);
  }
}

TEST(Stats, StudyCountLimitsTheColumnsRead) {
  // With three studies, columns 4..7 do not count even though they are valid.
  rank_matrix table(1, study_count);
  const float values[] = {23, 10, 10, 1000, 2000, 3000, 4000};
  for (int j = 1; j <= study_count; ++j) table(1, j) = values[j - 1];
  std::vector<float> mean(2), q(2);
  STATS(table, mean, q, 1, 3);
  EXPECT_TRUE(same(mean[1], 14.33333301544189453125f)) << hex(mean[1]);
  EXPECT_TRUE(same(q[1], 112.6666717529296875f)) << hex(q[1]);
}

TEST(Stats, MarkerCountLimitsTheRowsWritten) {
  rank_matrix table(4, study_count);
  for (float& v : table.cells) v = 2.0f;
  for (const int markers : {0, -1, 2}) {
    std::vector<float> mean(5, untouched), q(5, untouched);
    STATS(table, mean, q, markers, study_count);
    for (int i = 0; i <= 4; ++i) {
      const bool written = i >= 1 && i <= markers;
      EXPECT_EQ(!same(mean[std::size_t(i)], untouched), written)
          << "marker_count " << markers << ", row " << i << ": " << hex(mean[std::size_t(i)]);
      EXPECT_EQ(!same(q[std::size_t(i)], untouched), written)
          << "marker_count " << markers << ", row " << i << ": " << hex(q[std::size_t(i)]);
    }
  }
}

TEST(Stats, CallsDoNotCarryOver) {
  // A second call on another table gives what a first call would.
  rank_matrix first(2, study_count), second(2, study_count);
  for (float& v : first.cells) v = 1000.0f;
  for (float& v : second.cells) v = missing_rank;
  second(1, 1) = 1;
  second(1, 2) = 2;
  second(1, 3) = 4;
  std::vector<float> mean(3), q(3);
  STATS(first, mean, q, 2, study_count);
  STATS(second, mean, q, 2, study_count);
  EXPECT_TRUE(same(mean[1], 2.3333332538604736328125f)) << hex(mean[1]);
  EXPECT_TRUE(same(q[1], 4.666666507720947265625f)) << hex(q[1]);
  EXPECT_TRUE(std::isnan(mean[2])) << hex(mean[2]);
  EXPECT_TRUE(same(q[2], 0.0f)) << hex(q[2]);
}

}  // namespace
}  // namespace zorvellix
