// The helpers of the whole-flow and process tests: temporary directories,
// tables, expected lines, in-process runs and child processes.
#include "flow_helpers.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "row_sort.h"

namespace zorvellix::testing {

// ------------------------------------------------------------------ files

temp_dir::temp_dir() {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of a
  // std::string rather than a literal.
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvellix-flow-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // A failure is recorded but construction goes on, leaving path_ as the unfilled pattern.
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing; a directory that cannot be removed
// is left behind in silence.
temp_dir::~temp_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A std::set returns the names sorted, because the order of directory_iterator is unspecified.
std::set<std::string> dir_entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Missing paths and anything other than a regular file, such as a directory, give nullopt; binary
// mode keeps CR LF line ends byte for byte.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates an existing file; a failed write is recorded as a test failure instead of being
// thrown.
void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// Every line must end in CR LF: "a\r\nb" gives "a" and "b" plus a failure for the unterminated
// last line, and an empty text gives no lines and no failure.
std::vector<std::string> crlf_lines(std::string_view text, std::string_view what) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << what << ": last line has no CR LF: \"" << text.substr(pos) << "\"";
      lines.emplace_back(text.substr(pos));
      break;
    }
    const std::string_view line = text.substr(pos, end - pos);
    // A bare CR or LF inside a line would otherwise pass unseen, since the split happens only at
    // the pair.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      ADD_FAILURE() << what << ": line " << lines.size() + 1 << " holds a lone CR or LF";
    }
    lines.emplace_back(line);
    pos = end + 2;
  }
  return lines;
}

namespace {

// Lines keep their terminators, so texts that differ only in line ends still compare unequal line
// by line; "a\nb" gives "a\n" and "b", the last piece running to the end of the text.
std::vector<std::string_view> raw_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size() - 1;
    lines.push_back(text.substr(pos, end - pos + 1));
    pos = end + 1;
  }
  return lines;
}

