// The missing-key pass: what counts as a NaN, ISANAN's scan and its argument
// errors, and MVNAN's exchanges, records and counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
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

// Each has every exponent bit set and a nonzero fraction, which is the test is_nan_value applies;
// negative_nan differs from quiet_nan only in the sign bit.
const float quiet_nan = from_bits(0x7fc00000u);
const float negative_nan = from_bits(0xffc00000u);
const float signalling_nan = from_bits(0x7f800001u);
const float infinity = std::numeric_limits<float>::infinity();

TEST(MissingKeys, NanIsExponentAllOnesWithNonZeroFraction) {
  struct pattern {
    std::uint32_t bits;
    bool nan;
  };
  // Both halves of the rule matter: the infinities share the all-ones exponent but have a zero
  // fraction, and the largest finite value has a full fraction under an exponent one short of all
  // ones.
  const pattern cases[] = {
      {0x7f800000u, false},  // +infinity
      {0xff800000u, false},  // -infinity
      {0x7f800001u, true},   // smallest signalling NaN
      {0xff800001u, true},   // with the sign bit
      {0x7fc00000u, true},  {0xffc00000u, true},  {0x7fffffffu, true},  {0xffffffffu, true},
      {0x7f7fffffu, false},  // largest finite
      {0x00000000u, false}, {0x80000000u, false}, {0x00000001u, false}, {0x3f800000u, false},
  };
  for (const pattern& c : cases)
    EXPECT_EQ(is_nan_value(from_bits(c.bits)), c.nan) << std::hex << c.bits;
  // Stepping down from infinity gives the largest finite float, the same value as the
  // largest-finite pattern above, reached without spelling out its bits.
  EXPECT_FALSE(is_nan_value(std::nextafter(infinity, 0.0f)));
}

TEST(MissingKeys, IsanReturnsThePositionOfTheFirstNan) {
  struct scan {
    const char* name;
    std::int32_t n;
    std::int32_t incx;
    std::vector<float> values;
    std::int32_t expected;
  };
  // Results are 1-based counts of elements read: with incx = 2 the reads are values[0], [2] and
  // [4], so the NaN at values[4] is element 3, while n = 2 stops at values[2] and never sees
  // values[1].
  const std::vector<scan> cases = {
      {"none", 3, 1, {1, infinity, -infinity}, 0},
      {"first of two", 4, 1, {1, signalling_nan, 2, quiet_nan}, 2},
      {"stride 2 skips the NaN between", 2, 2, {1, quiet_nan, 2}, 0},
      {"stride 2 finds element 3", 3, 2, {1, 0, 2, 0, negative_nan}, 3},
      {"n = 0 reads nothing", 0, 1, {quiet_nan}, 0},
      {"incx = 0 reads nothing", 2, 0, {quiet_nan}, 0},
  };
  for (const scan& c : cases) EXPECT_EQ(ISANAN(c.n, c.values.data(), c.incx), c.expected) << c.name;
}

TEST(MissingKeys, IsanRejectsNegativeArguments) {
  const float x[1] = {1.0f};
  // Both texts begin with a blank; the first line is broken after "-1.".
  {
    testing::captured_reports reports;
    // Both arguments are negative, yet only error 1 is expected: the length is tested first, and
    // the increment only when the length is valid.
    EXPECT_THROW(ISANAN(-1, x, -1), terminal_error);
    EXPECT_EQ(reports.text(),
              " *** TERMINAL ERROR 1 from ISANAN.   The length of the input vector is -1.\r\n"
              " ***          The length must be non-negative.\r\n");
  }
  {
    testing::captured_reports reports;
    EXPECT_THROW(ISANAN(2, x, -2), terminal_error);
    EXPECT_EQ(reports.text(),
              " *** TERMINAL ERROR 2 from ISANAN.   The length of the incrementation of\r\n"
              " ***          the input vector is -2.  The incrementation must be\r\n"
              " ***          non-negative.\r\n");
  }
  EXPECT_EQ(error_stack_depth(), 0);
}

// One key column, one payload column holding the input row number, and a NaN
// in a third column that is not a key and must not count.
struct mvnan_case {
  const char* name;
  std::vector<float> keys;
  std::vector<std::int32_t> rows_after;
  // The row exchanged into position i, or 0 where no exchange placed a row there.
  std::vector<std::int32_t> records;
  std::int32_t missing;
};

