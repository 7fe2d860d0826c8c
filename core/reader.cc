// The free-format number reader: read statements over a text taken one
// character at a time. Values are separated by blanks, tabs, line ends and
// commas; r*v repeats a value, r* and empty comma pairs are null values, a
// slash ends the statement. A token is checked as it is read and keeps only
// what its value needs, so neither a long line nor a long token is ever held
// whole.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <string>
#include <system_error>

#include "core.h"

namespace zorvellix {

void text_source::skip_rest_of_line() {
  if (last_ == '\n') return;
  for (;;) {
    if (pos_ == end_ && !fill()) return;
    const void* line_feed = std::memchr(pos_, '\n', std::size_t(end_ - pos_));
    if (line_feed != nullptr) {
      pos_ = static_cast<const char*>(line_feed) + 1;
      last_ = '\n';
      return;
    }
    pos_ = end_;
  }
}

bool string_text::fill() {
  if (filled_) return false;
  filled_ = true;
  pos_ = text_.data();
  end_ = text_.data() + text_.size();
  return pos_ != end_;
}

bool stream_text::fill() {
  using traits = std::istream::traits_type;
  std::streambuf* in = in_.rdbuf();
  std::size_t n = 0;
  while (n < buffer_.size()) {
    const traits::int_type c = in->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) break;
    buffer_[n++] = traits::to_char_type(c);
    if (traits::to_char_type(c) == '\n') break;
  }
  pos_ = buffer_.data();
  end_ = buffer_.data() + n;
  return n > 0;
}

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }

bool is_exponent_letter(int c) {
  switch (c) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'Q':
    case 'q':
      return true;
    default:
      return false;
  }
}

// The characters that end a token without belonging to it (a carriage return
// ends one only right before a line feed).
bool ends_token(int c) {
  return c == text_source::end_of_text || c == ' ' || c == '\t' || c == '\n' || c == ',' ||
         c == '/';
}

// Whatever a number has beyond its first 800 significant digits can change
// its nearest float or double only by being zero or not: a value that lies
// exactly between two doubles has at most 767 significant digits.
constexpr std::size_t kept_digits = 800;

// Counts and exponents stop growing here: any number this long or this far
// from 1 is out of range (or zero) whatever its digits.
constexpr std::int64_t count_limit = 1'000'000'000'000'000;

// One token, fed a character at a time: an optional repeat count and
// asterisk, then a number (optional sign, digits with an optional point, an
// optional exponent of E, D or Q, a sign and digits). Of the number it keeps
// the sign, up to kept_digits significant digits, whether any later digit is
// nonzero, and the decimal exponent.
class token_reader {
 public:
  // Takes the next character; false once the token can no longer be a number
  // or a repeat count.
  bool take(int c) {
    if (c == '*') return take_asterisk();
    repeat_digits_only_ = repeat_digits_only_ && is_digit(c) && !repeated_;
    if (repeat_digits_only_)
      repeat_count_ =
          std::min<std::size_t>(std::size_t(1) << 40, repeat_count_ * 10 + std::size_t(c - '0'));
    ++taken_;
    switch (part_) {
      case part::start:
        if (is_sign(c)) {
          negative_ = c == '-';
          part_ = part::integer;
          return true;
        }
        part_ = part::integer;
        return take_mantissa(c);
      case part::integer:
      case part::fraction:
        return take_mantissa(c);
      case part::exponent_letter:
        if (is_sign(c)) {
          exponent_negative_ = c == '-';
          part_ = part::exponent_sign;
          return true;
        }
        return take_exponent_digit(c);
      case part::exponent_sign:
      case part::exponent:
        return take_exponent_digit(c);
    }
    return false;
  }

  // True when an asterisk has been read: `repeat_count` copies follow.
  bool repeated() const { return repeated_; }
  std::size_t repeat_count() const { return repeat_count_; }
  // Nothing after the asterisk: the repeat count gives null values.
  bool nothing_after_asterisk() const { return repeated_ && taken_ == 0; }
  // The token ended here: is what it holds a whole number?
  bool complete() const {
    return mantissa_digits_ > 0 &&
           (part_ == part::integer || part_ == part::fraction || part_ == part::exponent);
  }

  template <typename Real>
  read_status to_real(Real& value) const;
  read_status to_int32(std::int32_t& value) const;

 private:
  enum class part { start, integer, fraction, exponent_letter, exponent_sign, exponent };

  // What came before the asterisk was the repeat count: the number starts anew.
  bool take_asterisk() {
    if (repeated_ || !repeat_digits_only_ || taken_ == 0 || repeat_count_ == 0) return false;
    repeated_ = true;
    taken_ = 0;
    part_ = part::start;
    negative_ = false;
    mantissa_digits_ = 0;
    integer_digits_ = 0;
    kept_ = 0;
    sticky_ = false;
    return true;
  }

  bool take_mantissa(int c) {
    if (is_digit(c)) {
      ++mantissa_digits_;
      const bool integer = part_ == part::integer;
      if (kept_ == 0 && c == '0') {
        if (!integer) fraction_zeros_ = std::min(count_limit, fraction_zeros_ + 1);
        return true;
      }
      if (integer) integer_digits_ = std::min(count_limit, integer_digits_ + 1);
      if (kept_ < kept_digits) {
        digits_[kept_++] = char(c);
      } else if (c != '0') {
        sticky_ = true;
      }
      return true;
    }
    if (c == '.' && part_ == part::integer) {
      whole_ = false;
      part_ = part::fraction;
      return true;
    }
    if (is_exponent_letter(c) && mantissa_digits_ > 0) {
      whole_ = false;
      part_ = part::exponent_letter;
      return true;
    }
    return false;
  }

