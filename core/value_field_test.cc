// Tests of the report's fixed-point value field: the worked report lines,
// halfway ties, the width limits around nextafter neighbours, NaN and the
// infinities, and a sweep of random floats and doubles against glibc's
// snprintf, which prints the exact expansion rounded with ties to even.
#include <gtest/gtest.h>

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

constexpr double infinity = std::numeric_limits<double>::infinity();

std::string field_text(double value, value_field field) {
  std::string out;
  format_value(out, value, field);
  return out;
}

std::string blanks_then(int blanks, const std::string& text) {
  return std::string(static_cast<std::size_t>(blanks), ' ') + text;
}

struct right_aligned_case {
  double value;
  value_field field;
  int blanks;
  const char* text;
};

void expect_lines(const std::vector<right_aligned_case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(field_text(c.value, c.field), blanks_then(c.blanks, c.text))
        << "value " << hex(c.value) << " in " << c.field.width << "/" << c.field.decimals;
  }
}

TEST(FormatValue, WorkedReportLines) {
  expect_lines({
      {1.0, value_format, 6, "1.0000000000000000"},
      {13580.0, value_format, 2, "13580.0000000000000000"},
      {6790.5, value_format, 3, "6790.5000000000000000"},
      {double{1234.5677490234375f}, value_format, 3, "1234.5677490234375000"},
      {0.05, value_format, 6, "0.0500000000000000"},
      {1.0 / 3.0, value_format, 6, "0.3333333333333333"},
      {-1.5, value_format, 5, "-1.5000000000000000"},
      {-0.0, value_format, 6, "0.0000000000000000"},
      {-1.0e-20, value_format, 6, "0.0000000000000000"},
      {9999999.0, value_format, 0, "9999999.0000000000000000"},
      {-999999.0, value_format, 0, "-999999.0000000000000000"},
      // Widened from single: 0.100000001490116119384765625, not 0.1.
      {double{0.1f}, value_format, 6, "0.1000000014901161"},
      {0.1, value_format, 6, "0.1000000000000000"},
      {1.0e7, value_format, 0, "************************"},
      {-1.0e6, value_format, 0, "************************"},
      {100000000.0, q_value_format, 22, "100000000.0000"},
      {0.0, q_value_format, 30, "0.0000"},
      {-0.00003, q_value_format, 30, "0.0000"},
      {-0.00007, q_value_format, 29, "-0.0001"},
      {99999.99996, q_value_format, 25, "100000.0000"},
      {1.0e-300, value_format, 6, "0.0000000000000000"},
      {std::numeric_limits<double>::denorm_min(), q_value_format, 30, "0.0000"},
  });
}

TEST(FormatValue, HalfwayTiesGoToEvenDigit) {
  expect_lines({
      {0.03125, q_value_format, 30, "0.0312"},
      {0.09375, q_value_format, 30, "0.0938"},
      {-0.03125, q_value_format, 29, "-0.0312"},
      // Singles with ulp 2^-17 end in a 5 in the 17th decimal place:
      // 2^-17 = 0.00000762939453125, 64 + 2^-17 = 64.00000762939453125.
      {double{0x1p-17f}, value_format, 6, "0.0000076293945312"},
      {double{0x3p-17f}, value_format, 6, "0.0000228881835938"},
      {double{64.0f + 0x1p-17f}, value_format, 5, "64.0000076293945312"},
      {double{64.0f + 0x3p-17f}, value_format, 5, "64.0000228881835938"},
      {double{-127.0f - 0x5p-17f}, value_format, 3, "-127.0000381469726562"},
  });
  // With no decimals the tie is decided on the integer part's last digit.
  EXPECT_EQ(field_text(2.5, {4, 0}), "  2.");
  EXPECT_EQ(field_text(3.5, {4, 0}), "  4.");
  EXPECT_EQ(field_text(0.5, {4, 0}), "  0.");
  EXPECT_EQ(field_text(-0.5, {4, 0}), "  0.");
}

