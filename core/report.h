// The report file of a run (internal to the core): the checks before the
// simulation, and the writing of the whole report after the P-values.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core.h"

namespace zorvellix {

class report_file {
 public:
  // Checks, before the runs, that the report can be written, and changes
  // nothing: an existing report that may not be written is diagnostic 9, one
  // that is no regular file (a folder, a FIFO, a device) or another refusal
  // 30, naming unit 3. Where there is no report yet, a file must be possible
  // in its folder (9 or 30 otherwise). A symbolic link is followed to the
  // file it names.
  explicit report_file(const std::filesystem::path& path);
  // Removes a temporary file that was not renamed.
  ~report_file();
  report_file(const report_file&) = delete;
  report_file& operator=(const report_file&) = delete;

  // Writes the whole report into a temporary file beside the old one, flushes
  // it to disk and renames it over the old one, which keeps its content until
  // then; the new file takes the old one's permission bits. Where a file may
  // not be made or renamed in the folder, the old report is rewritten in
  // place. A failed write (a full disk) is diagnostic 38, and the temporary
  // file is removed. From the rename (in place: from the first byte) on, the
  // ending signals stay held on this thread: the run has succeeded.
  void write(std::string_view text);

 private:
  void check(const std::filesystem::path& path);
  void close_all() noexcept;
  int create_temporary();
  void remove_temporary() noexcept;
  [[noreturn]] void fail_temporary();
  void write_in_place(std::string_view text);

  std::string path_;          // the full path that diagnostics name
  int existing_fd_ = -1;      // the report as it stands, open for writing
  mode_t existing_mode_ = 0;  // its permission bits
  int folder_fd_ = -1;        // the folder of the file the path leads to
  std::string name_;          // that file's name in its folder
  bool in_place_ = false;
  int temporary_fd_ = -1;
  std::string temporary_name_;  // empty when there is no temporary file
};

// The four sections, in the program's order, each heading then one value line
// per marker of the blocks of classes 1..132.
void write_report(report_file& report, const program_definition& program, const flow_state& s);

}  // namespace zorvellix
