// Console lines: one blank, the items, CR LF. Each line is flushed as it is
// written, so the run counter shows progress as it happens; nothing is
// allocated, since the run loop writes its progress lines here.
#include <charconv>
#include <cstring>
#include <ostream>

#include "core.h"

namespace zorvellix {

void console::line(std::string_view text) {
  out_.put(' ');
  out_.write(text.data(), std::streamsize(text.size()));
  end_line();
}

void console::line(std::string_view label, std::int32_t value) {
  // A 32-bit value needs at most 11 characters, so a blank always leads.
  char field[12];
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t n = std::size_t(end - digits);
  std::memset(field, ' ', sizeof field - n);
  std::memcpy(field + sizeof field - n, digits, n);
  out_.put(' ');
  out_.write(label.data(), std::streamsize(label.size()));
  out_.write(field, sizeof field);
  end_line();
}

void console::end_line() {
  out_.write("\r\n", 2);
  out_.flush();
  if (!out_) throw io_error(diagnostic::write_error, console_output_unit, "stdout");
}

}  // namespace zorvellix
