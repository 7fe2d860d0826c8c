// Helpers shared by the row sort's unit tests: capture of the error service's
// reports, a small column-major matrix, exact bit views of floats, and a split
// of a captured report into its CR LF lines.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "error_service.h"
#include "row_sort.h"

namespace zorvellix::testing {

// Sends the error service's reports into a string for the lifetime of the object.
class captured_reports {
 public:
  captured_reports() { set_error_output(out_); }
  ~captured_reports() { set_error_output(std::cout); }
  captured_reports(const captured_reports&) = delete;
  captured_reports& operator=(const captured_reports&) = delete;
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
inline float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

inline std::string hex(float x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a (0x%08x)", static_cast<double>(x),
                static_cast<unsigned>(bits(x)));
  return buffer;
}

// Column-major matrix with a leading dimension; (i, j) from 1.
struct matrix {
  matrix(std::int32_t rows_, std::int32_t cols_, std::int32_t ld_)
      : rows(rows_),
        cols(cols_),
        ld(ld_),
        cells(static_cast<std::size_t>(ld_) * static_cast<std::size_t>(cols_), -1.5f) {}
  float& operator()(std::int32_t i, std::int32_t j) {
    return cells[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) +
                 static_cast<std::size_t>(i - 1)];
  }
  float* data() { return cells.data(); }
  std::vector<std::uint32_t> row_bits(std::int32_t i) {
    std::vector<std::uint32_t> row;
    for (std::int32_t j = 1; j <= cols; ++j) row.push_back(bits((*this)(i, j)));
    return row;
  }

  std::int32_t rows;
  std::int32_t cols;
  std::int32_t ld;
  std::vector<float> cells;
};

// The lines of a report, each without its CR LF; a line that does not end
// with CR LF (a bare LF, a stray CR, a missing last line end) fails the test.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const bool cr_lf = !line.empty() && line.back() == '\r' && !in.eof();
    if (cr_lf) line.pop_back();
    EXPECT_TRUE(cr_lf && line.find('\r') == std::string::npos)
        << "not a CR LF line: \"" << line << '"';
    lines.push_back(line);
  }
  return lines;
}

inline std::string collapse_blanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// The reports in a captured output, each one's header and continuation lines
// joined and its runs of blanks collapsed; traceback lines are left out.
inline std::vector<std::string> report_texts(const std::string& output) {
  const std::string continuation = " ***          ";
  std::vector<std::string> reports;
  for (const std::string& line : lines_of(output)) {
    if (line.rfind(" *** TERMINAL ERROR ", 0) == 0) {
      reports.push_back(collapse_blanks(line));
    } else if (line.rfind(continuation, 0) == 0 && !reports.empty()) {
      reports.back() = collapse_blanks(reports.back() + " " + line.substr(continuation.size()));
    }
  }
  return reports;
}

// Runs a call that must end with a terminal error; returns its reports.
template <class Call>
std::vector<std::string> terminal_reports(Call&& call) {
  captured_reports captured;
  bool ended = false;
  try {
    call();
  } catch (const terminal_error& e) {
    ended = true;
    EXPECT_EQ(e.exit_status(), 1);
  }
  EXPECT_TRUE(ended) << "no terminal error; output:\n" << captured.text();
  EXPECT_EQ(error_stack_depth(), 0);
  return report_texts(captured.text());
}

// The collapsed form of one expected report.
inline std::string report(int code, const std::string& routine, const std::string& text) {
  return collapse_blanks(" *** TERMINAL ERROR " + std::to_string(code) + " from " + routine +
                         ".  " + text);
}

}  // namespace zorvellix::testing
