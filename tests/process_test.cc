// Process-level tests: the real executables run in a fresh directory with
// piped standard streams; their transcripts, exit statuses, diagnostics and
// the files they leave behind are checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flow_helpers.h"
#include "r_program.h"
#include "rweighted_program.h"

namespace zorvellix {
namespace {

using testing::console_line;
using testing::expect_same_text;
using testing::marker_row;
using testing::process_options;
using testing::process_result;
using testing::program_kind;
using testing::read_file;
using testing::run_process;
using testing::temp_dir;
using testing::write_file;
using testing::write_table;

// Number of markers in the generated table. checked_report expects each of the four report
// sections to hold exactly this many value lines, and example_valid_counts reads this many rows of
// eight numbers.
constexpr int markers = 13580;
// Fixed seed passed, with the marker count, to testing::random_table when the shared table is
// built.
constexpr std::uint32_t table_seed = 20240611;

// Builds the table once, on the first call, as a function-local static, and returns the same
// vector by reference to every test. Callers must not change it, so with_class edits a copy.
const std::vector<marker_row>& full_table() {
  static const std::vector<marker_row> rows = testing::random_table(markers, table_seed);
  return rows;
}

// Exact text of a NaN value line: one blank, "NaN", then 20 blanks, 24 characters in all. That is
// the width r_widths requires of every R report line.
std::string nan_field() { return " NaN" + std::string(20, ' '); }

// Written as "output R" before a run. Tests compare the file with it afterwards to show whether
// the program left the old report untouched.
const std::string earlier = "an earlier report\r\n";

// Checks the shape of a report: 4 + 4 x 13580 lines, the headings, every value
// line of section k `widths[k]` characters; returns the sections.
std::optional<testing::report_sections> checked_report(
    const std::optional<std::string>& text, const std::array<std::string_view, 4>& headings,
    const std::array<std::size_t, 4>& widths) {
  // A missing file is recorded as a non-fatal failure and nullopt is returned. Callers then stop
  // their own section checks with return or continue, instead of dereferencing an empty result.
  if (!text) {
    ADD_FAILURE() << "no report file";
    return std::nullopt;
  }
  // An empty result from split_report is taken to mean the text does not have the 4 + 4 x S line
  // shape.
  auto sections = testing::split_report(*text);
  if (!sections) {
    ADD_FAILURE() << "the report is not 4 + 4 x S lines";
    return std::nullopt;
  }
  // Each heading is compared with one leading blank added, e.g. " mean". Line widths are counted
  // rather than asserted line by line, so a wrongly formatted section gives one failure instead of
  // 13580.
  for (std::size_t k = 0; k < 4; ++k) {
    std::string heading = " ";
    heading += headings[k];
    EXPECT_EQ(sections->heading[k], heading);
    EXPECT_EQ(sections->values[k].size(), std::size_t(markers)) << "section " << k + 1;
    std::size_t wrong = 0;
    // The bool from the comparison is added to the count, so only lines whose length differs from
    // widths[k] are counted.
    for (const std::string& line : sections->values[k]) wrong += line.size() != widths[k];
    EXPECT_EQ(wrong, 0u) << "lines of section " << k + 1 << " not " << widths[k] << " wide";
  }
  return sections;
}

// Every P-value line holds NaN or a number from 0 to 1.
void expect_p_values(const std::vector<std::string>& lines, bool nan_allowed) {
  // A NaN field counts as bad only when nan_allowed is false. Every other line must parse with
  // std::stod to a value between 0 and 1. The negated test also rejects a parsed NaN, since every
  // comparison with NaN is false. A line that holds no number makes std::stod throw, which the
  // test framework reports as an error.
  std::size_t bad = 0;
  for (const std::string& line : lines) {
    if (line == nan_field()) {
      bad += !nan_allowed;
      continue;
    }
    const double p = std::stod(line);
    bad += !(p >= 0.0 && p <= 1.0);
  }
  EXPECT_EQ(bad, 0u) << "P-value lines outside 0..1";
}

// Headings of the four sections of "output R", in report order. checked_report adds the leading
// blank itself.
constexpr std::array<std::string_view, 4> r_headings = {
    "gene id", "mean", "right-sided P-value for mean", "left-sided P-value for mean"};
// Every R report line is 24 characters wide.
constexpr std::array<std::size_t, 4> r_widths = {24, 24, 24, 24};
// Q-style reports differ only in section 2, whose lines are 36 wide. ZorvellixQOnTheExampleData
// checks a line of 30 blanks plus "0.0000", which is exactly 36 characters.
constexpr std::array<std::size_t, 4> q_widths = {24, 36, 24, 24};

// Builds the reference report by running the flow inside this process rather than the executable.
// It works in a fresh folder holding copies of whichever of the table and weights exist in
// inputs_from, and answers "0\n" so no runs are drawn. The caller's folder is never written. When
// no report appears, "<no report>" is returned, which matches no real report, so the comparison
// fails visibly.
std::string in_process_report(const program_definition& program, const temp_dir& inputs_from,
                              std::string_view report_name) {
  temp_dir dir;
  for (std::string_view name : {"ranks_classed.txt", "weights.txt"}) {
    if (auto text = read_file(inputs_from / name)) write_file(dir / name, *text);
  }
  // The console input and the marker count are handed to the flow, just as the process tests type
  // the run count on standard input.
  const auto result = testing::run_flow(program, dir.path(), "0\n", markers);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  return read_file(dir / report_name).value_or("<no report>");
}

// --------------------------------------------------------------- ZORVELLIX R

TEST(ZorvellixR, TranscriptAndReportForZeroOneAndThreeRuns) {
  // Marker numbers in the order the report lists them. Section 1 and the per-marker NaN check both
  // follow this order.
  const std::vector<int> order = testing::report_marker_order(full_table());
  // Zero runs gives all-NaN P-values and a fixed report. One and three runs make the program draw.
  for (int runs : {0, 1, 3}) {
    SCOPED_TRACE("runs " + std::to_string(runs));
    temp_dir dir;
    write_table(dir.path(), full_table());
    // The run count is typed on standard input as one line, e.g. "3\n".
    const process_result r = run_process("zorvellix-r", {dir.path(), std::to_string(runs) + "\n"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    expect_same_text(r.out, testing::normal_console(program_kind::r, runs), "console");
    const auto report = read_file(dir / "output R");
    const auto sections = checked_report(report, r_headings, r_widths);
    // The failure is already recorded. The remaining checks would index into an empty result, so
    // this run count is abandoned.
    if (!sections) continue;
    // Class 1's block first, each block in the order of the class sort.
    std::size_t misplaced = 0;
    // Each expected line is value_line(marker, 24, 16) cut to its first 24 characters. Both sizes
    // bound the loop, so a short section cannot be read past its end.
    for (std::size_t k = 0; k < order.size() && k < sections->values[0].size(); ++k)
      misplaced += sections->values[0][k] != testing::value_line(order[k], 24, 16).substr(0, 24);
    EXPECT_EQ(misplaced, 0u) << "marker numbers out of report order";
    // Markers without a valid study have a NaN mean.
    for (std::size_t k = 0; k < order.size() && k < sections->values[1].size(); ++k) {
      // Markers are numbered from 1, so order[k] - 1 indexes the table.
      const auto& ranks = full_table()[std::size_t(order[k] - 1)].ranks;
      // A marker has no valid study exactly when every rank equals testing::missing. Then, and
      // only then, its mean line must be the NaN field.
      const bool none_valid =
          std::all_of(ranks.begin(), ranks.end(), [](float v) { return v == testing::missing; });
      EXPECT_EQ(sections->values[1][k] == nan_field(), none_valid) << "marker " << order[k];
    }
    // With zero runs, both P-value sections must contain nothing but NaN fields: the set of their
    // distinct lines is exactly {nan_field()}.
    if (runs == 0) {
      for (std::size_t k : {2u, 3u})
        EXPECT_EQ(std::set<std::string>(sections->values[k].begin(), sections->values[k].end()),
                  std::set<std::string>{nan_field()});
      // Without draws the report is fixed: the executable writes what the
      // flow writes in-process.
      expect_same_text(*report, in_process_report(r_program(), dir, "output R"), "output R");
    } else {
      // With draws, every P-value must be a number in 0..1. NaN is rejected here even for markers
      // whose mean is NaN.
      expect_p_values(sections->values[2], false);
      expect_p_values(sections->values[3], false);
    }
  }
}

// Each layout rewrites the same table with different separators, line ends, markers per line,
// repeat form or trailing text. Each must give a report byte-identical to the one from the
// standard layout.
TEST(ZorvellixR, TableLayoutsGiveTheSameReport) {
  struct layout {
    std::string_view name;
    testing::table_style style;
    // Appended after the table text. For example, "1 2 3 gene names\nmore\n" adds numbers and
    // words after the last value the program needs, and they must change nothing.
    std::string_view tail;  // text after the last needed number
  };
  const layout layouts[] = {
      {"commas", {",", "\n", 1, false}, ""},
      {"blanks around commas", {" , ", "\n", 1, false}, ""},
      {"tabs", {"\t", "\n", 1, false}, ""},
      {"CR LF", {" ", "\r\n", 1, false}, ""},
      {"one line", {" ", "\n", 0, false}, ""},
      {"five markers a line", {"  ", "\n", 5, false}, ""},
      {"repeat form", {" ", "\n", 1, true}, ""},
      {"text after the last number", {" ", "\n", 1, false}, "1 2 3 gene names\nmore\n"},
  };
  temp_dir base;
  write_table(base.path(), full_table());
  // The baseline uses zero runs, so it does not depend on draws. If it fails, every later
  // comparison would be meaningless, hence ASSERT.
  const process_result b = run_process("zorvellix-r", {base.path(), "0\n"});
  ASSERT_EQ(b.exit_status, 0) << b.err;
  const std::string baseline = read_file(base / "output R").value_or("");
  for (const layout& l : layouts) {
    SCOPED_TRACE(l.name);
    temp_dir dir;
    write_file(dir / "ranks_classed.txt",
               testing::table_text(full_table(), l.style) + std::string(l.tail));
    const process_result r = run_process("zorvellix-r", {dir.path(), "0\n"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    expect_same_text(read_file(dir / "output R").value_or(""), baseline, "output R");
  }
}

// The old file is 100000 lines of 34 bytes, 3.4 MB in all. That is well over the new report's 4 +
// 4 x 13580 = 54324 lines of about 25 bytes. A report written over the old one without cutting it
// short would keep the old tail and fail the comparison.
TEST(ZorvellixR, LongerEarlierReportIsReplacedWhole) {
  temp_dir dir;
  write_table(dir.path(), full_table());
  std::string old;
  for (int i = 0; i < 100000; ++i) old += "  an earlier, longer report line\r\n";
  write_file(dir / "output R", old);
  const process_result r = run_process("zorvellix-r", {dir.path(), "0\n"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  expect_same_text(read_file(dir / "output R").value_or(""),
                   in_process_report(r_program(), dir, "output R"), "output R");
}

// Each case runs with and without an earlier report. The write must fail with status 38 on unit 3.
// Afterwards "output R" must equal what was there before, or still be absent. The folder must hold
// only the table and that earlier report, so no partly written file remains.
TEST(ZorvellixR, AReportThatCannotBeWrittenWholeLeavesTheEarlierOne) {
  // A file size limit far below the report (the table is already there) is a
  // full disk to the program.
  for (const std::optional<std::string>& before :
       {std::optional<std::string>(earlier), std::optional<std::string>()}) {
    SCOPED_TRACE(before ? "an earlier report" : "no earlier report");
    temp_dir dir;
    write_table(dir.path(), full_table());
    if (before) write_file(dir / "output R", *before);
    process_options options{dir.path(), "2\n"};
    // 100000 bytes is far below the report of roughly 1.3 MB.
    options.file_size_limit = 100000;
    const process_result r = run_process("zorvellix-r", options);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(r.err, "zorvellix-r: severe (38): error during write, unit 3, file " +
                         (dir / "output R").string() + "\n");
    expect_same_text(r.out, testing::normal_console(program_kind::r, 2), "console");
    EXPECT_EQ(read_file(dir / "output R"), before);
    std::set<std::string> want{"ranks_classed.txt"};
    if (before) want.insert("output R");
    EXPECT_EQ(testing::dir_entries(dir.path()), want) << "nothing else may stay behind";
  }
}

// Mounting needs privilege. When it fails, GTEST_SKIP leaves the whole test, so neither case runs.
TEST(ZorvellixR, AFullDiskLeavesTheEarlierReport) {
  // A small file system of its own, where this test may mount one: full of
  // files (no file can be made beside the report) or of data (the new report
  // does not fit).
  struct disk_case {
    std::string_view name;
    std::string_view options;
    std::size_t filler_bytes;
  };
  // The first case allows only a few inodes, so no extra file can be made. In the second, 1100 <<
  // 10 = 1126400 bytes of filler plus the table leave too little of the 2 MB for the new report.
  for (const disk_case& c : {disk_case{"no file left", "size=4m,nr_inodes=4", 0},
                             disk_case{"no space left", "size=2m", 1100 << 10}}) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    const std::string options(c.options);
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    write_table(dir.path(), full_table());
    write_file(dir / "output R", earlier);
    // The filler file is written in both cases, empty in the first. This keeps the expected folder
    // listing the same for both.
    write_file(dir / "filler", std::string(c.filler_bytes, 'x'));
    const process_result r = run_process("zorvellix-r", {dir.path(), "2\n"});
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(r.err, "zorvellix-r: severe (38): error during write, unit 3, file " +
                         (dir / "output R").string() + "\n");
    EXPECT_EQ(read_file(dir / "output R"), earlier);
    EXPECT_EQ(testing::dir_entries(dir.path()),
              (std::set<std::string>{"filler", "output R", "ranks_classed.txt"}));
    ::umount(dir.path().c_str());
  }
}

// A failing run: the exit status, the one diagnostic line, what the console
// showed, and the files left behind.
struct failure_case {
  // Label shown by SCOPED_TRACE.
  std::string_view name{};
  std::string_view program = "zorvellix-r";
  std::function<void(const temp_dir&)> setup{};
  // Default console input: a run count of 5.
  std::string input = "5\n";
  // Expected exit status. It also appears as N in the expected "severe (N)" diagnostic.
  int status = 0;
  // The diagnostic after "<program>: severe (N): "; "%d" stands for the
  // directory's path.
  std::string text{};
  // When set, standard output must equal what it returns. When empty, the console is not checked.
  std::function<std::string()> console{};
  // Takes effect only when the tests run as root. The program then runs as user nobody in a folder
  // opened to mode 0777.
  bool other_user = false;
  bool stdout_to_dev_full = false;
  // Every case checks "output R". The default nullopt requires that no report exists afterwards.
  std::optional<std::string> report_after{};  // "output R" afterwards; nullopt: absent
  std::optional<std::string> ranks_after{};   // "ranks_classed.txt" afterwards, when checked
  bool ranks_absent_after = false;
  bool weights_absent_after = false;
};

// Replaces only the first "%d". Text without one is returned unchanged. For example, "file
// %d/output R" becomes "file D/output R" for folder D.
std::string replace_dir(std::string text, const temp_dir& dir) {
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, dir.path().string());
  return text;
}

// Copy of the shared table with the class of the seventh row (index 6) set to class_value. The
// bad-input cases use 0 and 133.
std::vector<marker_row> with_class(float class_value) {
  std::vector<marker_row> rows = full_table();
  rows[6].class_value = class_value;
  return rows;
}

// Each case gets a fresh folder and its own setup and input. It checks the exit status, the exact
// single diagnostic line, the optional console, "output R" always, and the other files when asked.
// The folder is set back to mode 0700 after every case, since other_user may have opened it to
// 0777.
void run_failure_cases(const std::vector<failure_case>& cases) {
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    if (c.setup) c.setup(dir);
    process_options options{dir.path(), c.input};
    options.stdout_to_dev_full = c.stdout_to_dev_full;
    // Root ignores permission bits, so the denied-access cases need a run as user nobody. A
    // non-root run is already refused by the 0444 and 0200 modes.
    if (c.other_user && testing::running_as_root()) {
      ::chmod(dir.path().c_str(), 0777);
      options.as_nobody = true;
    }
    const process_result r = run_process(c.program, options);
    EXPECT_EQ(r.exit_status, c.status);
    // The diagnostic must be exactly one line: program name, "severe (N)", the case text with the
    // folder path filled in, then a newline.
    EXPECT_EQ(r.err, std::string(c.program) + ": severe (" + std::to_string(c.status) +
                         "): " + replace_dir(c.text, dir) + "\n");
    if (c.console) expect_same_text(r.out, c.console(), "console");
    EXPECT_EQ(read_file(dir / "output R"), c.report_after) << "output R";
    if (c.ranks_after) {
      EXPECT_EQ(read_file(dir / "ranks_classed.txt"), *c.ranks_after);
    }
    if (c.ranks_absent_after) {
      EXPECT_FALSE(read_file(dir / "ranks_classed.txt"));
    }
    if (c.weights_absent_after) {
      EXPECT_FALSE(read_file(dir / "weights.txt")) << "weights.txt";
    }
    ::chmod(dir.path().c_str(), 0700);
  }
}

// What the console shows once the run count has been read: the banner, the prompt and the echoed
// "runs=" line. Failures at opening the table stop right after this.
std::string banner_and_runs(program_kind kind, int runs) {
  return testing::banner(kind) + console_line("Enter the number runs") +
         console_line("runs=", runs);
}

TEST(ZorvellixR, DiagnosticsOfBadInput) {
  // Makes a setup that writes rows as table text after an optional prefix. drop_last cuts the text
  // at its last blank, removing the final class value and the line end after it, so the file holds
  // one number fewer than needed.
  const auto table = [](std::vector<marker_row> rows, std::string prefix = "",
                        bool drop_last = false) {
    return [rows = std::move(rows), prefix, drop_last](const temp_dir& dir) {
      std::string text = prefix + testing::table_text(rows);
      if (drop_last) text.resize(text.find_last_of(' '));  // the last class goes
      write_file(dir / "ranks_classed.txt", text);
    };
  };
  // Console of the whole dialogue for 5 runs. Used where the failure comes after the dialogue but
  // before any "Run=" line.
  const auto stopped = [] { return testing::dialogue_console(program_kind::r, 5); };
  // Makes a setup that writes the table and then the earlier report beside it.
  const auto earlier_report = [table](std::vector<marker_row> rows) {
    return [rows = std::move(rows), table](const temp_dir& dir) {
      table(rows)(dir);
      write_file(dir / "output R", earlier);
    };
  };
  const std::vector<failure_case> cases = {
      {.name = "missing table: not created",
       .status = 29,
       .text = "file not found, unit 10, file %d/ranks_classed.txt",
       .console = [] { return banner_and_runs(program_kind::r, 5); },
       .ranks_absent_after = true},
      {.name = "one number too few",
       .setup = table(full_table(), "", true),
       .status = 24,
       .text = "end-of-file during read, unit 10, file %d/ranks_classed.txt",
       .console = stopped},
      {.name = "header line",
       .setup = table(full_table(), "gene s1 s2 s3 s4 s5 s6 s7 class\n"),
       .status = 59,
       .text = "list-directed I/O syntax error, unit 10, file %d/ranks_classed.txt",
       .console = stopped},
      {.name = "a word beginning with T",
       .setup = table(full_table(), "TRUE "),
       .status = 59,
       .text = "list-directed I/O syntax error, unit 10, file %d/ranks_classed.txt",
       .console = stopped},
      {.name = "a number beyond single precision",
       .setup = table(full_table(), "1e39 "),
       .status = 64,
       .text = "input conversion error, unit 10, file %d/ranks_classed.txt",
       .console = stopped},
      {.name = "class 0, earlier report kept",
       .setup = earlier_report(with_class(0.0f)),
       .status = 161,
       .text = "Program Exception - array bounds exceeded",
       .console = stopped,
       .report_after = earlier},
      {.name = "class 133, no report made",
       .setup = table(with_class(133.0f)),
       .status = 161,
       .text = "Program Exception - array bounds exceeded",
       .console = stopped},
      {.name = "slash after the first marker",
       .setup =
           [](const temp_dir& dir) {
             // Inserts " /" just before the first newline, i.e. after the first marker's row. The
             // run then ends with the bounds exception rather than a read error.
             const std::string text = testing::table_text(full_table());
             const std::size_t first_line_end = text.find('\n');
             write_file(dir / "ranks_classed.txt",
                        text.substr(0, first_line_end) + " /" + text.substr(first_line_end));
           },
       .status = 161,
       .text = "Program Exception - array bounds exceeded",
       .console = stopped},
      {.name = "table is a directory",
       .setup =
           [](const temp_dir& dir) {
             // A folder where the table should be cannot be opened. The console stops after the
             // run count, as when the table is missing.
             std::filesystem::create_directory(dir / "ranks_classed.txt");
           },
       .status = 30,
       .text = "open failure, unit 10, file %d/ranks_classed.txt",
       .console = [] { return banner_and_runs(program_kind::r, 5); }},
      {.name = "report is a FIFO",
       .setup =
           [table](const temp_dir& dir) {
             // The report name is taken by a FIFO. Opening it on unit 3 must fail before any run.
             table(full_table())(dir);
             ::mkfifo((dir / "output R").c_str(), 0666);
           },
       .status = 30,
       .text = "open failure, unit 3, file %d/output R",
       .console = stopped},
      {.name = "report is a device",
       .setup =
           [table](const temp_dir& dir) {
             table(full_table())(dir);
             // A link to a device: the report may not be written there either.
             std::filesystem::create_symlink("/dev/null", dir / "output R");
           },
       .status = 30,
       .text = "open failure, unit 3, file %d/output R",
       .console = stopped},
      {.name = "report is a directory",
       .setup =
           [table](const temp_dir& dir) {
             table(full_table())(dir);
             // A folder at the report's name. The report_after value is the same as the default:
             // no report file.
             std::filesystem::create_directory(dir / "output R");
           },
       .status = 30,
       .text = "open failure, unit 3, file %d/output R",
       .console = stopped,
       .report_after = std::nullopt},
  };
  run_failure_cases(cases);
}

TEST(ZorvellixR, DiagnosticsOfTheConsole) {
  // Every console case uses the normal table, so only standard input or output goes wrong.
  const auto table = [](const temp_dir& dir) { write_table(dir.path(), full_table()); };
  // The table text, expected unchanged after a run stopped at the prompt.
  const std::string ranks = testing::table_text(full_table());
  // Banner and prompt with no "runs=" echo, because reading the count is what failed.
  const auto prompt_only = [] {
    return testing::banner(program_kind::r) + console_line("Enter the number runs");
  };
  const std::vector<failure_case> cases = {
      {.name = "a word at the prompt",
       .setup = table,
       .input = "ten\n",
       .status = 59,
       .text = "list-directed I/O syntax error, unit 5, file stdin",
       .console = prompt_only,
       .ranks_after = ranks},
      {.name = "no input at all",
       .setup = table,
       .input = "",
       .status = 24,
       .text = "end-of-file during read, unit 5, file stdin",
       .console = prompt_only},
      {.name = "a run count beyond 32 bits",
       .setup = table,
       .input = "99999999999\n",
       .status = 64,
       .text = "input conversion error, unit 5, file stdin",
       .console = prompt_only},
      {.name = "standard output on a full disk",
       .setup = table,
       .status = 38,
       .text = "error during write, unit 6, file stdout",
       .stdout_to_dev_full = true},
  };
  run_failure_cases(cases);
}

TEST(ZorvellixR, DiagnosticsOfDeniedAccess) {
  // When root, the cases need the switch to user 65534. Without it the permission bits would not
  // stop the program.
  if (testing::running_as_root() && !testing::can_run_as_nobody())
    GTEST_SKIP() << "running as root and unable to switch to user 65534";
  const auto table = [](const temp_dir& dir) { write_table(dir.path(), full_table()); };
  const std::vector<failure_case> cases = {
      // Found before the simulation: no "Run=" line, the old content kept.
      {.name = "read-only earlier report",
       .setup =
           [table](const temp_dir& dir) {
             // Mode 0444 on the old report is found before the simulation. The console still shows
             // the whole dialogue and the old content stays.
             table(dir);
             write_file(dir / "output R", earlier);
             ::chmod((dir / "output R").c_str(), 0444);
           },
       .status = 9,
       .text = "permission to access file denied, unit 3, file %d/output R",
       .console = [] { return testing::dialogue_console(program_kind::r, 5); },
       .other_user = true,
       .report_after = earlier},
      {.name = "unreadable table",
       .setup =
           [table](const temp_dir& dir) {
             // Mode 0200 lets the owner write the table but not read it.
             table(dir);
             ::chmod((dir / "ranks_classed.txt").c_str(), 0200);
           },
       .status = 9,
       .text = "permission to access file denied, unit 10, file %d/ranks_classed.txt",
       .console = [] { return banner_and_runs(program_kind::r, 5); },
       .other_user = true},
  };
  run_failure_cases(cases);
}

// Each console event is sent as its signal once the first "Run=" line is seen. 2147483647, the
// largest 32-bit int, keeps the runs going until then. The exit status must be 128 plus the signal
// number, with the matching "error (200)" line, and the earlier report kept.
TEST(ZorvellixR, ConsoleEventsEndTheRunAndKeepTheEarlierReport) {
  struct event_case {
    int signal_number;
    std::string_view event;
  };
  for (const event_case& e : {event_case{SIGINT, "control-C"}, event_case{SIGQUIT, "control-BREAK"},
                              event_case{SIGHUP, "window-CLOSE"}}) {
    SCOPED_TRACE(e.event);
    temp_dir dir;
    write_table(dir.path(), full_table());
    write_file(dir / "output R", earlier);
    testing::child_process child("zorvellix-r", {dir.path(), "2147483647\n"});
    ASSERT_TRUE(child.read_until("Run=", std::chrono::seconds(60)));
    child.send_signal(e.signal_number);
    const process_result r = child.finish();
    EXPECT_EQ(r.exit_status, 128 + e.signal_number);
    EXPECT_EQ(r.err, "zorvellix-r: error (200): program aborting due to " + std::string(e.event) +
                         " event\n");
    EXPECT_EQ(read_file(dir / "output R"), earlier);
    // The dialogue, then whole "Run=" lines counting up from 1.
    const std::string head = testing::dialogue_console(program_kind::r, 2147483647);
    // ASSERT here guarantees that the output is at least as long as head, so the size difference
    // below cannot wrap around.
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    std::string expected_runs;
    std::size_t n = 0;
    // Builds "Run=" lines numbered 1, 2, ... until they are at least as long as what follows the
    // dialogue. A skipped number or a cut-off last line then shows up as a text difference.
    while (expected_runs.size() < r.out.size() - head.size())
      expected_runs += console_line("Run=", static_cast<long long>(++n));
    expect_same_text(r.out.substr(head.size()), expected_runs, "run lines");
  }
}

// Closing the pipe the program writes to makes its next console write fail. That is status 38 on
// unit 6, and the earlier report is kept.
TEST(ZorvellixR, AConsoleThatGoesAwayIsAWriteError) {
  temp_dir dir;
  write_table(dir.path(), full_table());
  write_file(dir / "output R", earlier);
  testing::child_process child("zorvellix-r", {dir.path(), "2147483647\n"});
  ASSERT_TRUE(child.read_until("Run=", std::chrono::seconds(60)));
  // Closes the read end of the child's standard output while the runs are still printing.
  child.close_output();
  const process_result r = child.finish();
  EXPECT_EQ(r.exit_status, 38);
  EXPECT_EQ(r.err, "zorvellix-r: severe (38): error during write, unit 6, file stdout\n");
  EXPECT_EQ(read_file(dir / "output R"), earlier);
}

// ------------------------------------------- the report changes at one instant

constexpr auto hold_timeout = std::chrono::seconds(60);

// SIGTERM is reported through r.signal, as a kill by the signal. The other three end with an exit
// status and a message.
struct ending_signal {
  int number;
  std::string_view event;  // empty for SIGTERM, which ends the program silently
};
// The four signals the replacement tests send. Each has the event name its message must carry, and
// SIGTERM has none.
constexpr ending_signal ending_signals_sent[] = {
    {SIGINT, "control-C"}, {SIGQUIT, "control-BREAK"}, {SIGHUP, "window-CLOSE"}, {SIGTERM, ""}};

// How a program ended by `sig` must have ended.
void expect_ended_by(const process_result& r, const ending_signal& sig, std::string_view program) {
  // The two ways a run may end: silent death by SIGTERM, or status 128 + signal with the "error
  // (200)" line for that event.
  if (sig.event.empty()) {
    EXPECT_EQ(r.signal, SIGTERM) << "ended by SIGTERM itself";
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.exit_status, 128 + sig.number);
    EXPECT_EQ(r.err, std::string(program) + ": error (200): program aborting due to " +
                         std::string(sig.event) + " event\n");
  }
}

// Expected folder listing: the table, plus "output R" when an earlier report exists.
std::set<std::string> table_and(const std::optional<std::string>& report) {
  std::set<std::string> names{"ranks_classed.txt"};
  if (report) names.insert("output R");
  return names;
}

// The program pauses while writing the new report and makes the mark file. The old report must
// still be untouched, with exactly one extra folder entry, the new report growing beside it. After
// each of the four signals, the old report must be intact and that extra entry gone.
TEST(ReportReplacement, ASignalWhileTheReportIsWrittenLeavesTheEarlierOne) {
  for (const ending_signal& sig : ending_signals_sent) {
    for (const std::optional<std::string>& before :
         {std::optional<std::string>(earlier), std::optional<std::string>()}) {
      SCOPED_TRACE(std::to_string(sig.number) + (before ? ", earlier report" : ", none"));
      temp_dir dir, marks;
      write_table(dir.path(), full_table());
      if (before) write_file(dir / "output R", *before);
      process_options options{dir.path(), "2\n"};
      options.hold_at = "write:100000";  // a third of section 1 is written
      options.hold_mark = marks / "held";
      testing::child_process child("zorvellix-r", options);
      // ASSERT: without the mark, the program never reached the hold and the remaining checks mean
      // nothing.
      ASSERT_TRUE(child.wait_for_file(options.hold_mark, hold_timeout));
      // The new report grows beside the old one, which is untouched.
      EXPECT_EQ(read_file(dir / "output R"), before);
      EXPECT_EQ(testing::dir_entries(dir.path()).size(), table_and(before).size() + 1);
      child.send_signal(sig.number);
      const process_result r = child.finish();
      expect_ended_by(r, sig, "zorvellix-r");
      expect_same_text(r.out, testing::normal_console(program_kind::r, 2), "console");
      EXPECT_EQ(read_file(dir / "output R"), before);
      EXPECT_EQ(testing::dir_entries(dir.path()), table_and(before)) << "nothing new may stay";
    }
  }
}

// A signal that arrives while the program is held at the rename must not stop it. The run ends
// with status 0 and no signal, the new zero-run report in place, and no leftover file.
TEST(ReportReplacement, ASignalAtTheRenameWaitsAndTheRunSucceeds) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    temp_dir dir, marks;
    write_table(dir.path(), full_table());
    write_file(dir / "output R", earlier);
    process_options options{dir.path(), "0\n"};
    options.hold_at = "rename";
    options.hold_mark = marks / "held";
    testing::child_process child("zorvellix-r", options);
    ASSERT_TRUE(child.wait_for_file(options.hold_mark, hold_timeout));
    child.send_signal(signal_number);
    const process_result r = child.finish();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, "");
    expect_same_text(r.out, testing::normal_console(program_kind::r, 0), "console");
    expect_same_text(read_file(dir / "output R").value_or(""),
                     in_process_report(r_program(), dir, "output R"), "output R");
    EXPECT_EQ(testing::dir_entries(dir.path()), table_and(earlier));
  }
}

// Indexes 0 and 3 are SIGINT and SIGTERM. With no earlier report, a run ended during the draws
// must leave only the table.
TEST(ReportReplacement, ARunEndedDuringTheRunsLeavesNoReport) {
  for (const ending_signal& sig : {ending_signals_sent[0], ending_signals_sent[3]}) {
    SCOPED_TRACE(sig.number);
    temp_dir dir;
    write_table(dir.path(), full_table());
    testing::child_process child("zorvellix-r", {dir.path(), "2147483647\n"});
    ASSERT_TRUE(child.read_until("Run=", hold_timeout));
    child.send_signal(sig.number);
    expect_ended_by(child.finish(), sig, "zorvellix-r");
    EXPECT_EQ(testing::dir_entries(dir.path()), table_and(std::nullopt));
  }
}

// Waiting for the second "Run=" line means the draws are under way before the two signals go out
// back to back. Either may arrive first, so either outcome is accepted, but only with its own
// message. Ten attempts vary the timing.
TEST(ReportReplacement, TwoSignalsAtOnceGiveOneMessage) {
  // The shuffles are drawn on a second thread; whichever thread the signals
  // reach, the first one alone speaks and decides the exit status.
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    temp_dir dir;
    write_table(dir.path(), full_table());
    write_file(dir / "output R", earlier);
    testing::child_process child("zorvellix-r", {dir.path(), "2147483647\n"});
    ASSERT_TRUE(child.read_until("Run=           2", hold_timeout));
    child.send_signal(SIGINT);
    child.send_signal(SIGHUP);
    const process_result r = child.finish();
    const std::string prefix = "zorvellix-r: error (200): program aborting due to ";
    if (r.exit_status == 128 + SIGINT) {
      EXPECT_EQ(r.err, prefix + "control-C event\n");
    } else {
      EXPECT_EQ(r.exit_status, 128 + SIGHUP);
      EXPECT_EQ(r.err, prefix + "window-CLOSE event\n");
    }
    EXPECT_EQ(read_file(dir / "output R"), earlier);
  }
}

