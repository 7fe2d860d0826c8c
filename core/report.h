// The report file of a run (internal to the core): its opening, before the
// simulation, and its one-pass writing after the P-values.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core.h"

namespace zorvellix {

class report_file {
 public:
  // Opens or creates the file for writing without changing it: a denied
  // access is diagnostic 9, any other refusal 30, naming unit 3.
  explicit report_file(const std::filesystem::path& path);
  ~report_file();
  report_file(const report_file&) = delete;
  report_file& operator=(const report_file&) = delete;

  // Writes the first line at the start, cuts the file behind it, appends the
  // rest and closes the file; a failed write or close is diagnostic 38.
  void write(std::string_view first_line, std::string_view rest);

 private:
  void write_at(std::string_view bytes, off_t offset);
  std::string path_;
  int fd_ = -1;
};

// The four sections, in the program's order, each heading then one value line
// per marker of the blocks of classes 1..132.
void write_report(report_file& report, const program_definition& program, const flow_state& s);

}  // namespace zorvellix
