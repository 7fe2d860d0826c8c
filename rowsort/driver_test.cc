// SROWR as the programs and other callers see it: the worked orders of rows
// with equal keys, groups, rows with missing keys, every IRET in both orders,
// several keys, magnitude keys, the programs' own call, and the argument
// errors with their exact reports.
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
using testing::report;
using testing::terminal_reports;

// A NaN key value; a row holding it in any key column is counted in `missing` and set after the
// sorted rows, while the same value elsewhere in a row does not count.
const float nan_key = from_bits(0x7fc00000u);
// Negative, so it cannot be a row number, group size or count that the sort writes. Any output
// still equal to it was never touched by SROWR.
constexpr std::int32_t unwritten = -7;

// The outputs of one SROWR call; everything starts as `unwritten`.
struct sort_result {
  std::vector<std::int32_t> permutation;
  std::int32_t group_count = unwritten;
  std::vector<std::int32_t> group_sizes;
  std::int32_t missing = unwritten;

  // Only the first group_count sizes are results. An unwritten (negative) count gives an empty
  // list, so "no groups written" and "no groups" both compare as empty here, and tests that must
  // tell them apart check group_count itself.
  std::vector<std::int32_t> groups() const {
    if (group_count < 0) return {};
    return {group_sizes.begin(), group_sizes.begin() + group_count};
  }
};

// Fills every output with `unwritten`, sorts `x` in place with NKEY taken from keys.size(), and
// returns what SROWR wrote.
sort_result sort_matrix(testing::matrix& x, std::int32_t icomp, std::int32_t iordr,
                        std::int32_t iret, const std::vector<std::int32_t>& keys) {
  sort_result r;
  r.permutation.assign(static_cast<std::size_t>(x.rows), unwritten);
  r.group_sizes.assign(static_cast<std::size_t>(x.rows), unwritten);
  SROWR(x.rows, x.cols, x.data(), x.ld, icomp, iordr, iret, static_cast<std::int32_t>(keys.size()),
        keys.data(), r.permutation.data(), r.group_count, r.group_sizes.data(), r.missing);
  // SROWR and S2OWR push their names on entry and pop them on each return path; a nonzero depth
  // means some path returned without its pop.
  EXPECT_EQ(error_stack_depth(), 0);
  return r;
}

// The programs' form: the key (class) in column 2 between two payload columns
// that record the input row (column 1: i, column 3: -10 i).
testing::matrix class_table(const std::vector<float>& classes) {
  const auto n = static_cast<std::int32_t>(classes.size());
  // The leading dimension is n + 1, so each column has one padding cell past NROW; the worked
  // cases check that the sort never writes it.
  testing::matrix x(n, 3, n + 1);
  for (std::int32_t i = 1; i <= n; ++i) {
    x(i, 1) = static_cast<float>(i);
    x(i, 2) = classes[static_cast<std::size_t>(i - 1)];
    x(i, 3) = static_cast<float>(-10 * i);
  }
  return x;
}

// Payload order of a class table, checking that every row moved whole.
std::vector<std::int32_t> payload(testing::matrix& x, const std::vector<float>& classes) {
  // Column 1 names the input row. Columns 2 and 3 must then match that row's class and -10 times
  // its number, which proves the three cells moved together. The class is compared by bits so that
  // NaN keys also match.
  std::vector<std::int32_t> rows;
  for (std::int32_t i = 1; i <= x.rows; ++i) {
    const auto row = static_cast<std::int32_t>(x(i, 1));
    rows.push_back(row);
    EXPECT_EQ(bits(x(i, 2)), bits(classes[static_cast<std::size_t>(row - 1)])) << "row " << i;
    EXPECT_EQ(x(i, 3), static_cast<float>(-10 * row)) << "row " << i;
  }
  return rows;
}

std::vector<float> classes_of(std::initializer_list<float> values) { return values; }

