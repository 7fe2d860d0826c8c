// Tests of the class sort and the class blocks: marker numbers, rows moved
// whole in descending class order, the block table of worked layouts, and the
// class values that stop the run.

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

// A table whose row i holds the class classes[i-1] and, in study j, the rank
// 100 i + j, so that every cell tells which input row it came from.
rank_matrix table_of(const std::vector<float>& classes) {
  const int n = int(classes.size());
  rank_matrix table(n, marker_number_column);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= study_count; ++j) table(i, j) = float(100 * i + j);
    table(i, class_column) = classes[std::size_t(i - 1)];
    table(i, marker_number_column) = -1.0f;
  }
  return table;
}

// Every row holds the cells of input row column 9 says it came from, and
// column 9 is a permutation of 1..n.
void expect_rows_whole(const rank_matrix& sorted, const std::vector<float>& classes) {
  const int n = sorted.rows;
  std::vector<bool> seen(std::size_t(n) + 1, false);
  for (int i = 1; i <= n; ++i) {
    const float number = sorted(i, marker_number_column);
    const int from = int(number);
    ASSERT_TRUE(float(from) == number && from >= 1 && from <= n)
        << "row " << i << ": " << hex(number);
    ASSERT_FALSE(seen[std::size_t(from)]) << "marker " << from << " twice";
    seen[std::size_t(from)] = true;
    for (int j = 1; j <= study_count; ++j)
      ASSERT_EQ(bits(sorted(i, j)), bits(float(100 * from + j))) << "row " << i << " column " << j;
    ASSERT_EQ(bits(sorted(i, class_column)), bits(classes[std::size_t(from - 1)])) << "row " << i;
  }
}

struct block {
  int c;
  float size, first, last;
};

void expect_blocks(const class_block_table& blocks, const std::vector<block>& want) {
  for (const block& b : want) {
    const std::size_t c = std::size_t(b.c);
    EXPECT_EQ(bits(blocks.class_size[c]), bits(b.size))
        << "class " << b.c << " size " << hex(blocks.class_size[c]);
    EXPECT_EQ(bits(blocks.class_first_row[c]), bits(b.first))
        << "class " << b.c << " first " << hex(blocks.class_first_row[c]);
    EXPECT_EQ(bits(blocks.class_last_row[c]), bits(b.last))
        << "class " << b.c << " last " << hex(blocks.class_last_row[c]);
  }
}

TEST(ClassBlocks, Classes132And130WithAnEmpty131) {
  // Five markers of class 132, three of class 130, two of class 1, mixed in
  // the input.
  const std::vector<float> classes = {130, 132, 1, 132.5f, 130.9f, 132, 1, 132, 130, 132};
  rank_matrix table = table_of(classes);
  sort_by_class(table);
  expect_rows_whole(table, classes);
  const class_block_table blocks = build_class_blocks(table);
  std::vector<block> want = {{132, 5, 1, 5}, {131, 0, 6, 5}, {130, 3, 6, 8}, {1, 2, 9, 10}};
  for (int c = 2; c <= 129; ++c) want.push_back({c, 0, 9, 8});
  expect_blocks(blocks, want);
  EXPECT_EQ(blocks.first(130), 6);
  EXPECT_EQ(blocks.last(130), 8);
  // Rows 1..5 are the class 132 markers, 6..8 the class 130 ones.
  for (int i = 1; i <= 10; ++i) {
    const int c = int(table(i, class_column));
    EXPECT_EQ(c, i <= 5 ? 132 : i <= 8 ? 130 : 1) << "row " << i;
  }
}

TEST(ClassBlocks, AllMarkersInOneClassComeOutReversed) {
  const std::vector<float> classes(5, 1.0f);
  rank_matrix table = table_of(classes);
  sort_by_class(table);
  expect_rows_whole(table, classes);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(bits(table(i, marker_number_column)), bits(float(6 - i))) << "row " << i;
  const class_block_table blocks = build_class_blocks(table);
  std::vector<block> want = {{1, 5, 1, 5}};
  for (int c = 2; c <= class_count; ++c) want.push_back({c, 0, 1, 0});
  expect_blocks(blocks, want);
}