TEST(MissingKeys, MvnanMovesRowsWithMissingKeysDown) {
  // In "three missing" the downward scan counts row 6 before it stops at complete row 5, so the
  // count includes rows that are never exchanged; in "all missing" it counts rows 3 and 2 and
  // meets top, giving 3 with no exchange.
  const float n = quiet_nan;
  // "two missing": row 2 has a NaN and the scan from the bottom finds row 5 complete, so rows 2
  // and 5 swap, records[1] = 5 and bottom drops to 4; row 4 then has a NaN with top = bottom, so
  // the count reaches 2 and the loop ends without another record.
  const std::vector<mvnan_case> cases = {
      {"two missing", {2, negative_nan, 1, signalling_nan, 3}, {1, 5, 3, 4, 2}, {0, 5, 0, 0, 0}, 2},
      {"three missing", {n, 2, n, 1, 3, n}, {5, 2, 4, 3, 1, 6}, {5, 0, 4, 0, 0, 0}, 3},
      {"none missing", {3, infinity, -infinity}, {1, 2, 3}, {0, 0, 0}, 0},
      {"all missing", {n, n, n}, {1, 2, 3}, {0, 0, 0}, 3},
      {"one row missing", {n}, {1}, {0}, 1},
      {"one row", {5}, {1}, {0}, 0},
      {"last row only", {1, 2, n}, {1, 2, 3}, {0, 0, 0}, 1},
      {"first row only", {n, 1, 2}, {3, 2, 1}, {3, 0, 0}, 1},
  };
  for (const mvnan_case& c : cases) {
    const auto nrow = static_cast<std::int32_t>(c.keys.size());
    // The padding rows get a NaN key, so reading past NROW would raise the count or pull a padding
    // row into an exchange.
    testing::matrix x(nrow, 3, nrow + 2);  // two padding rows that must stay
    for (std::int32_t i = 1; i <= x.ld; ++i) {
      x(i, 1) = i <= nrow ? c.keys[static_cast<std::size_t>(i - 1)] : quiet_nan;
      x(i, 2) = static_cast<float>(i);
      // Column 3 is NaN in every row but is not a key under IIND = -1, so it must make no row
      // count.
      x(i, 3) = quiet_nan;
    }
    std::vector<std::int32_t> records(c.keys.size(), -9);
    std::int32_t missing = -9;
    // IIND = -1 makes column 1 the only key, and IND is never read.
    MVNAN(nrow, 3, -1, nullptr, x.data(), x.ld, records.data(), missing);
    std::vector<std::int32_t> rows_after;
    for (std::int32_t i = 1; i <= nrow; ++i) {
      rows_after.push_back(static_cast<std::int32_t>(x(i, 2)));
      // Bits are compared because a NaN never equals itself; this also checks that each NaN's sign
      // and payload travel with its row.
      EXPECT_EQ(bits(x(i, 1)), bits(c.keys[static_cast<std::size_t>(rows_after.back() - 1)]))
          << c.name << ": key moved without its row at " << i;
    }
    EXPECT_EQ(rows_after, c.rows_after) << c.name;
    EXPECT_EQ(records, c.records) << c.name;
    EXPECT_EQ(missing, c.missing) << c.name;
    for (std::int32_t i = nrow + 1; i <= x.ld; ++i)
      EXPECT_EQ(x(i, 2), static_cast<float>(i)) << c.name << ": padding row " << i << " moved";
  }
}

