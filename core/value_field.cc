// The report's fixed-point value field: the exact decimal expansion of a
// double, rounded to the field's decimals with ties to the even digit, built
// with integer arithmetic alone. Called once per report line, so it formats
// into a stack buffer and only appends to the caller's string.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core.h"

namespace zorvellix {
namespace {

__extension__ typedef unsigned __int128 uint128;

// Decimals up to 19 keep the fraction digits in 64 bits and the scaled
// fraction (below 2^53 x 10^19 < 2^117) in 128 bits.
constexpr int max_decimals = 19;

constexpr std::array<std::uint64_t, max_decimals + 1> powers_of_ten = [] {
  std::array<std::uint64_t, max_decimals + 1> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// Writes the digits of n ending just before `end`, without leading zeros
// (a single 0 for zero); returns the first written position.
char* write_integer(char* end, uint128 n) {
  while (n > UINT64_MAX) {
    *--end = static_cast<char>('0' + static_cast<unsigned>(n % 10));
    n /= 10;
  }
  auto small = static_cast<std::uint64_t>(n);
  do {
    *--end = static_cast<char>('0' + small % 10);
    small /= 10;
  } while (small != 0);
  return end;
}

void append_filled(std::string& out, int width, char fill) {
  out.append(static_cast<std::size_t>(width), fill);
}

// NaN and infinities stand left-aligned, blanks on their right.
void append_special(std::string& out, std::string_view text, int width) {
  if (std::ssize(text) > width) {
    append_filled(out, width, '*');
    return;
  }
  out.append(text);
  append_filled(out, width - static_cast<int>(text.size()), ' ');
}

}  // namespace

// Fields with more than 19 decimals, and values of 2^128 or more (39 integer
// digits), are not rendered: they fill the field with asterisks. Neither
// report field could hold such a text anyway.
void format_value(std::string& out, double value, value_field field) {
  const int width = std::max(field.width, 0);
  const int decimals = field.decimals;
  if (std::isnan(value)) return append_special(out, " NaN", width);
  if (std::isinf(value)) return append_special(out, value > 0 ? " Infinity" : " -Infinity", width);
  if (decimals < 0 || decimals > max_decimals) return append_filled(out, width, '*');

  // value = mantissa x 2^exponent exactly.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }

  uint128 integer = 0;
  std::uint64_t fraction_digits = 0;  // the first `decimals` digits after the point
  if (exponent >= 0) {
    if (exponent + std::bit_width(mantissa) > 128) return append_filled(out, width, '*');
    integer = uint128{mantissa} << exponent;
  } else {
    const int shift = -exponent;
    std::uint64_t fraction = mantissa;  // over 2^shift
    if (shift < 64) {
      integer = mantissa >> shift;
      fraction = mantissa & ((std::uint64_t{1} << shift) - 1);
    }
    // The scaled fraction is below 2^117, so from a shift of 119 on it stays
    // under half a unit of the last decimal and rounds down to all zeros.
    if (shift <= 118 && fraction != 0) {
      const uint128 scaled = uint128{fraction} * powers_of_ten[static_cast<std::size_t>(decimals)];
      fraction_digits = static_cast<std::uint64_t>(scaled >> shift);
      const uint128 rest = scaled & ((uint128{1} << shift) - 1);
      const uint128 half = uint128{1} << (shift - 1);
      const bool last_digit_odd = decimals > 0 ? (fraction_digits & 1) != 0 : (integer & 1) != 0;
      if (rest > half || (rest == half && last_digit_odd)) {
        if (++fraction_digits == powers_of_ten[static_cast<std::size_t>(decimals)]) {
          fraction_digits = 0;
          ++integer;
        }
      }
    }
  }

  const bool rounds_to_zero = integer == 0 && fraction_digits == 0;

  // Sign, 39 integer digits, point, 19 decimals.
  std::array<char, 64> buffer;
  char* const end = buffer.data() + buffer.size();
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + fraction_digits % 10);
    fraction_digits /= 10;
  }
  *--p = '.';
  p = write_integer(p, integer);
  if (negative && !rounds_to_zero) *--p = '-';

  const auto length = static_cast<int>(end - p);
  if (length > width) return append_filled(out, width, '*');
  append_filled(out, width - length, ' ');
  out.append(p, end);
}

}  // namespace zorvellix
