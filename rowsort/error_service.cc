// The error stack, the insertion values and the printing of terminal error
// reports with their line breaking and traceback. Global state: the row sort
// runs on one thread.
#include "error_service.h"

#include <array>
#include <cstddef>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "row_sort.h"

namespace zorvellix {
namespace {

struct error_level {
  std::array<char, 6> name{};
  int type = 0;
  int code = 0;
};

// Level 0 is the calling program. The row sort opens at most four levels above
// it (SROWR, S2OWR, P2RMA, PERMU); a fixed stack of 32 leaves room to spare and
// keeps the service free of allocation.
constexpr std::size_t max_levels = 32;

// Reports go to the console, whose lines all end with CR LF.
constexpr std::string_view line_end = "\r\n";

struct error_state {
  std::array<error_level, max_levels> levels{};
  std::size_t depth = 0;  // index of the innermost level; 0 = calling program
  std::array<std::int32_t, 3> insertion{};
  std::ostream* out = nullptr;
};

error_state& state() {
  static error_state s;
  return s;
}

std::string_view level_name(const error_level& level, std::size_t index) {
  if (index == 0) return "USER";
  std::string_view name(level.name.data(), level.name.size());
  const auto end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

std::string_view type_word(int type) {
  switch (type) {
    case 1:
      return "NOTE";
    case 2:
      return "ALERT";
    case 3:
      return "WARNING";
    case 4:
      return "FATAL";
    case 5:
      return "TERMINAL";
    default:
      return "UNKNOWN";
  }
}

std::string insert_values(std::string_view text, const std::array<std::int32_t, 3>& values) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 3) == "%(I" && i + 4 < text.size() && text[i + 4] == ')' &&
        text[i + 3] >= '1' && text[i + 3] <= '3') {
      result += std::to_string(values[static_cast<std::size_t>(text[i + 3] - '1')]);
      i += 5;
    } else {
      result += text[i++];
    }
  }
  return result;
}

// Breaks the text at the last blank that keeps the line within its limit (the
// header never breaks); trailing blanks of a line and leading blanks of the
// next are dropped. A stretch without a blank is cut at the limit.
void print_broken(std::ostream& out, std::string_view header, std::string_view text) {
  const std::string first_line_text = std::string(header) + std::string(text);
  std::string_view rest = first_line_text;
  std::size_t no_break_before = header.size();
  constexpr std::size_t first_limit = 75;
  constexpr std::size_t continuation_limit = 64;
  constexpr std::string_view continuation = " ***          ";
  bool first = true;
  while (!rest.empty()) {
    const std::size_t limit = first ? first_limit : continuation_limit;
    std::string_view line = rest;
    if (rest.size() > limit) {
      const std::size_t blank = rest.rfind(' ', limit);
      std::size_t end = limit;
      if (blank != std::string_view::npos && blank >= no_break_before) {
        const std::size_t kept = rest.find_last_not_of(' ', blank);
        if (kept != std::string_view::npos && kept >= no_break_before) end = kept + 1;
      }
      line = rest.substr(0, end);
    }
    rest.remove_prefix(line.size());
    const auto next = rest.find_first_not_of(' ');
    rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
    if (!first) out << continuation;
    out << line << line_end;
    first = false;
    no_break_before = 0;
  }
}

void print_traceback(std::ostream& out, const error_state& s) {
  constexpr int name_width = 30;
  constexpr int number_width = 12;
  out << "    Here is a traceback of subprogram calls in reverse order:" << line_end;
  out << "    " << std::left << std::setw(name_width) << "Routine name" << std::right
      << std::setw(number_width) << "Error type" << std::setw(number_width) << "Error code"
      << line_end;
  out << "    " << std::left << std::setw(name_width) << "------------" << std::right
      << std::setw(number_width) << "----------" << std::setw(number_width) << "----------"
      << line_end;
  for (std::size_t i = s.depth + 1; i-- > 0;) {
    const error_level& level = s.levels[i];
    out << "    " << std::left << std::setw(name_width) << level_name(level, i) << std::right
        << std::setw(number_width) << level.type << std::setw(number_width) << level.code
        << line_end;
  }
}

}  // namespace

void E1PSH(std::string_view name) {
  error_state& s = state();
  if (s.depth + 1 >= max_levels) throw std::length_error("error stack too deep");
  error_level& level = s.levels[++s.depth];
  level = error_level{};
  level.name.fill(' ');
  for (std::size_t i = 0; i < name.size() && i < level.name.size(); ++i) level.name[i] = name[i];
}

void E1POP(std::string_view) {
  error_state& s = state();
  if (s.depth == 0) return;
  const bool terminal = s.levels[s.depth].type == error_type_terminal;
  --s.depth;
  if (terminal) {
    s.depth = 0;
    s.levels[0] = error_level{};
    s.insertion = {};
    throw terminal_error();
  }
}

void set_insertion_value(int field, std::int32_t value) {
  if (field >= 1 && field <= 3) state().insertion[static_cast<std::size_t>(field - 1)] = value;
}

void E1MES(int type, int code, std::string_view text) {
  error_state& s = state();
  error_level& level = s.levels[s.depth];
  level.type = type;
  level.code = code;
  const std::string message = insert_values(text, s.insertion);
  s.insertion = {};
  if (type != error_type_terminal) return;
  std::ostream& out = error_output();
  const std::string header = " *** " + std::string(type_word(type)) + " ERROR " +
                             std::to_string(code) + " from " +
                             std::string(level_name(level, s.depth)) + ".  ";
  print_broken(out, header, message);
  if (s.depth >= 2) print_traceback(out, s);
  out.flush();
}

int N1RCD(int level) {
  const error_state& s = state();
  const auto steps = static_cast<std::size_t>(level < 0 ? 0 : level);
  return steps > s.depth ? 0 : s.levels[s.depth - steps].code;
}

int N1RTY(int level) {
  const error_state& s = state();
  const auto steps = static_cast<std::size_t>(level < 0 ? 0 : level);
  return steps > s.depth ? 0 : s.levels[s.depth - steps].type;
}

int error_stack_depth() { return static_cast<int>(state().depth); }

void set_error_output(std::ostream& out) { state().out = &out; }

std::ostream& error_output() {
  error_state& s = state();
  return s.out != nullptr ? *s.out : std::cout;
}

}  // namespace zorvellix