// Writes CR and LF as \r and \n so that line ends show in a failure message.
std::string visible(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

// Finds the first line that differs and prints both texts around it, each line numbered from 1 and
// the differing one marked with "> ".
void expect_same_text(std::string_view got, std::string_view want, std::string_view what) {
  if (got == want) return;
  const auto g = raw_lines(got);
  const auto w = raw_lines(want);
  std::size_t first = 0;
  while (first < g.size() && first < w.size() && g[first] == w[first]) ++first;
  std::ostringstream msg;
  msg << what << " differs at line " << first + 1 << " (got " << g.size() << " lines, "
      << got.size() << " bytes; want " << w.size() << " lines, " << want.size() << " bytes)\n";
  const bool short_texts = g.size() <= 60 && w.size() <= 60;
  const std::size_t from = short_texts ? 0 : (first >= 3 ? first - 3 : 0);
  const std::size_t to = short_texts ? std::max(g.size(), w.size()) : first + 4;
  msg << "--- got:\n";
  for (std::size_t i = from; i < to && i < g.size(); ++i)
    msg << (i == first ? "> " : "  ") << i + 1 << ": [" << visible(g[i]) << "]\n";
  msg << "--- want:\n";
  for (std::size_t i = from; i < to && i < w.size(); ++i)
    msg << (i == first ? "> " : "  ") << i + 1 << ": [" << visible(w[i]) << "]\n";
  ADD_FAILURE() << msg.str();
}

// ------------------------------------------------------------- rank tables

namespace {

// %.9g gives nine significant digits, enough for every float to read back as the same value.
void append_number(std::string& out, float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  out += text;
}

}  // namespace

// Writes each marker as its ranks and then its class value, all joined by the style's separator;
// markers_per_line markers share a line, 0 puts every marker on one line, and the last marker
// always ends a line.
std::string table_text(const std::vector<marker_row>& rows, const table_style& style) {
  std::string out;
  for (std::size_t m = 0; m < rows.size(); ++m) {
    const marker_row& row = rows[m];
    const bool all_missing =
        std::all_of(row.ranks.begin(), row.ranks.end(), [](float r) { return r == missing; });
    // With repeat_missing, a row whose ranks are all missing is written as the literal text
    // "7*-99" in place of its ranks.
    if (style.repeat_missing && all_missing) {
      out += "7*-99";
    } else {
      for (std::size_t j = 0; j < row.ranks.size(); ++j) {
        if (j > 0) out += style.separator;
        append_number(out, row.ranks[j]);
      }
    }
    out += style.separator;
    append_number(out, row.class_value);
    // With markers_per_line 2 and three markers, marker 1 ends in a separator, and markers 2 and 3
    // end in line_end.
    const bool line_full =
        style.markers_per_line > 0 && (m + 1) % std::size_t(style.markers_per_line) == 0;
    if (line_full || m + 1 == rows.size())
      out += style.line_end;
    else
      out += style.separator;
  }
  return out;
}

void write_table(const std::filesystem::path& dir, const std::vector<marker_row>& rows,
                 const table_style& style) {
  write_file(dir / "ranks_classed.txt", table_text(rows, style));
}

// Every marker with index 500 modulo 997 has no valid rank at all, so a table of 600 markers has
// exactly one such marker.
std::vector<marker_row> random_table(int markers, std::uint32_t seed) {
  std::mt19937 engine(seed);  // its sequence is fixed by the standard
  std::vector<marker_row> rows(static_cast<std::size_t>(markers));
  for (int i = 0; i < markers; ++i) {
    marker_row& row = rows[std::size_t(i)];
    const bool no_valid = i % 997 == 500;
    for (float& rank : row.ranks) {
      const auto r = std::uint32_t(engine());
      // About one rank in eight is missing; the others fall in 1..markers, and about one in five
      // of those gets a half added.
      if (no_valid || r % 8 == 0) {
        rank = missing;
      } else {
        rank = float((r >> 3) % std::uint32_t(markers) + 1);
        if ((r >> 20) % 5 == 0) rank += 0.5f;  // tied ranks averaged
      }
    }
    // Classes are drawn from 1..132; 3, 64 and 131 move up to 4, 65 and 132, so no row ever has
    // these three classes.
    auto c = std::uint32_t(engine() % 132 + 1);
    if (c == 3 || c == 64 || c == 131) c += 1;  // three classes stay empty
    row.class_value = float(c);
    if (engine() % 10 == 0) row.class_value += 0.75f;  // still class c
  }
  return rows;
}

// Predicts the report's marker order: SROWR sorts the rows on column 8, holding the class, with
// column 9 carrying each row's 1-based number, and the numbers are then gathered class by class
// from 1 to 132.
std::vector<int> report_marker_order(const std::vector<marker_row>& rows) {
  const std::int32_t n = std::int32_t(rows.size());
  rank_matrix m(n, 9);
  for (int i = 1; i <= n; ++i) {
    m(i, 8) = rows[std::size_t(i - 1)].class_value;
    m(i, 9) = float(i);
  }
  const std::int32_t ncol = 9, icomp = 0, iordr = 1, iret = 0, nkey = 1;
  const std::int32_t keys[1] = {8};
  std::vector<std::int32_t> perm(static_cast<std::size_t>(n));
  std::vector<std::int32_t> groups(static_cast<std::size_t>(n));
  std::int32_t group_count = 0, missing_rows = 0;
  SROWR(n, ncol, m.cells.data(), n, icomp, iordr, iret, nkey, keys, perm.data(), group_count,
        groups.data(), missing_rows);
  std::vector<int> order;
  for (int c = 1; c <= 132; ++c)
    for (int r = 1; r <= n; ++r)
      if (int(m(r, 8)) == c) order.push_back(int(m(r, 9)));
  return order;
}

// ----------------------------------------------------------------- console

std::string console_line(std::string_view text) {
  // Each console line starts with a space and ends in CR LF.
  std::string s = " ";
  s += text;
  s += "\r\n";
  return s;
}

// %12lld right-aligns the value in 12 columns: "runs=" with 4 gives " runs=" followed by eleven
// spaces, the 4 and CR LF.
std::string console_line(std::string_view label, long long value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%12lld", value);
  std::string s = " ";
  s += label;
  s += digits;
  s += "\r\n";
  return s;
}

// The banner lines shared by all programs, then the description of the given kind (R weighted uses
// R's line), then the shared closing lines.
std::string banner(program_kind kind) {
  std::string s;
  for (std::string_view line : {
           "ZORVELLIX: Software for Ranked Discovery  Datasets including microarrays data",
           "Rank-based meta-analysis of discovery studies",
           " ",
           "The input file is the \"ranks_classed.txt\":",
           "1st-7th columns correspond to the 7 studies,",
           "8th column is the information class,",
           "each row corresponds to a marker",
           " ",
       })
    s += console_line(line);
  switch (kind) {
    case program_kind::r:
    case program_kind::rweighted:
      s += console_line("ZORVELLIX R, for each marker calculates  the R metric and the P-value");
      break;
    case program_kind::q:
      s += console_line("ZORVELLIX Q, for each marker calculates  the Q metric and the P-value");
      break;
    case program_kind::tovalmine:
      s += console_line("ZORVELLIX Tovalmine, for each marker  calculates Tovalmine");
      s += console_line("metric and P-value for simulations  restricted to R+-limit");
      s += console_line(" ");
      s += console_line("The program is extremely slow and requires a fast computer");
      break;
  }
  for (std::string_view line : {
           " ",
           "The program currently operates only for the attached dataset (ranks_classed)",
           "till its publication",
           " ",
       })
    s += console_line(line);
  return s;
}

// The console up to the first run: Tovalmine asks for the limit before the run count, and each
// answer is echoed on a line of its own.
std::string dialogue_console(program_kind kind, long long runs, long long limit) {
  std::string s = banner(kind);
  if (kind == program_kind::tovalmine) {
    s += console_line("Enter the limit");
    s += console_line("limit=", limit);
  }
  s += console_line("Enter the number runs");
  s += console_line("runs=", runs);
  switch (kind) {
    case program_kind::r:
    case program_kind::rweighted:
      s += console_line("see file \"output R\" for the results");
      break;
    case program_kind::q:
      s += console_line("see file \"output Q\" for the results");
      break;
    case program_kind::tovalmine:
      s += console_line("see file \"output Tovalmine\" for the results");
      s += console_line(" ");
      break;
  }
  return s;
}

// Adds a Run= line for each run; Tovalmine also adds a class= line for each of the 132 classes in
// every run.
std::string normal_console(program_kind kind, long long runs, long long limit) {
  std::string s = dialogue_console(kind, runs, limit);
  for (long long run = 1; run <= runs; ++run) {
    s += console_line("Run=", run);
    if (kind == program_kind::tovalmine)
      for (int c = 1; c <= 132; ++c) s += console_line("class=", c);
  }
  return s;
}

// ------------------------------------------------------------------ report

std::string value_line(double value, int width, int decimals) {
  std::string text;
  // NaN and the infinities are written as words, left-aligned and padded with spaces to the width.
  if (std::isnan(value)) {
    text = " NaN";
  } else if (std::isinf(value)) {
    text = value > 0 ? " Infinity" : " -Infinity";
  }
  if (!text.empty()) {
    text.resize(std::size_t(width), ' ');
    return text + "\r\n";
  }
  char digits[512];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  std::string_view d(digits);
  // A value that rounds to zero from below loses its minus: -0.001 with 2 decimals prints "-0.00"
  // and becomes "0.00", then at width 8 "    0.00".
  if (d.front() == '-' && d.find_first_not_of("-0.") == std::string_view::npos) d.remove_prefix(1);
  // Too wide a number turns into width asterisks: 123456 at width 4 with 0 decimals gives "****".
  if (d.size() > std::size_t(width)) return std::string(std::size_t(width), '*') + "\r\n";
  return std::string(std::size_t(width) - d.size(), ' ') + std::string(d) + "\r\n";
}

std::optional<report_sections> split_report(std::string_view text) {
  const std::vector<std::string> lines = crlf_lines(text, "report");
  if (lines.size() < 4 || (lines.size() - 4) % 4 != 0) return std::nullopt;
  const std::size_t s = (lines.size() - 4) / 4;
  report_sections r;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t at = k * (s + 1);
    r.heading[k] = lines[at];
    r.values[k].assign(lines.begin() + std::ptrdiff_t(at + 1),
                       lines.begin() + std::ptrdiff_t(at + 1 + s));
  }
  return r;
}