  bool take_exponent_digit(int c) {
    if (!is_digit(c)) return false;
    exponent_ = std::min(count_limit, exponent_ * 10 + (c - '0'));
    part_ = part::exponent;
    return true;
  }

  // The value is 0.d1d2d3... x 10^decimal_exponent().
  std::int64_t decimal_exponent() const {
    const std::int64_t point = integer_digits_ > 0 ? integer_digits_ : -fraction_zeros_;
    return point + (exponent_negative_ ? -exponent_ : exponent_);
  }

  bool repeat_digits_only_ = true;
  bool repeated_ = false;
  std::size_t repeat_count_ = 0;
  std::size_t taken_ = 0;  // characters since the start or the asterisk

  part part_ = part::start;
  bool negative_ = false;
  bool whole_ = true;  // neither a point nor an exponent
  std::int64_t mantissa_digits_ = 0;
  std::int64_t integer_digits_ = 0;  // significant digits before the point
  std::int64_t fraction_zeros_ = 0;  // zeros after the point before the first significant digit
  std::array<char, kept_digits> digits_;  // only the first kept_ are set
  std::size_t kept_ = 0;
  bool sticky_ = false;  // a nonzero digit beyond the kept ones
  bool exponent_negative_ = false;
  std::int64_t exponent_ = 0;
};

// The nearest Real to the number. A magnitude beyond the type's range is a
// conversion error; one below its smallest subnormal becomes a zero of the
// number's sign.
template <typename Real>
read_status token_reader::to_real(Real& value) const {
  const Real zero = negative_ ? -Real(0) : Real(0);
  if (kept_ == 0) {
    value = zero;
    return read_status::ok;
  }
  // The number lies in [10^(e-1), 10^e): far beyond any double either way.
  const std::int64_t e = decimal_exponent();
  if (e > 1000) return read_status::conversion_error;
  if (e < -1000) {
    value = zero;
    return read_status::ok;
  }
  // "-0.", the digits, one more nonzero digit standing for the dropped ones,
  // "e", the exponent.
  std::array<char, kept_digits + 32> text;
  char* out = text.data();
  if (negative_) *out++ = '-';
  *out++ = '0';
  *out++ = '.';
  out = std::copy_n(digits_.data(), kept_, out);
  if (sticky_) *out++ = '1';
  *out++ = 'e';
  out = std::to_chars(out, text.data() + text.size(), e).ptr;
  Real result{};
  const auto [ptr, ec] = std::from_chars(text.data(), out, result, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (e - 1 >= 0) return read_status::conversion_error;
    value = zero;
    return read_status::ok;
  }
  if (ec != std::errc() || ptr != out) return read_status::syntax_error;
  value = result;
  return read_status::ok;
}

read_status token_reader::to_int32(std::int32_t& value) const {
  if (whole_) {
    if (kept_ == 0) {
      value = 0;
      return read_status::ok;
    }
    if (kept_ > 10) return read_status::conversion_error;
    std::array<char, 12> text;
    char* out = text.data();
    if (negative_) *out++ = '-';
    out = std::copy_n(digits_.data(), kept_, out);
    std::int32_t result = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), out, result);
    if (ec == std::errc::result_out_of_range) return read_status::conversion_error;
    if (ec != std::errc() || ptr != out) return read_status::syntax_error;
    value = result;
    return read_status::ok;
  }
  double real = 0.0;
  const read_status status = to_real(real);
  if (status != read_status::ok) return status;
  // The range test is on the truncated value: -2147483648.9 still fits.
  const double whole = std::trunc(real);
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return read_status::conversion_error;
  value = static_cast<std::int32_t>(whole);
  return read_status::ok;
}

// One read statement over `targets`, each number turned into a value by
// `convert`.
template <typename T, typename Convert>
read_status read_statement(text_source& in, std::span<T> targets, Convert convert) {
  in.skip_rest_of_line();
  if (in.peek() == text_source::end_of_text) return read_status::end_of_file;
  std::size_t next = 0;
  // At the start and after a comma, another comma encloses a null value; after
  // a value, the first comma is only its separator.
  bool after_comma = true;
  while (next < targets.size()) {
    const int c = in.get();
    switch (c) {
      case text_source::end_of_text:
        return read_status::end_of_file;
      case ' ':
      case '\t':
      case '\n':
        continue;
      case '\r':
        if (in.peek() == '\n') continue;
        break;
      case '/':
        return read_status::ok;
      case ',':
        if (after_comma) ++next;
        after_comma = true;
        continue;
      default:
        break;
    }
    after_comma = false;

    token_reader token;
    for (int t = c;;) {
      if (!token.take(t)) return read_status::syntax_error;
      t = in.peek();
      if (ends_token(t)) break;
      in.get();
      if (t == '\r' && in.peek() == '\n') break;
    }
    const std::size_t remaining = targets.size() - next;
    const std::size_t copies = std::min(token.repeated() ? token.repeat_count() : 1, remaining);
    if (token.nothing_after_asterisk()) {
      next += copies;
      continue;
    }
    if (!token.complete()) return read_status::syntax_error;
    T value{};
    const read_status status = convert(token, value);
    if (status != read_status::ok) return status;
    std::fill_n(targets.begin() + static_cast<std::ptrdiff_t>(next), copies, value);
    next += copies;
  }
  return read_status::ok;
}

}  // namespace

read_status read_reals(text_source& in, std::span<float> targets) {
  return read_statement(
      in, targets, [](const token_reader& token, float& value) { return token.to_real(value); });
}

read_status read_integer(text_source& in, std::int32_t& target) {
  return read_statement(
      in, std::span<std::int32_t>(&target, 1),
      [](const token_reader& token, std::int32_t& value) { return token.to_int32(value); });
}

}  // namespace zorvellix
