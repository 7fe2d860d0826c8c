// Helpers of the whole-flow and process tests: fresh temporary directories,
// rank tables made from a fixed seed and written in several layouts, in-process
// runs of a program, runs of the real executables with piped standard streams,
// and the expected console lines and report value lines.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core.h"

namespace zorvellix::testing {

// ------------------------------------------------------------------ files

// A fresh directory under the system's temporary directory, removed with all
// its content when the object goes.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The names in a directory (no paths), to check that nothing stray is left.
std::set<std::string> dir_entries(const std::filesystem::path& dir);

// The whole content of a file, or nullopt when it does not exist (or is no
// regular file).
std::optional<std::string> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view text);

// The lines of a text whose every line ends with CR LF; a line without its
// CR LF (or a stray LF) is reported as a test failure naming `what`.
std::vector<std::string> crlf_lines(std::string_view text, std::string_view what);

// Expects two texts to be equal; on a mismatch prints the first differing
// line with its neighbours on both sides (the whole texts when they are short).
void expect_same_text(std::string_view got, std::string_view want, std::string_view what);

// ------------------------------------------------------------- rank tables

inline constexpr float missing = -99.0f;

struct marker_row {
  std::array<float, 7> ranks;
  float class_value;
};

// How a table is written: the separator between values, the line end, how
// many markers share a line (0: all on one line), and whether a marker with
// seven missing ranks is written as the repeat form 7*-99.
struct table_style {
  std::string_view separator = " ";
  std::string_view line_end = "\n";
  int markers_per_line = 1;
  bool repeat_missing = false;
};

// Numbers are written with %.9g, so each reads back as the same float.
std::string table_text(const std::vector<marker_row>& rows, const table_style& style = {});
void write_table(const std::filesystem::path& dir, const std::vector<marker_row>& rows,
                 const table_style& style = {});

// A realistic table from a fixed seed: ranks with ties and halves, about one
// rank in eight missing, a few markers without any valid rank, classes 1..132
// with some classes left empty.
std::vector<marker_row> random_table(int markers, std::uint32_t seed);

// The report order of the markers (1-based marker numbers): classes 1..132
// ascending, inside a block the order of the descending row sort.
std::vector<int> report_marker_order(const std::vector<marker_row>& rows);

// ----------------------------------------------------------------- console

// " " + text + CR LF, and " " + label + value right-aligned in 12 + CR LF.
std::string console_line(std::string_view text);
std::string console_line(std::string_view label, long long value);

enum class program_kind { r, q, tovalmine, rweighted };

// The banner lines of a program, each a whole console line.
std::string banner(program_kind kind);

// The dialogue up to the line naming the report (and Tovalmine's blank line):
// what a run that fails on its input files shows.
std::string dialogue_console(program_kind kind, long long runs, long long limit = 0);

// Everything a normal run shows: banner, prompts and echoes, the line naming
// the report (and Tovalmine's blank line), and the per-run lines.
std::string normal_console(program_kind kind, long long runs, long long limit = 0);

// ------------------------------------------------------------------ report

// One value line (CR LF included), the finite digits from snprintf as an
// independent oracle, NaN and the infinities as their texts.
std::string value_line(double value, int width, int decimals);

// Splits a report of 4 + 4 x S lines into its four headings and sections.
struct report_sections {
  std::array<std::string, 4> heading;
  std::array<std::vector<std::string>, 4> values;
};
std::optional<report_sections> split_report(std::string_view text);

// A whole report: for each marker in report order its four values.
std::string report_text(const std::array<std::string_view, 4>& headings,
                        const std::vector<std::array<double, 4>>& markers, int metric_width,
                        int metric_decimals);

// ----------------------------------------------------------------- in-process

struct flow_result {
  std::string console;
  int error_number = 0;  // 0: the run ended normally
  std::string error_text;
  int clock_reads = 0;
};