// Each pair: the last value that fits its field, then its neighbour away from
// zero, which needs one more character.
TEST(FormatValue, WidthLimitsAtNextafterNeighbours) {
  struct limit_case {
    double last_fitting;
    value_field field;
    const char* text;
  };
  const limit_case cases[] = {
      {std::nextafter(1.0e7, 0.0), value_format, "9999999.9999999981373549"},
      {std::nextafter(-1.0e6, 0.0), value_format, "-999999.9999999998835847"},
      // 1.0E31 is 9999999999999999635896294965248 as a double: 31 digits.
      {1.0e31, q_value_format, "9999999999999999635896294965248.0000"},
      {std::nextafter(-1.0e30, 0.0), q_value_format, "-999999999999999879147136483328.0000"},
  };
  for (const auto& c : cases) {
    const double too_wide = std::nextafter(c.last_fitting, std::copysign(infinity, c.last_fitting));
    EXPECT_EQ(field_text(c.last_fitting, c.field), c.text) << hex(c.last_fitting);
    EXPECT_EQ(field_text(too_wide, c.field), std::string(std::size_t(c.field.width), '*'))
        << hex(too_wide);
  }
  // Rounding up can add the character that overflows the field.
  EXPECT_EQ(field_text(9.99994, {6, 4}), "9.9999");
  EXPECT_EQ(field_text(9.99996, {6, 4}), "******");
  EXPECT_EQ(field_text(-9.99996, {8, 4}), "-10.0000");
  // Far beyond any field: 2^128 and the largest double.
  EXPECT_EQ(field_text(0x1p128, q_value_format), std::string(36, '*'));
  EXPECT_EQ(field_text(-std::numeric_limits<double>::max(), value_format), std::string(24, '*'));
}

TEST(FormatValue, NanAndInfinitiesStandLeftAligned) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct special_case {
    double value;
    const char* text;
  };
  const special_case cases[] = {
      {nan, " NaN"},
      {std::copysign(nan, -1.0), " NaN"},
      {infinity, " Infinity"},
      {-infinity, " -Infinity"},
  };
  for (const auto& c : cases) {
    for (const value_field field : {value_format, q_value_format}) {
      std::string expected = c.text;
      expected.resize(std::size_t(field.width), ' ');
      EXPECT_EQ(field_text(c.value, field), expected) << hex(c.value);
    }
  }
}

TEST(FormatValue, AppendsOneFieldToWhatIsThere) {
  std::string out = "x";
  format_value(out, 1.0, value_format);
  format_value(out, 2.0, q_value_format);
  std::string expected = "x";
  expected += blanks_then(6, "1.0000000000000000");
  expected += blanks_then(30, "2.0000");
  EXPECT_EQ(out, expected);
}

// The field's text from snprintf's exact expansion, with "-0.00..." unsigned
// and texts wider than the field turned into asterisks.
std::string oracle_text(double value, value_field field) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", field.decimals, value);
  std::string s = text;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  const auto width = std::size_t(field.width);
  if (s.size() > width) return std::string(width, '*');
  return std::string(width - s.size(), ' ') + s;
}

TEST(FormatValue, MatchesSnprintfOverRandomValues) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<int> narrow_exponent(-80, 110);
  std::uniform_int_distribution<int> any_exponent(-1074, 1023);
  std::uniform_int_distribution<int> small_shift(0, 24);
  std::uniform_int_distribution<std::uint64_t> mantissa_bits(0, (std::uint64_t{1} << 53) - 1);
  std::uniform_int_distribution<std::uint32_t> float_bits;
  std::uniform_int_distribution<std::int64_t> dyadic(-(std::int64_t{1} << 30),
                                                     std::int64_t{1} << 30);

  int fitting = 0;
  for (int n = 0; n < 400000; ++n) {
    double value = 0.0;
    switch (pick(random)) {
      case 0:  // doubles whose integer part fits one of the fields, or nearly
        value = std::ldexp(double(mantissa_bits(random)), narrow_exponent(random) - 52);
        break;
      case 1:  // any double
        value = std::ldexp(double(mantissa_bits(random)), any_exponent(random) - 52);
        break;
      case 2: {  // any finite float, widened
        float f = std::bit_cast<float>(float_bits(random));
        if (!std::isfinite(f)) f = 0.0f;
        value = double{f};
        break;
      }
      default:  // short binary fractions: many exact ties in both fields
        value = std::ldexp(double(dyadic(random)), -small_shift(random));
        break;
    }
    if (random() & 1) value = -value;
    for (const value_field field : {value_format, q_value_format}) {
      const std::string expected = oracle_text(value, field);
      if (expected[0] != '*') ++fitting;
      ASSERT_EQ(field_text(value, field), expected)
          << "value " << hex(value) << " in " << field.width << "/" << field.decimals;
    }
  }
  // Most of the sweep must have exercised the digits, not the asterisks.
  EXPECT_GT(fitting, 400000);
}

}  // namespace
}  // namespace zorvellix