TEST(MissingKeys, MvnanCountsARowOnceWhateverItsNanKeys) {
  // Keys in columns 1 and 2 (IIND = -2): a NaN in either counts, two count once.
  testing::matrix x(4, 3, 4);
  // Row 1 swaps with complete row 4 (records[0] = 4, bottom 3); row 2, with two NaNs, counts once
  // and swaps with row 3 (records[1] = 3, bottom 2); then top meets bottom.
  const float keys[4][2] = {{1, quiet_nan}, {quiet_nan, quiet_nan}, {2, 3}, {4, 5}};
  for (std::int32_t i = 1; i <= 4; ++i) {
    x(i, 1) = keys[i - 1][0];
    x(i, 2) = keys[i - 1][1];
    x(i, 3) = static_cast<float>(i);
  }
  std::vector<std::int32_t> records(4);
  std::int32_t missing = 0;
  MVNAN(4, 3, -2, nullptr, x.data(), 4, records.data(), missing);
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(records, (std::vector<std::int32_t>{4, 3, 0, 0}));
  std::vector<float> order;
  for (std::int32_t i = 1; i <= 4; ++i) order.push_back(x(i, 3));
  EXPECT_EQ(order, (std::vector<float>{4, 3, 2, 1}));

  // The listed form (IIND > 0) tests only the columns named in IND.
  testing::matrix y(3, 2, 3);
  for (std::int32_t i = 1; i <= 3; ++i) y(i, 1) = static_cast<float>(i);
  y(1, 1) = quiet_nan;  // not a key here
  y(1, 2) = 0;
  y(2, 2) = quiet_nan;
  y(3, 2) = 0;
  const std::int32_t ind[1] = {2};
  // Row 2 is missing and swaps with row 3, while row 1 keeps its NaN in column 1 and stays first.
  MVNAN(3, 2, 1, ind, y.data(), 3, records.data(), missing);
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(bits(y(2, 1)), bits(3.0f));
  EXPECT_EQ(bits(y(3, 1)), bits(2.0f));
}

TEST(MissingKeys, MvnanArgumentErrors) {
  struct error_case {
    const char* name;
    std::int32_t nrow, ncol, iind, ldx;
    std::vector<std::int32_t> ind;
    std::vector<std::string> reports;
  };
  const std::string ind_text =
      "The elements of IND must be greater than 0 and less than or equal to NCOL.";
  // The first case also has IIND = 0, yet only errors 1 and 2 come: MVNAN returns after the shape
  // checks once any error is recorded. Later checks do not stop one another, so the second case
  // gets errors 3 and 6 together, and the last case reports IND entries 1 and 3 but not the valid
  // entry 2.
  const std::vector<error_case> cases = {
      {"shape first; the rest skipped",
       0,
       -1,
       0,
       0,
       {},
       {report(1, "MVNAN", "NROW = 0.  NROW must be greater than 0."),
        report(2, "MVNAN", "NCOL = -1.  NCOL must be greater than 0.")}},
      {"IIND = 0 and LDX",
       3,
       2,
       0,
       2,
       {},
       {report(3, "MVNAN", "IIND = 0.  IIND must not equal to 0."),
        report(6, "MVNAN", "LDX = 2 and NROW = 3.  LDX must be greater than or equal to NROW.")}},
      {"too many key columns",
       3,
       2,
       -3,
       3,
       {},
       {report(4, "MVNAN",
               "IIND = -3 and NCOL = 2.  When IIND.LT.0, -IIND must be less than or equal to "
               "NCOL.")}},
      {"most negative IIND",
       3,
       2,
       std::numeric_limits<std::int32_t>::min(),
       3,
       {},
       {report(4, "MVNAN",
               "IIND = -2147483648 and NCOL = 2.  When IIND.LT.0, -IIND must be less than or "
               "equal to NCOL.")}},
      {"each bad IND entry",
       3,
       2,
       3,
       3,
       {0, 2, 3},
       {report(5, "MVNAN", "IND(1) = 0 and NCOL = 2.  " + ind_text),
        report(5, "MVNAN", "IND(3) = 3 and NCOL = 2.  " + ind_text)}},
  };
  for (const error_case& c : cases) {
    std::vector<float> x(16, 1.0f);
    std::vector<std::int32_t> records(4, -9);
    std::int32_t missing = -9;
    const auto reports = terminal_reports([&] {
      MVNAN(c.nrow, c.ncol, c.iind, c.ind.data(), x.data(), c.ldx, records.data(), missing);
    });
    EXPECT_EQ(reports, c.reports) << c.name;
    // Nothing is written on an argument error: MVNAN returns before it zeroes row_permutation or
    // the count.
    EXPECT_EQ(missing, -9) << c.name;
    EXPECT_EQ(records, std::vector<std::int32_t>(4, -9)) << c.name;
  }
}

}  // namespace
}  // namespace zorvellix
