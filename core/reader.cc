// The free-format number reader: lines of a text or of a stream, and read
// statements over them. Values are separated by blanks, tabs, line ends and
// commas; r*v repeats a value, r* and empty comma pairs are null values, a
// slash ends the statement. Each number is converted straight from its text.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <string>
#include <system_error>

#include "core.h"

namespace zorvellix {

bool text_lines::next_line(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  const std::string_view text(text_);
  const std::size_t end = text.find('\n', pos_);
  if (end == std::string_view::npos) {
    // A last line without a line feed still counts; its final CR, if any, is
    // an ordinary character because no line feed follows it.
    line = text.substr(pos_);
    pos_ = text.size();
    return true;
  }
  line = text.substr(pos_, end - pos_);
  pos_ = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool stream_lines::next_line(std::string_view& line) {
  if (!std::getline(in_, line_)) return false;
  // getline sets eof only when the line ended without a line feed; only a CR
  // directly before a line feed is dropped.
  if (!in_.eof() && !line_.empty() && line_.back() == '\r') line_.pop_back();
  line = line_;
  return true;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_token(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_exponent_letter(char c) {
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

// Where a valid number token keeps its parts.
struct number_shape {
  std::size_t exponent_at = std::string_view::npos;  // the exponent letter
  bool whole = true;                                 // neither a point nor an exponent
};

// Sign, digits with an optional point (one digit at least), then an optional
// exponent letter, sign and digits; nothing else may follow.
bool scan_number(std::string_view t, number_shape& shape) {
  std::size_t i = 0;
  if (i < t.size() && is_sign(t[i])) ++i;
  std::size_t digits = 0;
  for (; i < t.size() && is_digit(t[i]); ++i) ++digits;
  if (i < t.size() && t[i] == '.') {
    shape.whole = false;
    for (++i; i < t.size() && is_digit(t[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && is_exponent_letter(t[i])) {
    shape.whole = false;
    shape.exponent_at = i;
    ++i;
    if (i < t.size() && is_sign(t[i])) ++i;
    std::size_t exponent_digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == t.size();
}

// The decimal order of magnitude of a number token (0 for 1 to 9.99, -1 for
// 0.1 to 0.999, ...). A range error from the conversion is an overflow when
// this is 0 or more and an underflow otherwise. Zero digits never overflow.
long decimal_order(std::string_view t, const number_shape& shape) {
  const std::string_view mantissa = t.substr(0, shape.exponent_at);
  long digits_before_point = 0;
  long first_nonzero = -1;  // index among all mantissa digits
  long index = 0;
  bool seen_point = false;
  for (char c : mantissa) {
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) continue;
    if (first_nonzero < 0 && c != '0') first_nonzero = index;
    if (!seen_point) ++digits_before_point;
    ++index;
  }
  if (first_nonzero < 0) return -1;
  long order = digits_before_point - 1 - first_nonzero;
  if (shape.exponent_at != std::string_view::npos) {
    std::size_t i = shape.exponent_at + 1;
    const bool negative = t[i] == '-';
    if (is_sign(t[i])) ++i;
    // Clamped: any exponent this large is out of range either way.
    constexpr long limit = 1'000'000'000;
    long exponent = 0;
    for (; i < t.size(); ++i) exponent = std::min(limit, exponent * 10 + (t[i] - '0'));
    order += negative ? -exponent : exponent;
  }
  return order;
}

// Converts a valid number token to the nearest float or double. A magnitude
// beyond the type's range is a conversion error; one below its smallest
// subnormal becomes a zero of the token's sign.
template <typename Real>
read_status convert_real(std::string_view t, const number_shape& shape, std::string& scratch,
                         Real& value) {
  // from_chars takes no leading plus and knows only E as an exponent letter.
  number_shape s = shape;
  if (t.front() == '+') {
    t.remove_prefix(1);
    if (s.exponent_at != std::string_view::npos) --s.exponent_at;
  }
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (s.exponent_at != std::string_view::npos && t[s.exponent_at] != 'e' &&
      t[s.exponent_at] != 'E') {
    scratch.assign(t);
    scratch[s.exponent_at] = 'e';
    first = scratch.data();
    last = scratch.data() + scratch.size();
  }
  Real result{};
  const auto [ptr, ec] = std::from_chars(first, last, result, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (decimal_order(t, s) >= 0) return read_status::conversion_error;
    result = t.front() == '-' ? -Real(0) : Real(0);
  } else if (ec != std::errc() || ptr != last) {
    return read_status::syntax_error;
  }
  value = result;
  return read_status::ok;
}

read_status convert_float(std::string_view t, std::string& scratch, float& value) {
  number_shape shape;
  if (!scan_number(t, shape)) return read_status::syntax_error;
  return convert_real(t, shape, scratch, value);
}

read_status convert_int32(std::string_view t, std::string& scratch, std::int32_t& value) {
  number_shape shape;
  if (!scan_number(t, shape)) return read_status::syntax_error;
  if (shape.whole) {
    if (t.front() == '+') t.remove_prefix(1);
    std::int32_t result = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), result);
    if (ec == std::errc::result_out_of_range) return read_status::conversion_error;
    if (ec != std::errc() || ptr != t.data() + t.size()) return read_status::syntax_error;
    value = result;
    return read_status::ok;
  }
  double real = 0.0;
  const read_status status = convert_real(t, shape, scratch, real);
  if (status != read_status::ok) return status;
  // The range test is on the truncated value: -2147483648.9 still fits.
  const double whole = std::trunc(real);
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return read_status::conversion_error;
  value = static_cast<std::int32_t>(whole);
  return read_status::ok;
}

// The repeat count before an asterisk: digits only, at least 1. Counts
// beyond any list length are clamped, since surplus copies go unused.
bool parse_repeat(std::string_view digits, std::size_t& count) {
  if (digits.empty()) return false;
  constexpr std::size_t limit = std::size_t(1) << 40;
  std::size_t r = 0;
  for (char c : digits) {
    if (!is_digit(c)) return false;
    r = std::min(limit, r * 10 + static_cast<std::size_t>(c - '0'));
  }
  count = r;
  return r > 0;
}

// One read statement over `targets`, each token converted by `convert`.
template <typename T, typename Convert>
read_status read_statement(line_source& in, std::span<T> targets, Convert convert) {
  std::string_view line;
  if (!in.next_line(line)) return read_status::end_of_file;
  std::size_t pos = 0;
  std::size_t next = 0;
  // At the start and after a comma, another comma encloses a null value; after
  // a value, the first comma is only its separator.
  bool after_comma = true;
  std::string scratch;  // only for tokens with a D or Q exponent
  while (next < targets.size()) {
    for (;;) {
      while (pos < line.size() && is_blank(line[pos])) ++pos;
      if (pos < line.size()) break;
      if (!in.next_line(line)) return read_status::end_of_file;
      pos = 0;
    }
    const char c = line[pos];
    if (c == '/') return read_status::ok;
    if (c == ',') {
      ++pos;
      if (after_comma) ++next;
      after_comma = true;
      continue;
    }
    std::size_t end = pos;
    while (end < line.size() && !ends_token(line[end])) ++end;
    std::string_view token = line.substr(pos, end - pos);
    pos = end;
    after_comma = false;

    const std::size_t remaining = targets.size() - next;
    std::size_t count = 1;
    const std::size_t star = token.find('*');
    if (star != std::string_view::npos) {
      if (!parse_repeat(token.substr(0, star), count)) return read_status::syntax_error;
      token.remove_prefix(star + 1);
      if (token.empty()) {
        next += std::min(count, remaining);
        continue;
      }
    }
    T value{};
    const read_status status = convert(token, scratch, value);
    if (status != read_status::ok) return status;
    const std::size_t copies = std::min(count, remaining);
    std::fill_n(targets.begin() + static_cast<std::ptrdiff_t>(next), copies, value);
    next += copies;
  }
  return read_status::ok;
}

}  // namespace

read_status read_reals(line_source& in, std::span<float> targets) {
  return read_statement(in, targets, convert_float);
}

read_status read_integer(line_source& in, std::int32_t& target) {
  return read_statement(in, std::span<std::int32_t>(&target, 1), convert_int32);
}

}  // namespace zorvellix