// Runs `program` on `input` (the typed lines) in `dir` with `markers` markers
// and a fixed clock, catching the diagnostic; with `overlap` the shuffles are
// drawn on a second thread.
flow_result run_flow(const program_definition& program, const std::filesystem::path& dir,
                     std::string input, int markers, time_of_day clock = {0, 0, 0},
                     bool overlap = false);

// ------------------------------------------------------------------ processes

// True in a build under AddressSanitizer or ThreadSanitizer. Such a program
// reserves terabytes of address space at its start, so it cannot run under
// `process_options::address_space_limit`: tests that set one skip themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

struct process_result {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out, err;
  long max_rss_kb = 0;  // the child's peak resident memory, in KiB
};

struct process_options {
  std::filesystem::path cwd;
  std::string input{};
  bool as_nobody = false;  // setgid/setuid 65534 in the child
  bool stdout_to_dev_full = false;
  long file_size_limit = 0;  // > 0: no file may grow beyond it (a full disk)
  // Set in the child's environment on top of the inherited one (a name
  // already there takes the new value).
  std::vector<std::pair<std::string, std::string>> env{};
  // Not empty: the child runs with the hold library preloaded and waits for
  // a signal at the point named here (see hold_shim.cc), so that a test can
  // send one at exactly that point:
  //   "write:N"  (N >= 1) after the write that brings the bytes written to
  //              regular files (the standard streams not counted) to N or
  //              more, without time limit;
  //   "rename"   before the first rename, renameat or renameat2, at most
  //              60 s; the rename then goes ahead.
  // A handler of the program that ends the process ends it there. The wait
  // ends, and the call returns, when one of SIGINT, SIGQUIT, SIGHUP, SIGTERM
  // is pending because the program blocks it, or when a handler returned on
  // the waiting thread. Anything else ends the child with status 125. The
  // child's ASAN_OPTIONS get verify_asan_link_order=0: a sanitized program
  // otherwise refuses to start behind a preloaded library.
  std::string hold_at{};
  // Created by the child when the hold begins: wait for it with
  // child_process::wait_for_file. Best outside `cwd`, which the test may
  // list.
  std::filesystem::path hold_mark{};
  // Not empty: the child's standard input is this file (e.g. /dev/zero) and
  // `input` is not used.
  std::filesystem::path stdin_path{};
  // > 0: the child's address space is limited to this many bytes. Not under
  // a sanitizer (see `sanitized`).
  long address_space_limit = 0;
};

// The path of a real executable: $ZORVELLIX_BIN, else bin/ beside the test
// executable's directory.
std::filesystem::path executable(std::string_view name);

// The hold library: $ZORVELLIX_HOLD_SHIM, else zorvellix_hold_shim.so beside
// the test executable.
std::filesystem::path hold_shim();

// A helper program built with the tests, beside the test executable.
std::filesystem::path test_tool(std::string_view name);

// True when the tests run as root: permission tests then run the binary as
// user 65534.
bool running_as_root();

// True when a child process can switch to user and group 65534.
bool can_run_as_nobody();

// A real executable started with pipes on its three standard streams. `name`
// is that of a program in executable()'s directory, or a path when it holds a
// slash.
class child_process {
 public:
  child_process(std::string_view name, const process_options& options);
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;
  // Reads standard output until it holds `needle`; false on end of output or
  // timeout.
  bool read_until(std::string_view needle, std::chrono::seconds timeout);
  // Reads the outputs (so that a full pipe does not stop the child) until
  // `path` exists; false on timeout, or when both outputs end without it.
  bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds timeout);
  void send_signal(int signal_number);
  // Closes the reading end of standard output, as a console that goes away.
  void close_output();
  // Reads both outputs to their end and waits for the process.
  process_result finish();

 private:
  void pump(int timeout_ms);
  int pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  process_result result_;
};

process_result run_process(std::string_view name, const process_options& options);

}  // namespace zorvellix::testing