// Builds the text that split_report takes apart: section 1 uses the metric width and decimals, the
// other three use width 24 with 16 decimals.
std::string report_text(const std::array<std::string_view, 4>& headings,
                        const std::vector<std::array<double, 4>>& markers, int metric_width,
                        int metric_decimals) {
  std::string s;
  for (std::size_t k = 0; k < 4; ++k) {
    s += console_line(headings[k]);
    for (const auto& m : markers)
      s += k == 1 ? value_line(m[k], metric_width, metric_decimals) : value_line(m[k], 24, 16);
  }
  return s;
}

// ----------------------------------------------------------------- in-process

flow_result run_flow(const program_definition& program, const std::filesystem::path& dir,
                     std::string input, int markers, time_of_day clock, bool overlap) {
  flow_result result;
  std::istringstream in(std::move(input));
  std::ostringstream out;
  run_io io{in,
            out,
            dir,
            [&result, clock] {
              // Counts every read of the clock, which the tests compare against one read per run.
              ++result.clock_reads;
              return clock;
            },
            markers,
            overlap};
  // A finished run leaves the ending signals held, as the program ends
  // then; the tests go on, so the mask is given back.
  sigset_t mask;
  // An empty new set only reads the current mask, saved here to be restored after the run.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  // Only a run_error becomes an error number and text; any other exception reaches the test.
  try {
    run(program, io);
  } catch (const run_error& e) {
    result.error_number = e.number();
    result.error_text = e.text();
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  // The console is kept even when the run ended in an error.
  result.console = out.str();
  return result;
}

// ------------------------------------------------------------------ processes

namespace {

std::filesystem::path test_directory() {
  // /proc/self/exe names the running test binary, so the paths below hold wherever the build tree
  // lies.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace

// ZORVELLIX_BIN, when set and not empty, names the program directory; otherwise bin beside the
// parent of the test directory is used.
std::filesystem::path executable(std::string_view name) {
  if (const char* bin = std::getenv("ZORVELLIX_BIN"); bin != nullptr && *bin != '\0')
    return std::filesystem::path(bin) / name;
  return test_directory().parent_path() / "bin" / name;
}

std::filesystem::path hold_shim() {
  if (const char* shim = std::getenv("ZORVELLIX_HOLD_SHIM"); shim != nullptr && *shim != '\0')
    return shim;
  return test_directory() / "zorvellix_hold_shim.so";
}

std::filesystem::path test_tool(std::string_view name) { return test_directory() / name; }

bool running_as_root() { return ::geteuid() == 0; }

// Tries the drop to user and group 65534 in a child; the answer is true only when all three calls
// succeed, and a failed fork gives false.
bool can_run_as_nobody() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Groups and group id are set before the user id, because a process that is no longer root can
    // no longer change them; _exit skips the cleanup copied from the test process.
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(ok ? 0 : 1);
  }
  if (pid < 0) return false;
  int status = 0;
  // waitpid is retried when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// The child's environment, "NAME=value" each: the inherited one with the
// settings of `options` on top. Made before the fork, as the child may only
// make async-signal-safe calls.
std::vector<std::string> child_environment(const process_options& options) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
  const auto find = [&vars](std::string_view name) {
    return std::find_if(vars.begin(), vars.end(), [name](const std::string& v) {
      // A variable matches only as NAME followed by '=', so PATH never matches PATHX=....
      return v.size() > name.size() && v.compare(0, name.size(), name) == 0 &&
             v[name.size()] == '=';
    });
  };
  const auto get = [&find, &vars](std::string_view name) {
    const auto at = find(name);
    return at == vars.end() ? std::string() : at->substr(name.size() + 1);
  };
  // Replaces the first variable of that name or appends a new one.
  const auto set = [&find, &vars](std::string_view name, std::string_view value) {
    std::string var = std::string(name) + "=" + std::string(value);
    const auto at = find(name);
    if (at == vars.end())
      vars.push_back(std::move(var));
    else
      *at = std::move(var);
  };
  // The settings of options go on first, so the hold settings below override them.
  for (const auto& [name, value] : options.env) set(name, value);
  if (!options.hold_at.empty()) {
    const std::filesystem::path shim = hold_shim();
    // The loader only warns about a missing library and runs the program
    // without it, which would let it run through the hold.
    if (!std::filesystem::exists(shim)) ADD_FAILURE() << "no hold library at " << shim;
    // The hold library goes ahead of any entries already in LD_PRELOAD.
    const std::string preload = get("LD_PRELOAD");
    set("LD_PRELOAD", preload.empty() ? shim.string() : shim.string() + ":" + preload);
    set("ZORVELLIX_HOLD_AT", options.hold_at);
    set("ZORVELLIX_HOLD_MARK", options.hold_mark.string());
    // The sanitizer's runtime wants to come first among the loaded libraries;
    // behind the hold library it works as well.
    const std::string asan = get("ASAN_OPTIONS");
    set("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":") + "verify_asan_link_order=0");
  }
  return vars;
}

}  // namespace

child_process::child_process(std::string_view name, const process_options& options) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that ends early must not kill the tests
  // A name without a slash is looked up with executable(); one with a slash is used as given.
  std::string exe =
      name.find('/') == std::string_view::npos ? executable(name).string() : std::string(name);
  if (options.as_nobody) {
    // The build tree may lie below a directory that user 65534 cannot enter
    // (a clone in a private temporary directory): run a copy from the
    // working directory, which the test has opened to everyone.
    const std::filesystem::path copy = options.cwd / ".program";
    std::filesystem::copy_file(exe, copy, std::filesystem::copy_options::overwrite_existing);
    // The copy is readable and executable by everyone, so user 65534 can run it.
    std::filesystem::permissions(
        copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    exe = copy.string();
  }
  const std::string cwd = options.cwd.string();
  // O_CLOEXEC keeps the parent's ends out of the program after exec; dup2 onto 0, 1 and 2 clears
  // the flag on those copies.
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return;
  }
  // Writes to /dev/full fail with ENOSPC, so the program's standard output always fails.
  const int full_fd = options.stdout_to_dev_full ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
  const int stdin_fd =
      options.stdin_path.empty() ? -1 : ::open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (!options.stdin_path.empty() && stdin_fd < 0)
    ADD_FAILURE() << "cannot open " << options.stdin_path << " as standard input";
  // The arguments are built before the fork, so the child only dups, changes directory, sets
  // limits and execs.
  std::string exe_arg = exe;
  char* argv[] = {exe_arg.data(), nullptr};
  std::vector<std::string> env = child_environment(options);
  std::vector<char*> envp;
  for (std::string& var : env) envp.push_back(var.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  // Each failing step in the child exits with its own status, 123 to 127, so a test can tell which
  // step failed.
  if (pid_ == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(stdin_fd >= 0 ? stdin_fd : in_pipe[0], 0);
    ::dup2(full_fd >= 0 ? full_fd : out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(125);
    if (options.file_size_limit > 0) {
      // Ignored, so that a write beyond the limit fails instead of ending
      // the process; the setting passes through exec.
      ::signal(SIGXFSZ, SIG_IGN);
      // The soft and hard limits are the same, so the program cannot raise them again.
      const rlimit limit{rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
    }
    if (options.address_space_limit > 0) {
      const rlimit limit{rlim_t(options.address_space_limit), rlim_t(options.address_space_limit)};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(123);
    }
    if (options.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(126);
    ::execve(exe.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent closes the child's ends; with every writer gone, a read on the output pipes reaches
  // end of file once the child and its descendants close them.
  if (full_fd >= 0) ::close(full_fd);
  if (stdin_fd >= 0) ::close(stdin_fd);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  // With no child, the input end is closed and the output ends stay open, read later until end of
  // file.
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed";
    ::close(in_pipe[1]);
    return;
  }
  // The input is written only when no stdin file is given, and the pipe is closed afterwards so
  // the child sees end of input.
  std::string_view rest = options.stdin_path.empty() ? std::string_view(options.input) : "";
  while (!rest.empty()) {
    const ssize_t n = ::write(in_pipe[1], rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, writing to a child that has closed its input fails with EPIPE instead
    // of ending the tests.
    if (n <= 0) break;  // the child stopped reading
    rest.remove_prefix(std::size_t(n));
  }
  ::close(in_pipe[1]);
}

// A child that finish() has not reaped is killed and reaped here, so none outlives its object.
child_process::~child_process() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

// One poll over the open output pipes; each ready pipe gets at most one read of 64 KiB, and a
// timeout or poll error returns with nothing read.
void child_process::pump(int timeout_ms) {
  pollfd fds[2];
  nfds_t n = 0;
  if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
  if (n == 0) return;
  if (::poll(fds, n, timeout_ms) <= 0) return;
  for (nfds_t i = 0; i < n; ++i) {
    // POLLHUP and POLLERR also lead to a read, which then returns 0 or fails and closes that pipe.
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Picks the member descriptor and buffer belonging to the pipe that was ready.
    int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
    std::string& sink = fds[i].fd == out_fd_ ? result_.out : result_.err;
    if (got <= 0) {
      ::close(fd);
      fd = -1;
    } else {
      sink.append(buffer, std::size_t(got));
    }
  }
}

// Searches standard output only, but pumps both pipes, so a full stderr pipe cannot stall the
// child; false when both pipes have closed or the time is up.
bool child_process::read_until(std::string_view needle, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (result_.out.find(needle) == std::string::npos) {
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pump(int(left.count()));
  }
  return true;
}

// Waits for the file to appear, pumping the pipes at most 5 ms at a time.
bool child_process::wait_for_file(const std::filesystem::path& path,
                                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) return true;
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The file may come while the outputs are silent: look again soon.
    pump(int(std::min<std::chrono::milliseconds::rep>(left.count(), 5)));
  }
}

// Does nothing once the child has been reaped or was never started.
void child_process::send_signal(int signal_number) {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

// Closing the read end leaves the child's standard output with no reader, so its next write there
// fails.
void child_process::close_output() {
  if (out_fd_ >= 0) ::close(out_fd_);
  out_fd_ = -1;
}

// Drains both pipes until they close, for at most 120 s, then kills the child and reaps it.
process_result child_process::finish() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((out_fd_ >= 0 || err_fd_ >= 0) && std::chrono::steady_clock::now() < deadline) pump(1000);
  if (out_fd_ >= 0 || err_fd_ >= 0) {
    ADD_FAILURE() << "the child did not end within 120 s; killed";
    ::kill(pid_, SIGKILL);
  }
  if (pid_ > 0) {
    int status = 0;
    rusage usage{};
    // wait4 also fills in resource usage, whose ru_maxrss Linux reports in kilobytes; the wait is
    // retried when a signal interrupts it.
    while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Marked as reaped, so the destructor does not kill or wait again.
    pid_ = -1;
    result_.max_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
      result_.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result_.signal = WTERMSIG(status);
    }
  }
  return result_;
}

// Starts the program, writes its input and waits for its end in one call.
process_result run_process(std::string_view name, const process_options& options) {
  child_process child(name, options);
  return child.finish();
}

}  // namespace zorvellix::testing
