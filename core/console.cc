// Console lines: one blank, the items, CR LF. Each line is flushed as it is
// written, so the run counter shows progress as it happens.
#include <charconv>
#include <ostream>

#include "core.h"

namespace zorvellix {

void console::line(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 3);
  s += ' ';
  s += text;
  s += "\r\n";
  emit(s);
}

void console::line(std::string_view label, std::int32_t value) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t n = std::size_t(end - digits);
  std::string s;
  s.reserve(label.size() + 15);
  s += ' ';
  s += label;
  s.append(12 - n, ' ');
  s.append(digits, n);
  s += "\r\n";
  emit(s);
}

void console::emit(const std::string& text) {
  out_.write(text.data(), std::streamsize(text.size()));
  out_.flush();
  if (!out_) throw io_error(diagnostic::write_error, console_output_unit, "stdout");
}

}  // namespace zorvellix