TEST(ClassBlocks, FractionsSortAsRealsInsideTheirClass) {
  // 5.7 and 5.2 are both class 5; the rows with 5.7 come first.
  const std::vector<float> classes = {5.2f, 5.7f, 9.0f, 5.2f, 5.7f, 5.0f};
  rank_matrix table = table_of(classes);
  sort_by_class(table);
  expect_rows_whole(table, classes);
  const float want_class[] = {9.0f, 5.7f, 5.7f, 5.2f, 5.2f, 5.0f};
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(bits(table(i, class_column)), bits(want_class[i - 1])) << "row " << i;
  const class_block_table blocks = build_class_blocks(table);
  expect_blocks(blocks, {{9, 1, 1, 1}, {8, 0, 2, 1}, {5, 5, 2, 6}, {4, 0, 7, 6}, {1, 0, 7, 6}});
}

TEST(ClassBlocks, ClassesOutsideOneTo132Stop) {
  const float bad[] = {0.9f,
                       std::nextafter(1.0f, 0.0f),
                       -3.0f,
                       -0.5f,
                       0.0f,
                       -0.0f,
                       133.0f,
                       14000.5f,
                       14001.0f,
                       std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (const float value : bad) {
    // The bad class in the middle of the sorted rows, between valid ones.
    rank_matrix table = table_of({132, 50, value, 2, 1});
    try {
      (void)build_class_blocks(table);
      ADD_FAILURE() << "class " << hex(value) << " did not stop";
    } catch (const run_error& e) {
      EXPECT_EQ(e.number(), diagnostic::bounds_exceeded) << hex(value);
      EXPECT_EQ(e.text(), "Program Exception - array bounds exceeded") << hex(value);
    }
  }
}

TEST(ClassBlocks, EdgesOfTheClassRange) {
  // 1.0 is class 1 and the float just below 133 is class 132.
  const float top = std::nextafter(133.0f, 0.0f);
  const std::vector<float> classes = {1.0f, top, std::nextafter(2.0f, 0.0f)};
  rank_matrix table = table_of(classes);
  sort_by_class(table);
  const class_block_table blocks = build_class_blocks(table);
  expect_blocks(blocks, {{132, 1, 1, 1}, {2, 0, 2, 1}, {1, 2, 2, 3}});
}

TEST(ClassBlocks, FullTableOfRandomClasses) {
  std::mt19937 pick(13580);
  std::vector<float> classes(13580);
  std::vector<float> count(class_count + 1, 0.0f);
  for (float& c : classes) {
    const int k = 1 + int(pick() % 132);
    c = float(k) + float(pick() % 4) * 0.25f;
    count[std::size_t(k)] += 1.0f;
  }
  count[60] = 0.0f;  // one class left empty
  for (float& c : classes) {
    if (int(c) != 60) continue;
    c = 61.0f;
    count[61] += 1.0f;
  }

  rank_matrix table = table_of(classes);
  sort_by_class(table);
  expect_rows_whole(table, classes);
  for (int i = 2; i <= 13580; ++i)
    ASSERT_GE(table(i - 1, class_column), table(i, class_column)) << "row " << i;

  const class_block_table blocks = build_class_blocks(table);
  EXPECT_EQ(blocks.last(1), 13580);
  EXPECT_EQ(blocks.first(132), 1);
  int next_row = 1;
  for (int c = class_count; c >= 1; --c) {
    EXPECT_EQ(bits(blocks.class_size[std::size_t(c)]), bits(count[std::size_t(c)]))
        << "class " << c;
    EXPECT_EQ(blocks.first(c), next_row) << "class " << c;
    EXPECT_EQ(blocks.last(c), next_row + int(count[std::size_t(c)]) - 1) << "class " << c;
    for (int i = blocks.first(c); i <= blocks.last(c); ++i)
      ASSERT_EQ(int(table(i, class_column)), c) << "row " << i;
    next_row = blocks.last(c) + 1;
  }
}

}  // namespace
}  // namespace zorvellix