// The two programs' zero-run reports must differ, or the test could not tell whose report
// survived. in_process_report works in its own folders, so dir gains nothing from these calls.
TEST(ReportReplacement, TwoProgramsWritingOneReportLeaveOneWholeReport) {
  temp_dir dir, marks;
  write_table(dir.path(), full_table());
  write_file(dir / "weights.txt", "1 2 3 0.5 1 2 4\n");
  const std::string weighted_report = in_process_report(rweighted_program(), dir, "output R");
  ASSERT_NE(weighted_report, in_process_report(r_program(), dir, "output R"));
  // R weighted has written its whole report and waits at the rename while R
  // writes and renames its own; then R weighted goes on.
  process_options options{dir.path(), "0\n"};
  options.hold_at = "rename";
  options.hold_mark = marks / "held";
  // The weighted program writes its whole report, then pauses at the rename.
  testing::child_process weighted("zorvellix-rweighted", options);
  ASSERT_TRUE(weighted.wait_for_file(options.hold_mark, hold_timeout));
  // The plain R program runs to completion meanwhile and puts its own report in place.
  const process_result r = run_process("zorvellix-r", {dir.path(), "0\n"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // A signal at the rename does not stop the run (ASignalAtTheRenameWaitsAndTheRunSucceeds), so
  // SIGINT only lets the weighted program go on.
  weighted.send_signal(SIGINT);
  const process_result w = weighted.finish();
  EXPECT_EQ(w.exit_status, 0) << w.err;
  // The later rename wins: "output R" is exactly the whole weighted report, and no file is left
  // over from either program.
  expect_same_text(read_file(dir / "output R").value_or(""), weighted_report, "output R");
  EXPECT_EQ(testing::dir_entries(dir.path()),
            (std::set<std::string>{"output R", "ranks_classed.txt", "weights.txt"}));
}

TEST(ReportReplacement, LinksAndPermissionBits) {
  temp_dir dir;
  write_table(dir.path(), full_table());
  const std::string whole = in_process_report(r_program(), dir, "output R");
  std::filesystem::remove(dir / "output R");

  // A symbolic link: the file it leads to is replaced beside itself, with its
  // permission bits; the link stays a link.
  std::filesystem::create_directory(dir / "results");
  // The link target has mode 0640, which must carry over to the new file.
  write_file(dir / "results" / "r.txt", earlier);
  ::chmod((dir / "results" / "r.txt").c_str(), 0640);
  std::filesystem::create_symlink("results/r.txt", dir / "output R");
  process_result r = run_process("zorvellix-r", {dir.path(), "0\n"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The link itself stays a link. The file it leads to is replaced within results, keeping 0640,
  // and leaves no other entry there.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "output R"));
  expect_same_text(read_file(dir / "results" / "r.txt").value_or(""), whole, "results/r.txt");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "results" / "r.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(testing::dir_entries(dir / "results"), std::set<std::string>{"r.txt"});

  // A link to a file not there yet: the file is made, the link stays.
  std::filesystem::remove(dir / "output R");
  // A dangling link: the report is created at the link's target, and the link is kept.
  std::filesystem::create_symlink("results/new.txt", dir / "output R");
  r = run_process("zorvellix-r", {dir.path(), "0\n"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "output R"));
  expect_same_text(read_file(dir / "results" / "new.txt").value_or(""), whole, "results/new.txt");

  // A hard link: only this folder entry gets the new report.
  std::filesystem::remove(dir / "output R");
  write_file(dir / "output R", earlier);
  // Two names for one file. The new report goes only to "output R", and "other link" keeps the
  // earlier text. So the report arrives as a new file under that one name rather than being
  // written into the shared file.
  std::filesystem::create_hard_link(dir / "output R", dir / "other link");
  r = run_process("zorvellix-r", {dir.path(), "0\n"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  expect_same_text(read_file(dir / "output R").value_or(""), whole, "output R");
  EXPECT_EQ(read_file(dir / "other link"), earlier);
}

// Where the folder forbids making or renaming files, the program must write the report over the
// old file. The old file is the 3.4 MB one, so it must also be cut to the new length. In a sticky
// folder, user nobody may write root's 0666 report but may not replace it. That case therefore
// needs the run as nobody.
TEST(ReportReplacement, WhereNoFileMayBeMadeOrRenamedTheReportIsRewrittenInPlace) {
  struct place_case {
    std::string_view name;
    unsigned folder_mode;
    bool needs_other_owner;  // the report must belong to another user than the program's
  };
  // A folder that may not be written; a sticky folder, where another user's
  // report may be written but not replaced.
  for (const place_case& c : {place_case{"folder that may not be written", 0555, false},
                              place_case{"sticky folder, another user's report", 01777, true}}) {
    SCOPED_TRACE(c.name);
    const bool as_nobody = testing::running_as_root();
    // Prints a line and continues rather than calling GTEST_SKIP, so the other case still runs.
    if ((as_nobody && !testing::can_run_as_nobody()) || (c.needs_other_owner && !as_nobody)) {
      std::cout << "skipped: " << c.name << " needs root and user 65534\n";
      continue;
    }
    temp_dir dir;
    write_table(dir.path(), full_table());
    const std::string whole = in_process_report(r_program(), dir, "output R");
    std::string old;
    for (int i = 0; i < 100000; ++i) old += "  an earlier, longer report line\r\n";
    // Mode 0666 lets whichever user runs the program write the old report in place.
    write_file(dir / "output R", old);
    ::chmod((dir / "output R").c_str(), 0666);
    process_options options{dir.path(), "0\n"};
    if (as_nobody) {
      // The program is copied into the folder for user 65534 before the
      // folder's mode is set.
      options.as_nobody = true;
      // The program binary is copied from testing::executable into the folder, given mode 0755,
      // and listed among the expected entries.
      std::filesystem::copy_file(testing::executable("zorvellix-r"), dir / ".program");
      ::chmod((dir / ".program").c_str(), 0755);
    }
    ::chmod(dir.path().c_str(), c.folder_mode);
    // The folder mode is set back to 0700 straight after the run, before any check, so the folder
    // can still be inspected and removed.
    const process_result r = run_process("zorvellix-r", options);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_same_text(read_file(dir / "output R").value_or(""), whole, "output R");
    std::set<std::string> want{"output R", "ranks_classed.txt"};
    if (as_nobody) want.insert(".program");
    // The expected listing has no temporary file, since none could be made here.
    EXPECT_EQ(testing::dir_entries(dir.path()), want);
  }
}

// Input read as a stream: a huge or endless file or console takes a few MB at
// most and ends at once where a word shows.
TEST(BoundedInput, HugeAndEndlessInputs) {
  // Each case gives a program, a setup, an optional file for standard input, an expected status
  // and a diagnostic template. Status 0 expects an empty diagnostic stream and a well-formed
  // report.
  struct input_case {
    std::string_view name;
    std::string_view program = "zorvellix-r";
    std::function<void(const temp_dir&)> setup;
    std::filesystem::path stdin_path{};
    int status = 0;
    std::string err{};  // after "<program>: severe (N): "; %d: the directory
  };
  const auto table = [](const temp_dir& dir) { write_table(dir.path(), full_table()); };
  const input_case cases[] = {
      {.name = "table followed by a gigabyte",
       .setup =
           [](const temp_dir& dir) {
             // resize_file pads the table with zero bytes up to 1 << 30 = 1073741824 bytes. The
             // run must still succeed, reading only what it needs.
             write_file(dir / "ranks_classed.txt", testing::table_text(full_table()) + "\n");
             std::filesystem::resize_file(dir / "ranks_classed.txt", std::uintmax_t(1) << 30);
           }},
      {.name = "table is /dev/zero",
       .setup =
           [](const temp_dir& dir) {
             // An endless stream of zero bytes in place of the table must end at once with a
             // syntax error on unit 10.
             std::filesystem::create_symlink("/dev/zero", dir / "ranks_classed.txt");
           },
       .status = 59,
       .err = "list-directed I/O syntax error, unit 10, file %d/ranks_classed.txt"},
      {.name = "weights are /dev/zero",
       .program = "zorvellix-rweighted",
       .setup =
           [table](const temp_dir& dir) {
             table(dir);
             // The same for the weights of the weighted program, reported on unit 18.
             std::filesystem::create_symlink("/dev/zero", dir / "weights.txt");
           },
       .status = 59,
       .err = "list-directed I/O syntax error, unit 18, file %d/weights.txt"},
      {.name = "console is /dev/zero",
       .setup = table,
       .stdin_path = "/dev/zero",
       .status = 59,
       .err = "list-directed I/O syntax error, unit 5, file stdin"},
  };
  for (const input_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    c.setup(dir);
    process_options options{dir.path(), "2\n"};
    options.stdin_path = c.stdin_path;
    // 256L << 20 bytes = 256 MiB of address space. No limit is set under the sanitizers, whose
    // shadow memory reserves far more address space.
    if (!testing::sanitized) options.address_space_limit = 256L << 20;
    const process_result r = run_process(c.program, options);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.err, c.status == 0
                         ? ""
                         : std::string(c.program) + ": severe (" + std::to_string(c.status) +
                               "): " + replace_dir(c.err, dir) + "\n");
    // A normal run peaks near 7 MB (26 MB under the sanitizers).
    EXPECT_LT(r.max_rss_kb, testing::sanitized ? 64L << 10 : 32L << 10) << "peak memory in KiB";
    // Only successful runs have a report. The returned sections are unused, because the EXPECTs
    // inside checked_report do the checking.
    if (c.status == 0) checked_report(read_file(dir / "output R"), r_headings, r_widths);
  }
}

// ------------------------------------------------- the other three programs

// Copies the example rank table and weights into `dir`.
void copy_examples(const temp_dir& dir) {
  // The examples folder beside the tests folder, found from this source file's path at compile
  // time.
  const std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
  for (std::string_view name : {"ranks_classed.txt", "weights.txt"}) {
    const auto text = read_file(examples / name);
    // A failed ASSERT returns only from copy_examples. The calling test goes on, and its later
    // checks then fail.
    ASSERT_TRUE(text) << "missing example " << name;
    write_file(dir / name, *text);
  }
}

// The example table's valid study counts, by marker number from 1.
std::vector<int> example_valid_counts(const temp_dir& dir) {
  // Reads the table as whitespace-separated numbers, eight per marker: seven ranks, then the
  // class. A rank counts as valid when its float value is not testing::missing.
  std::istringstream in(read_file(dir / "ranks_classed.txt").value_or(""));
  std::vector<int> counts;
  for (int m = 0; m < markers; ++m) {
    int valid = 0;
    for (int j = 0; j < 8; ++j) {
      double v = 0;
      in >> v;
      if (j < 7 && float(v) != testing::missing) ++valid;
    }
    counts.push_back(valid);
  }
  // The stream is still good only if all 13580 x 8 reads succeeded.
  EXPECT_TRUE(in) << "the example table did not parse as 13580 x 8 numbers";
  return counts;
}

TEST(OtherPrograms, ZorvellixQOnTheExampleData) {
  temp_dir dir;
  copy_examples(dir);
  write_file(dir / "output R", earlier);
  // Q with 2 runs writes "output Q". The earlier "output R" must be left as it was.
  const process_result r = run_process("zorvellix-q", {dir.path(), "2\n"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  expect_same_text(r.out, testing::normal_console(program_kind::q, 2), "console");
  EXPECT_EQ(read_file(dir / "output R"), earlier);
  const auto sections = checked_report(
      read_file(dir / "output Q"),
      {"gene id", "Q", "right-sided P-value for Q", "left-sided P-value for Q"}, q_widths);
  if (!sections) return;
  expect_p_values(sections->values[2], false);
  expect_p_values(sections->values[3], false);
  // A marker with at most one valid study has Q 0 in every table, and every
  // rank is finite: its right-sided P-value is exactly 1.
  const std::vector<int> valid = example_valid_counts(dir);
  int checked = 0;
  for (std::size_t k = 0; k < sections->values[0].size(); ++k) {
    const int m = std::stoi(sections->values[0][k]);
    if (valid[std::size_t(m - 1)] > 1) continue;
    ++checked;
    // Q right-aligned in its 36-character field: 30 blanks then "0.0000".
    EXPECT_EQ(sections->values[1][k], std::string(30, ' ') + "0.0000") << "marker " << m;
    EXPECT_EQ(sections->values[2][k], "      1.0000000000000000") << "marker " << m;
  }
  // Guards against the special case never being exercised.
  EXPECT_GT(checked, 0) << "the example data should hold markers with at most one study";
}

TEST(OtherPrograms, ZorvellixTovalmineOnTheExampleData) {
  temp_dir dir;
  copy_examples(dir);
  // Input "500\n1\n" answers the limit prompt with 500 and asks for 1 run, matching
  // normal_console(kind, 1, 500).
  const process_result r = run_process("zorvellix-tovalmine", {dir.path(), "500\n1\n"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  expect_same_text(r.out, testing::normal_console(program_kind::tovalmine, 1, 500), "console");
  const auto sections = checked_report(
      read_file(dir / "output Tovalmine"),
      {"gene id", "Q", "left-sided P-value for Tovalmine", "right-sided P-value for Tovalmine"},
      q_widths);
  if (!sections) return;
  // NaN is accepted in both P-value sections of this report.
  expect_p_values(sections->values[2], true);
  expect_p_values(sections->values[3], true);
  // Sections 1 and 2 are those of ZORVELLIX Q on the same table.
  const process_result q = run_process("zorvellix-q", {dir.path(), "0\n"});
  ASSERT_EQ(q.exit_status, 0) << q.err;
  const auto q_sections = testing::split_report(read_file(dir / "output Q").value_or(""));
  ASSERT_TRUE(q_sections);
  EXPECT_EQ(sections->values[0], q_sections->values[0]);
  EXPECT_EQ(sections->values[1], q_sections->values[1]);
}

TEST(OtherPrograms, ZorvellixRWeightedLooksLikeRAndReplacesItsReport) {
  temp_dir dir;
  copy_examples(dir);
  // R is run first with 2 runs, so "output R" already exists when the weighted program runs.
  const process_result r = run_process("zorvellix-r", {dir.path(), "2\n"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const process_result w = run_process("zorvellix-rweighted", {dir.path(), "2\n"});
  EXPECT_EQ(w.exit_status, 0);
  EXPECT_EQ(w.err, "");
  // The weighted program's console must match R's exactly for the same run count.
  expect_same_text(w.out, r.out, "console of zorvellix-rweighted against zorvellix-r");
  checked_report(read_file(dir / "output R"), r_headings, r_widths);
  // Without draws the weighted report is fixed: after a run of zorvellix-r,
  // "output R" holds exactly the weighted report.
  const process_result w0 = run_process("zorvellix-rweighted", {dir.path(), "0\n"});
  EXPECT_EQ(w0.exit_status, 0) << w0.err;
  expect_same_text(w0.out, testing::normal_console(program_kind::r, 0), "console");
  // The zero-run weighted report is fixed. It must equal the in-process weighted report and differ
  // from R's, which shows the file was replaced rather than left over from zorvellix-r.
  const std::string weighted = in_process_report(rweighted_program(), dir, "output R");
  expect_same_text(read_file(dir / "output R").value_or(""), weighted, "output R");
  EXPECT_NE(weighted, in_process_report(r_program(), dir, "output R"));
}

TEST(OtherPrograms, DiagnosticsOfTovalmineAndRWeighted) {
  const auto table = [](const temp_dir& dir) { write_table(dir.path(), full_table()); };
  const std::vector<failure_case> cases = {
      {.name = "tovalmine: a word at the limit prompt",
       .program = "zorvellix-tovalmine",
       .setup = table,
       .input = "five\n2\n",
       .status = 59,
       .text = "list-directed I/O syntax error, unit 5, file stdin",
       .console =
           [] {
             // Reading the limit fails, so the console ends at the limit prompt, before any
             // run-count prompt.
             return testing::banner(program_kind::tovalmine) + console_line("Enter the limit");
           }},
      {.name = "tovalmine: missing table",
       .program = "zorvellix-tovalmine",
       .input = "5\n2\n",
       .status = 29,
       .text = "file not found, unit 10, file %d/ranks_classed.txt",
       .ranks_absent_after = true},
      {.name = "rweighted: missing weights, earlier report kept",
       .program = "zorvellix-rweighted",
       .setup =
           [table](const temp_dir& dir) {
             // The weights file is never written. Its absence must stop the run with the earlier
             // report kept, and must not make the program create weights.txt.
             table(dir);
             write_file(dir / "output R", earlier);
           },
       .status = 29,
       .text = "file not found, unit 18, file %d/weights.txt",
       .console = [] { return testing::dialogue_console(program_kind::r, 5); },
       .report_after = earlier,
       .weights_absent_after = true},
      {.name = "rweighted: short weights",
       .program = "zorvellix-rweighted",
       .setup =
           [table](const temp_dir& dir) {
             table(dir);
             // Six numbers in "weights.txt" are too few, so reading unit 18 hits end of file. No
             // report may be made.
             write_file(dir / "weights.txt", "1 1 1\n1 1 1\n");
           },
       .status = 24,
       .text = "end-of-file during read, unit 18, file %d/weights.txt"},
      {.name = "rweighted: a bad table stops before the weights",
       .program = "zorvellix-rweighted",
       .setup =
           [](const temp_dir& dir) { write_file(dir / "ranks_classed.txt", "study1 study2\n"); },
       .status = 59,
       .text = "list-directed I/O syntax error, unit 10, file %d/ranks_classed.txt",
       .weights_absent_after = true},
  };
  run_failure_cases(cases);
}

}  // namespace
}  // namespace zorvellix
