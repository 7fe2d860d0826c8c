// Tests of the rescaling of the rank table: the valid counts, the factor kept
// in double, and the values that must come through untouched.

#include <gtest/gtest.h>

#include <array>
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

constexpr int markers = 13580;
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// A table of missing ranks whose class column holds 1.5 and marker column 7.
rank_matrix missing_table() {
  rank_matrix table(markers, marker_number_column);
  for (int i = 1; i <= markers; ++i) {
    for (int j = 1; j <= study_count; ++j) table(i, j) = missing_rank;
    table(i, class_column) = 1.5f;
    table(i, marker_number_column) = 7.0f;
  }
  return table;
}

struct expected_rank {
  int row, column;
  float value;
};

TEST(RescaleRanks, WorkedStudies) {
  rank_matrix table = missing_table();
  // Study 1: 10000 valid ranks 1..10000 in rows 1..10000.
  for (int i = 1; i <= 10000; ++i) table(i, 1) = float(i);
  // Study 2: three valid ranks 1, 2, 3, far apart.
  table(100, 2) = 1;
  table(7000, 2) = 2;
  table(13580, 2) = 3;
  // Study 3: every rank valid, fractions and a NaN among them: factor 1.
  for (int i = 1; i <= markers; ++i) table(i, 3) = float(markers + 1 - i) + 0.375f;
  table(5, 3) = nan_value;
  table(6, 3) = -0.0f;
  table(7, 3) = std::nextafter(missing_rank, 0.0f);
  // Study 4: every entry missing.
  // Study 5: half the ranks valid (every second row): factor exactly 2.
  for (int i = 2; i <= markers; i += 2) table(i, 5) = float(i) + 0.1f;
  // Study 6: -99.5, -98 and 0 are valid, as is a NaN; 6790 valid in all.
  for (int i = 1; i <= 6790; ++i) table(i, 6) = float(i);
  table(1, 6) = -99.5f;
  table(2, 6) = -98.0f;
  table(3, 6) = 0.0f;
  table(4, 6) = nan_value;
  // Study 7: a single valid rank 1 becomes 13580.
  table(42, 7) = 1.0f;
  const rank_matrix before = table;

  std::array<float, study_count> valid_count;
  valid_count.fill(-1.0f);
  rescale_ranks(table, valid_count);

  const std::array<float, study_count> want_counts = {10000, 3, 13580, 0, 6790, 6790, 1};
  for (int j = 0; j < study_count; ++j)
    EXPECT_EQ(bits(valid_count[std::size_t(j)]), bits(want_counts[std::size_t(j)]))
        << "study " << j + 1 << ": " << hex(valid_count[std::size_t(j)]);

  const std::vector<expected_rank> worked = {
      // 1.358 x 3 stored once; a single-precision factor would give
      // 4.07400035858154296875.
      {3, 1, 4.073999881744384765625f},
      {5000, 1, 6790.0f},
      {10000, 1, 13580.0f},
      {10001, 1, -99.0f},
      {100, 2, 4526.66650390625f},
      {7000, 2, 9053.3330078125f},
      {13580, 2, 13580.0f},
      {101, 2, -99.0f},
      {1, 6, -199.0f},
      {2, 6, -196.0f},
      {3, 6, 0.0f},
      {6790, 6, 13580.0f},
      {6791, 6, -99.0f},
      {42, 7, 13580.0f},
      {41, 7, -99.0f},
  };
  for (const expected_rank& w : worked)
    EXPECT_EQ(bits(table(w.row, w.column)), bits(w.value))
        << "row " << w.row << ", study " << w.column << ": " << hex(table(w.row, w.column))
        << ", want " << hex(w.value);
  EXPECT_TRUE(std::isnan(table(4, 6))) << hex(table(4, 6));

  // Study 3 is unchanged bit for bit (NaN, -0 and the neighbour of -99 too),
  // study 4 stays all -99, study 5 is doubled exactly, and the class and
  // marker columns are not touched.
  for (int i = 1; i <= markers; ++i) {
    ASSERT_EQ(bits(table(i, 3)), bits(before(i, 3)))
        << "study 3 row " << i << ": " << hex(table(i, 3));
    ASSERT_EQ(bits(table(i, 4)), bits(missing_rank)) << "study 4 row " << i;
    const float want5 = i % 2 == 0 ? 2.0f * before(i, 5) : missing_rank;
    ASSERT_EQ(bits(table(i, 5)), bits(want5)) << "study 5 row " << i << ": " << hex(table(i, 5));
    ASSERT_EQ(bits(table(i, class_column)), bits(1.5f)) << "class column row " << i;
    ASSERT_EQ(bits(table(i, marker_number_column)), bits(7.0f)) << "marker column row " << i;
  }
}

TEST(RescaleRanks, CountsAreRedoneEachCall) {
  // A second rescaling counts anew: the counts do not accumulate.
  rank_matrix table = missing_table();
  for (int i = 1; i <= markers; ++i) table(i, 2) = float(i);
  std::array<float, study_count> valid_count{};
  rescale_ranks(table, valid_count);
  rescale_ranks(table, valid_count);
  EXPECT_EQ(valid_count[1], 13580.0f);
  EXPECT_EQ(bits(table(13580, 2)), bits(13580.0f));
  EXPECT_EQ(valid_count[0], 0.0f);
}

}  // namespace
}  // namespace zorvellix