// The orders of rows with equal classes come from the quicksort itself and are not stable. These
// cases pin them exactly, so any change to the partitioning shows up here.
TEST(RowSort, WorkedOrdersOfEqualClasses) {
  struct worked {
    const char* name;
    std::vector<float> classes;
    std::int32_t iordr;
    std::vector<std::int32_t> rows;
    std::vector<std::int32_t> groups;
  };
  std::vector<float> alternating;
  for (int i = 0; i < 14; ++i) alternating.push_back(i % 2 == 0 ? 1.0f : 2.0f);
  std::vector<float> two_blocks(24, 1.0f);
  std::fill(two_blocks.begin(), two_blocks.begin() + 12, 3.0f);
  // Classes 1, 2 and 3 occur 5, 6 and 4 times. The descending case is the ascending rows and
  // groups read backwards, {5, 6, 4} becoming {4, 6, 5}, because descending is built by reversing
  // the ascending result.
  const std::vector<float> fifteen = classes_of({2, 1, 2, 3, 1, 2, 3, 3, 1, 2, 1, 3, 2, 1, 2});
  const std::vector<worked> cases = {
      {"five rows of class 1", std::vector<float>(5, 1.0f), 1, {5, 4, 3, 2, 1}, {5}},
      {"fifteen rows descending",
       fifteen,
       1,
       {4, 12, 7, 8, 15, 3, 6, 13, 10, 1, 11, 5, 14, 2, 9},
       {4, 6, 5}},
      {"fifteen rows ascending",
       fifteen,
       0,
       {9, 2, 14, 5, 11, 1, 10, 13, 6, 3, 15, 8, 7, 12, 4},
       {5, 6, 4}},
      {"twenty-four rows in two blocks",
       two_blocks,
       1,
       {10, 2, 3, 4, 5, 6, 7, 8, 9, 1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       {12, 12}},
      {"fourteen alternating rows",
       alternating,
       1,
       {14, 2, 12, 6, 10, 4, 8, 7, 11, 5, 9, 3, 13, 1},
       {7, 7}},
      {"distinct descending", classes_of({5, 3, 9, 1}), 1, {3, 1, 2, 4}, {1, 1, 1, 1}},
      {"distinct ascending", classes_of({5, 3, 9, 1}), 0, {4, 2, 1, 3}, {1, 1, 1, 1}},
      {"infinities are ordinary values",
       classes_of(
           {1, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}),
       1,
       {2, 1, 3},
       {1, 1, 1}},
      {"one row", classes_of({4}), 1, {1}, {1}},
  };
  // Each case sorts by column 2 alone, with ICOMP 0 and IRET 0, so X, the permutation and the
  // groups are all returned in sorted form.
  for (const worked& c : cases) {
    testing::matrix x = class_table(c.classes);
    const sort_result r = sort_matrix(x, 0, c.iordr, 0, {2});
    EXPECT_EQ(payload(x, c.classes), c.rows) << c.name;
    // With no missing rows, permutation entry i is the input row now at position i, the same list
    // the payload shows.
    EXPECT_EQ(r.permutation, c.rows) << c.name;
    EXPECT_EQ(r.groups(), c.groups) << c.name;
    EXPECT_EQ(r.missing, 0) << c.name;
    // Reads the padding cell of column 2 and expects -1.5 there, the value the test takes the cell
    // to hold before the call.
    EXPECT_EQ(bits(x(x.ld, 2)), bits(-1.5f)) << c.name << ": padding row touched";
  }
}

TEST(RowSort, RowsWithMissingKeysComeLast) {
  // Rows 2 and 4 hold NaN keys. For descending the sorted rows are 5, 1, 3 (classes 3, 2, 1),
  // followed by the missing rows.
  const std::vector<float> classes = classes_of({2, nan_key, 1, from_bits(0xff800001u), 3});
  {
    testing::matrix x = class_table(classes);
    // The permutation below is the ascending one, {3, 1, 5, 4, 2}, reversed over all five entries.
    // X, however, has only its three sorted rows reversed, so the two no longer line up.
    const sort_result r = sort_matrix(x, 0, 1, 0, {2});
    EXPECT_EQ(payload(x, classes), (std::vector<std::int32_t>{5, 1, 3, 4, 2}));
    EXPECT_EQ(r.missing, 2);
    EXPECT_EQ(r.groups(), (std::vector<std::int32_t>{1, 1, 1}));
    // All NROW entries are reversed, the missing rows with them.
    EXPECT_EQ(r.permutation, (std::vector<std::int32_t>{2, 4, 5, 1, 3}));
  }
  {
    testing::matrix x = class_table(classes);
    const sort_result r = sort_matrix(x, 0, 0, 0, {2});
    EXPECT_EQ(payload(x, classes), (std::vector<std::int32_t>{3, 1, 5, 4, 2}));
    EXPECT_EQ(r.permutation, (std::vector<std::int32_t>{3, 1, 5, 4, 2}));
    EXPECT_EQ(r.missing, 2);
  }
  {
    // A NaN outside the key columns does not count.
    std::vector<float> c = classes_of({3, 1, 2});
    // Row 2's column 3 gets a NaN outside the key. After sorting classes {3, 1, 2}, row 2 is
    // first, so that NaN is found at x(1, 3).
    testing::matrix x = class_table(c);
    x(2, 3) = nan_key;
    const sort_result r = sort_matrix(x, 0, 0, 0, {2});
    EXPECT_EQ(r.missing, 0);
    EXPECT_EQ(r.permutation, (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_TRUE(std::isnan(x(1, 3)));
  }
}

TEST(RowSort, EveryKeyMissingLeavesTheMatrixAsItWas) {
  // When no row can be sorted, S2OWR returns before the quicksort and before any reversal. This
  // holds for every IRET and for IORDR 1.
  for (std::int32_t iret = 0; iret <= 3; ++iret) {
    for (std::int32_t nrow : {1, 4}) {
      testing::matrix x = class_table(std::vector<float>(static_cast<std::size_t>(nrow), nan_key));
      // A non-key cell is given a set bit pattern so that the bitwise comparison checks it
      // survives the key-column move and its undoing.
      x(1, 3) = from_bits(0x7f800001u);
      const std::vector<float> before = x.cells;
      const sort_result r = sort_matrix(x, 0, 1, iret, {2});
      for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(bits(x.cells[i]), bits(before[i])) << "IRET " << iret << " cell " << i;
      std::vector<std::int32_t> identity(static_cast<std::size_t>(nrow));
      for (std::int32_t i = 0; i < nrow; ++i) identity[static_cast<std::size_t>(i)] = i + 1;
      // Every row is missing, so each exchange record stays 0 and becomes its own row number. The
      // descending reversal is never reached, which leaves the identity.
      EXPECT_EQ(r.permutation, identity) << "IRET " << iret;
      EXPECT_EQ(r.missing, nrow);
      // group_count is set to 0 even for IRET 2 and 3, which otherwise leave it unwritten, and no
      // size is written.
      EXPECT_EQ(r.group_count, 0) << "IRET " << iret;
      EXPECT_EQ(r.group_sizes,
                std::vector<std::int32_t>(static_cast<std::size_t>(nrow), unwritten));
    }
  }
}

// IRET 1 and 3 return X in its input order, 2 and 3 leave the groups
// unwritten; the permutation and the count of missing rows never depend on it.
TEST(RowSort, ReturnOptionsInBothOrders) {
  // The 15 rows with a key hold classes -0, +0, 1, 2 and 3; the two NaN rows are missing.
  const std::vector<float> classes =
      classes_of({2, 1, nan_key, 3, 1, 2, 3, 3, 1, nan_key, 1, 3, 2, 1, 2, -0.0f, 0.0f});
  for (std::int32_t iordr : {0, 1}) {
    testing::matrix sorted = class_table(classes);
    // IRET 0 gives the reference for each order: the sorted X, the permutation and the groups that
    // the other IRET values are compared with.
    const sort_result base = sort_matrix(sorted, 0, iordr, 0, {2});
    for (std::int32_t iret = 1; iret <= 3; ++iret) {
      testing::matrix x = class_table(classes);
      const testing::matrix input = x;
      const sort_result r = sort_matrix(x, 0, iordr, iret, {2});
      // IRET 2 returns X sorted, as IRET 0 does. IRET 1 and 3 sort X and then move it back through
      // the inverted permutation, so they must match the input bit for bit.
      const testing::matrix& expected_x = (iret == 2) ? sorted : input;
      for (std::size_t i = 0; i < x.cells.size(); ++i)
        ASSERT_EQ(bits(x.cells[i]), bits(expected_x.cells[i]))
            << "IORDR " << iordr << " IRET " << iret << " cell " << i;
      EXPECT_EQ(r.permutation, base.permutation) << "IORDR " << iordr << " IRET " << iret;
      EXPECT_EQ(r.missing, 2);
      if (iret == 1) {
        EXPECT_EQ(r.groups(), base.groups()) << "IORDR " << iordr;
      } else {
        EXPECT_EQ(r.group_count, unwritten) << "IORDR " << iordr << " IRET " << iret;
        EXPECT_EQ(r.group_sizes, std::vector<std::int32_t>(classes.size(), unwritten));
      }
    }
    // -0 and +0 form one group, then classes 1, 2 and 3.
    EXPECT_EQ(base.groups(), iordr == 1 ? (std::vector<std::int32_t>{4, 4, 5, 2})
                                        : (std::vector<std::int32_t>{2, 5, 4, 4}));
  }
}

// Independent check of one sorted result: keys in order by the comparison
// named, whole rows, groups as runs of equal keys, missing rows last, and the
// permutation naming the input row at each sorted position.
void check_sorted(const testing::matrix& input, testing::matrix& x, const sort_result& r,
                  std::int32_t icomp, std::int32_t iordr, const std::vector<std::int32_t>& keys,
                  std::int32_t payload_column, const std::string& name) {
  // For ICOMP 1 keys compare by magnitude, so -3 and 3 are equal and fall in one group.
  const auto key = [&](testing::matrix& m, std::int32_t i, std::size_t k) {
    const float v = m(i, keys[k]);
    return icomp == 1 ? std::fabs(v) : v;
  };
  testing::matrix in = input;
  // A row is missing if any of its key columns holds a NaN; the break counts each such row once.
  std::int32_t expected_missing = 0;
  for (std::int32_t i = 1; i <= in.rows; ++i)
    for (std::int32_t k : keys)
      if (std::isnan(in(i, k))) {
        ++expected_missing;
        break;
      }
  ASSERT_EQ(r.missing, expected_missing) << name;
  // Only the first nsort rows of X are ordered. The rows after them must still be whole rows, but
  // no order or group is checked for them.
  const std::int32_t nsort = x.rows - expected_missing;
  std::vector<std::int32_t> groups;
  for (std::int32_t i = 1; i <= x.rows; ++i) {
    const auto row = static_cast<std::int32_t>(x(i, payload_column));
    ASSERT_EQ(x.row_bits(i), in.row_bits(row)) << name << " row " << i;
    if (i > nsort) continue;
    // Descending reverses all NROW entries of the permutation but only the
    // sorted rows of X, so the entries are offset by the missing rows.
    const std::int32_t position = iordr == 1 ? expected_missing + i : i;
    ASSERT_EQ(r.permutation[static_cast<std::size_t>(position - 1)], row) << name << " row " << i;
    // Keys are compared in priority order: the first key that differs decides, and 0 means the
    // rows are equal in every key.
    int order = 0;
    if (i > 1) {
      for (std::size_t k = 0; k < keys.size() && order == 0; ++k) {
        const float a = key(x, i - 1, k);
        const float b = key(x, i, k);
        order = a < b ? -1 : (a > b ? 1 : 0);
      }
      ASSERT_TRUE(iordr == 1 ? order >= 0 : order <= 0) << name << " rows " << i - 1 << ", " << i;
    }
    // A new group starts at the first row and wherever the keys differ under the chosen
    // comparison, so -0 and +0, and under ICOMP 1 also opposite signs, stay in one group.
    if (i == 1 || order != 0) groups.push_back(0);
    ++groups.back();
  }
  EXPECT_EQ(r.groups(), groups) << name;
}

TEST(RowSort, SeveralKeysAndMagnitudeKeysOnRandomTables) {
  // The fixed seed makes every table reproducible. Values -3 to 3 give many ties, and about one
  // row in ten gets a NaN in its last key column.
  std::mt19937 generator(99);
  int tables = 0;
  for (std::int32_t nrow : {1, 2, 3, 7, 12, 13, 30, 61, 200, 1500}) {
    for (std::int32_t icomp : {0, 1}) {
      for (const std::vector<std::int32_t>& keys :
           {std::vector<std::int32_t>{3, 1}, std::vector<std::int32_t>{4},
            std::vector<std::int32_t>{2, 4, 1}}) {
        // Each table has 5 columns with ld = nrow + 3; column 5 holds the input row number as
        // payload.
        testing::matrix input(nrow, 5, nrow + 3);
        for (std::int32_t i = 1; i <= nrow; ++i) {
          for (std::int32_t j = 1; j <= 4; ++j)
            input(i, j) = static_cast<float>(static_cast<int>(generator() % 7) - 3);
          if (generator() % 10 == 0) input(i, keys.back()) = nan_key;
          input(i, 5) = static_cast<float>(i);
        }
        testing::matrix ascending = input;
        testing::matrix descending = input;
        const sort_result up = sort_matrix(ascending, icomp, 0, 0, keys);
        const sort_result down = sort_matrix(descending, icomp, 1, 0, keys);
        const std::string name = "NROW " + std::to_string(nrow) + " ICOMP " +
                                 std::to_string(icomp) + " keys " + std::to_string(keys.size());
        check_sorted(input, ascending, up, icomp, 0, keys, 5, name + " ascending");
        check_sorted(input, descending, down, icomp, 1, keys, 5, name + " descending");
        // Descending is the ascending result reversed, equal keys included.
        const std::int32_t nsort = nrow - up.missing;
        // Even rows with equal keys appear in exactly reversed order, since descending is the
        // ascending sort reversed.
        for (std::int32_t i = 1; i <= nsort; ++i)
          ASSERT_EQ(descending(i, 5), ascending(nsort + 1 - i, 5)) << name << " row " << i;
        ++tables;
      }
    }
  }
  // 10 row counts times 2 comparisons times 3 key lists.
  EXPECT_EQ(tables, 60);
}

TEST(RowSort, KeyColumnsInPriorityOrderWithOtherColumnsInPlace) {
  // INDKEY = (3, 1): column 3 decides, column 1 among equal column-3 rows.
  testing::matrix x(6, 4, 6);
  const float table[6][4] = {{2, 10, 1, 100}, {1, 20, 2, 200}, {3, 30, 1, 300},
                             {1, 40, 1, 400}, {2, 50, 2, 500}, {0, 60, 2, 600}};
  for (std::int32_t i = 1; i <= 6; ++i)
    for (std::int32_t j = 1; j <= 4; ++j) x(i, j) = table[i - 1][j - 1];
  // Within column 3 = 1 the rows are ordered by column 1 as 4, 1, 3; within column 3 = 2 they are
  // 6, 2, 5. That gives {4, 1, 3, 6, 2, 5}, with every key pair distinct.
  const sort_result r = sort_matrix(x, 0, 0, 0, {3, 1});
  EXPECT_EQ(r.permutation, (std::vector<std::int32_t>{4, 1, 3, 6, 2, 5}));
  for (std::int32_t i = 1; i <= 6; ++i) {
    const auto row = r.permutation[static_cast<std::size_t>(i - 1)];
    // Every column, key or not, must be back in its own place after the sort.
    for (std::int32_t j = 1; j <= 4; ++j)
      EXPECT_EQ(x(i, j), table[row - 1][j - 1]) << "(" << i << ", " << j << ")";
  }
  EXPECT_EQ(r.groups(), std::vector<std::int32_t>(6, 1));
}

TEST(RowSort, MagnitudeKeysGroupOppositeSigns) {
  // The magnitudes are 5, 2, 3, 1, 4, 3. Rows 3 and 6 tie at magnitude 3, and their order is not
  // fixed, so only the pair is checked.
  const std::vector<float> classes = classes_of({-5, 2, -3, 1, 4, 3});
  testing::matrix x = class_table(classes);
  const sort_result r = sort_matrix(x, 1, 0, 0, {2});
  const std::vector<std::int32_t> rows = payload(x, classes);
  EXPECT_EQ(rows[0], 4);
  EXPECT_EQ(rows[1], 2);
  EXPECT_EQ(std::min(rows[2], rows[3]), 3);
  EXPECT_EQ(std::max(rows[2], rows[3]), 6);
  EXPECT_EQ(rows[4], 5);
  EXPECT_EQ(rows[5], 1);
  EXPECT_EQ(r.groups(), (std::vector<std::int32_t>{1, 1, 2, 1, 1}));
}

// The programs' call: 13580 rows of nine columns by the class in column 8,
// descending.
TEST(RowSort, ProgramsCallSortsTheRankTableByClass) {
  const std::int32_t nrow = 13580;
  // Here ld equals NROW, so there is no padding. About one cell in five of columns 1 to 7 is -99,
  // which is not a NaN, so no row is missing.
  testing::matrix x(nrow, 9, nrow);
  std::mt19937 generator(13580);
  for (std::int32_t i = 1; i <= nrow; ++i) {
    for (std::int32_t j = 1; j <= 7; ++j)
      x(i, j) = generator() % 5 == 0 ? -99.0f : static_cast<float>(generator() % nrow + 1);
    x(i, 8) = static_cast<float>(generator() % 132 + 1);
    x(i, 9) = static_cast<float>(i);
  }
  testing::matrix input = x;
  const sort_result r = sort_matrix(x, 0, 1, 0, {8});

  // Each payload row seen exactly once shows that X holds a permutation of the input rows.
  std::vector<bool> seen(static_cast<std::size_t>(nrow) + 1, false);
  std::int32_t groups = 0;
  for (std::int32_t i = 1; i <= nrow; ++i) {
    const auto row = static_cast<std::int32_t>(x(i, 9));
    ASSERT_FALSE(seen[static_cast<std::size_t>(row)]) << "row " << row << " twice";
    seen[static_cast<std::size_t>(row)] = true;
    ASSERT_EQ(x.row_bits(i), input.row_bits(row)) << "row " << i;
    ASSERT_EQ(r.permutation[static_cast<std::size_t>(i - 1)], row);
    if (i > 1) {
      ASSERT_GE(x(i - 1, 8), x(i, 8)) << "rows " << i - 1 << ", " << i;
    }
    // Groups are counted independently as runs of equal classes in the sorted column 8.
    if (i == 1 || x(i - 1, 8) != x(i, 8)) ++groups;
  }
  EXPECT_EQ(r.group_count, groups);
  EXPECT_EQ(r.missing, 0);
  std::int32_t total = 0;
  for (std::int32_t size : r.groups()) total += size;
  EXPECT_EQ(total, nrow);
}

// ----------------------------------------------------------------- errors

std::string run_failing(testing::matrix& x, std::int32_t ldx, std::int32_t icomp,
                        std::int32_t iordr, std::int32_t iret,
                        const std::vector<std::int32_t>& keys, std::int32_t nkey) {
  // Collects the report text written during the failing call.
  testing::captured_reports captured;
  // Outputs are never written on failure; a few entries serve any NROW.
  std::vector<std::int32_t> permutation(static_cast<std::size_t>(std::clamp(x.rows, 1, 64)),
                                        unwritten);
  std::vector<std::int32_t> sizes(permutation.size(), unwritten);
  std::int32_t count = unwritten;
  std::int32_t missing = unwritten;
  const std::vector<float> before = x.cells;
  // Every check reports before the call ends in terminal_error. Afterwards the name stack must be
  // empty and no output or cell of X may have changed.
  EXPECT_THROW(SROWR(x.rows, x.cols, x.data(), ldx, icomp, iordr, iret, nkey, keys.data(),
                     permutation.data(), count, sizes.data(), missing),
               terminal_error);
  EXPECT_EQ(error_stack_depth(), 0);
  EXPECT_EQ(x.cells, before) << "a failed check moves nothing";
  EXPECT_EQ(count, unwritten);
  EXPECT_EQ(missing, unwritten);
  return captured.text();
}

// The expected traceback for a report from S2OWR. Its code field is padded so that codes of one or
// two digits end in the same column, and each line ends in CR LF.
const std::string s2owr_traceback(int code) {
  return "    Here is a traceback of subprogram calls in reverse order:\r\n"
         "    Routine name                    Error type  Error code\r\n"
         "    ------------                    ----------  ----------\r\n"
         "    S2OWR                                    5" +
         std::string(code < 10 ? 11 : 10, ' ') + std::to_string(code) +
         "\r\n"
         "    SROWR                                    0           0\r\n"
         "    USER                                     0           0\r\n";
}

TEST(RowSortErrors, ExactReportsWithTraceback) {
  testing::matrix x = class_table(classes_of({3, 1, 2}));
  // Two bad options in one call give two reports in check order, each followed by its own
  // traceback. Texts that are too long continue on lines that begin with " ***" and spaces.
  EXPECT_EQ(run_failing(x, 3, 2, 2, 0, {2}, 1),
            " *** TERMINAL ERROR 5 from S2OWR.  ICOMP = 2.  ICOMP must be either 0 or 1.\r\n" +
                s2owr_traceback(5) +
                " *** TERMINAL ERROR 6 from S2OWR.  IORDR = 2.  IORDR must be either 0 or 1.\r\n" +
                s2owr_traceback(6));
  EXPECT_EQ(run_failing(x, 2, 0, 0, 0, {2}, 1),
            " *** TERMINAL ERROR 3 from S2OWR.  LDX = 2 and NROW = 3.  The leading\r\n"
            " ***          dimension of X, LDX, must be greater than NROW.\r\n" +
                s2owr_traceback(3));
  // Both out-of-range keys are reported. The duplicate check is skipped because an error is
  // already recorded.
  EXPECT_EQ(run_failing(x, 3, 0, 0, 0, {0, 2, 4}, 3),
            " *** TERMINAL ERROR 9 from S2OWR.  INDKEY(1) = 0 and NCOL = 3.  Column\r\n"
            " ***          numbers of X which are to be used in the sort, INDKEY(I), must\r\n"
            " ***          be greater than 0 and less than or equal to NCOL.\r\n" +
                s2owr_traceback(9) +
                " *** TERMINAL ERROR 9 from S2OWR.  INDKEY(3) = 4 and NCOL = 3.  Column\r\n"
                " ***          numbers of X which are to be used in the sort, INDKEY(I), must\r\n"
                " ***          be greater than 0 and less than or equal to NCOL.\r\n" +
                s2owr_traceback(9));
  // The third key repeats the first. The slot for column 2 holds key position 1, which fills
  // INDKEY(%(I3)), while %(I2) is used twice.
  EXPECT_EQ(run_failing(x, 3, 0, 0, 0, {2, 1, 2}, 3),
            " *** TERMINAL ERROR 10 from S2OWR.  INDKEY(3) = 2 and INDKEY(1) = 2.\r\n"
            " ***          Column numbers of X which are to be used in the sort, INDKEY(I),\r\n"
            " ***          must all be different.\r\n" +
                s2owr_traceback(10));
}

TEST(RowSortErrors, ShapeAndStorageErrorsComeFromSrowrWithoutTraceback) {
  // The matrix has one cell, but its shape fields are made invalid, so SROWR itself reports both
  // errors.
  testing::matrix empty(1, 1, 1);
  empty.rows = 0;
  empty.cols = -1;
  EXPECT_EQ(run_failing(empty, 1, 0, 0, 0, {1}, 1),
            " *** TERMINAL ERROR 1 from SROWR.  NROW = 0.  The number of rows of X,\r\n"
            " ***          NROW, must be greater than 0.\r\n"
            " *** TERMINAL ERROR 2 from SROWR.  NCOL = -1.  The number of columns of X,\r\n"
            " ***          NCOL, must be greater than 0.\r\n");

  // 2 * 2^30 floats do not fit a 32-bit count: reported as storage that
  // cannot be allocated, before anything is read.
  testing::matrix huge(1, 1, 1);
  // J = 2^30, so the float work space would need 2^31 entries, which is past the 32-bit limit. The
  // call is refused with error 4 before any allocation.
  huge.rows = 1073741824;
  EXPECT_EQ(run_failing(huge, 1073741824, 0, 0, 0, {1}, 1),
            " *** TERMINAL ERROR 4 from SROWR.  The required storage cannot be\r\n"
            " ***          allocated.  The workspace requirement is based on NROW =\r\n"
            " ***          1073741824 and NCOL = 1.\r\n");
}

TEST(RowSortErrors, EveryOptionErrorIsReportedInTableOrder) {
  testing::matrix x = class_table(classes_of({3, 1, 2}));
  const std::string nkey_text =
      "The number of keys, NKEY, must be greater than 0 and less than or equal to NCOL.";
  struct error_case {
    const char* name;
    std::int32_t ldx, icomp, iordr, iret, nkey;
    std::vector<std::string> reports;
  };
  // With every option bad at once, errors 3, 5, 6, 7 and 8 are reported in check order. INDKEY is
  // not looked at, since an earlier error is recorded; its all-zero keys would otherwise give
  // error 9.
  const std::vector<error_case> cases = {
      {"all at once; INDKEY not examined",
       2,
       -1,
       5,
       4,
       0,
       {report(3, "S2OWR",
               "LDX = 2 and NROW = 3.  The leading dimension of X, LDX, must be greater than "
               "NROW."),
        report(5, "S2OWR", "ICOMP = -1.  ICOMP must be either 0 or 1."),
        report(6, "S2OWR", "IORDR = 5.  IORDR must be either 0 or 1."),
        report(7, "S2OWR", "IRET = 4.  IRET must be 0, 1, 2, or 3."),
        report(8, "S2OWR", "NKEY = 0 and NCOL = 3.  " + nkey_text)}},
      {"negative IRET",
       3,
       0,
       0,
       -1,
       1,
       {report(7, "S2OWR", "IRET = -1.  IRET must be 0, 1, 2, or 3.")}},
      {"more keys than columns",
       3,
       0,
       0,
       0,
       4,
       {report(8, "S2OWR", "NKEY = 4 and NCOL = 3.  " + nkey_text)}},
  };
  // Four entries, so that NKEY = 4 still reads inside the vector.
  const std::vector<std::int32_t> keys = {0, 0, 0, 0};
  for (const error_case& c : cases)
    EXPECT_EQ(testing::report_texts(run_failing(x, c.ldx, c.icomp, c.iordr, c.iret, keys, c.nkey)),
              c.reports)
        << c.name;

  // LDX = NROW is accepted.
  sort_matrix(x, 0, 0, 0, {2});
  // The check is LDX < NROW, so LDX = 3 with NROW = 3 passes. The failed calls left X unchanged,
  // so this call sorts classes {3, 1, 2} ascending and puts class 1 first.
  EXPECT_EQ(x(1, 2), 1.0f);
}

TEST(RowSortErrors, WorkerRepeatsTheShapeChecks) {
  float x[1] = {0};
  std::int32_t keys[1] = {1}, permutation[1], sizes[1], count = 0, missing = 0, index_work[4];
  float work[2];
  // Calling the worker directly: it runs the same shape checks itself and reports both errors
  // under its own name. The tiny work arrays are enough because nothing past the checks runs.
  EXPECT_EQ(
      terminal_reports([&] {
        S2OWR(-2, 0, x, 1, 0, 0, 0, 1, keys, permutation, count, sizes, missing, work, index_work);
      }),
      (std::vector<std::string>{
          report(1, "S2OWR", "NROW = -2.  The number of rows of X, NROW, must be greater than 0."),
          report(2, "S2OWR",
                 "NCOL = 0.  The number of columns of X, NCOL, must be greater than 0.")}));
}

}  // namespace
}  // namespace zorvellix
