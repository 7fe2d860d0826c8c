// Tests of the process harness itself: the hold library stops a child at the
// named call, the child's standard input, address space and peak memory are
// what the options say. Most run the small probe program; one holds a real
// program in the middle of its report.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "flow_helpers.h"

namespace zorvellix {
namespace {

using testing::child_process;
using testing::dir_entries;
using testing::process_options;
using testing::process_result;
using testing::read_file;
using testing::temp_dir;

constexpr auto mark_timeout = std::chrono::seconds(60);

const std::string probe = testing::test_tool("harness_probe").string();

TEST(Harness, WriteHoldStopsRightAfterTheWriteThatReachesTheCount) {
  // The probe writes 3000 bytes, 100 a call; SIGTERM comes during the hold.
  struct hold_case {
    std::string_view call;
    std::string_view hold_at;
    std::string_view signals;  // the probe's disposition of SIGTERM
    std::size_t size_at_hold;
    int exit_status;  // -1: ended by SIGTERM
    std::string_view out;
    std::size_t size_at_end;
  };
  for (const hold_case& c : {
           hold_case{"write", "write:1000", "", 1000, -1, "", 1000},
           hold_case{"writev", "write:1001", "", 1100, -1, "", 1100},
           hold_case{"pwrite64", "write:2999", "", 3000, -1, "", 3000},
           // A blocked signal ends the hold: the probe writes on, then ends
           // on the signal when it lets it in.
           hold_case{"pwrite", "write:1", "blocked", 100, -1, "done\n", 3000},
           // So does a handler that returns: the probe sees its flag.
           hold_case{"pwrite", "write:1500", "caught", 1500, 0, "stopped at 1500\n", 1500},
       }) {
    SCOPED_TRACE(std::string(c.call) + " " + std::string(c.hold_at) + " " + std::string(c.signals));
    temp_dir dir, marks;
    process_options options{dir.path()};
    options.env = {{"HARNESS_PROBE", std::string(c.call)},
                   {"PROBE_FILE", (dir / "data").string()},
                   {"PROBE_BYTES", "3000"},
                   {"PROBE_SIGNALS", std::string(c.signals)}};
    options.hold_at = c.hold_at;
    options.hold_mark = marks / "held";
    child_process child(probe, options);
    ASSERT_TRUE(child.wait_for_file(options.hold_mark, mark_timeout));
    // Still held a moment later: the write that reached the count is whole,
    // nothing after it was written.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read_file(dir / "data").value_or("").size(), c.size_at_hold);
    EXPECT_EQ(dir_entries(dir.path()), std::set<std::string>{"data"});
    child.send_signal(SIGTERM);
    const process_result r = child.finish();
    EXPECT_EQ(r.exit_status, c.exit_status);
    EXPECT_EQ(r.signal, c.exit_status < 0 ? SIGTERM : 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "data").value_or("").size(), c.size_at_end);
  }
}

TEST(Harness, RenameHoldWaitsForAPendingSignal) {
  for (std::string_view call : {"rename", "renameat", "renameat2"}) {
    SCOPED_TRACE(call);
    temp_dir dir, marks;
    testing::write_file(dir / "from", "x");
    process_options options{dir.path()};
    options.env = {{"HARNESS_PROBE", std::string(call)},
                   {"PROBE_FILE", (dir / "from").string()},
                   {"PROBE_TO", (dir / "to").string()}};
    options.hold_at = "rename";
    options.hold_mark = marks / "held";
    child_process child(probe, options);
    ASSERT_TRUE(child.wait_for_file(options.hold_mark, mark_timeout));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dir_entries(dir.path()), std::set<std::string>{"from"});
    // The probe blocks the signal around its rename: the rename ends, then
    // the signal ends the probe.
    child.send_signal(SIGTERM);
    const process_result r = child.finish();
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.out, "renamed 0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir_entries(dir.path()), std::set<std::string>{"to"});
  }
}

TEST(Harness, AMistypedHoldIsRefusedAtTheStart) {
  for (std::string_view hold_at : {"write:", "write:0", "write:12x", "write", "renames"}) {
    SCOPED_TRACE(hold_at);
    temp_dir dir;
    process_options options{dir.path()};
    options.env = {{"HARNESS_PROBE", "stdin"}, {"PROBE_BYTES", "0"}};
    options.hold_at = hold_at;
    const process_result r = testing::run_process(probe, options);
    EXPECT_EQ(r.exit_status, 125);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hold shim: ZORVELLIX_HOLD_AT must be write:N or rename\n");
  }
}

TEST(Harness, StandardInputFromAFileOrThePipe) {
  struct input_case {
    std::string_view name;
    std::filesystem::path stdin_path;
    std::string_view out;
  };
  for (const input_case& c : {
           input_case{"piped input", {}, "read 6\n"},
           input_case{"/dev/zero", "/dev/zero", "read 1000000\n"},
       }) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    process_options options{dir.path(), "12345\n"};
    options.env = {{"HARNESS_PROBE", "stdin"}, {"PROBE_BYTES", "1000000"}};
    options.stdin_path = c.stdin_path;
    const process_result r = testing::run_process(probe, options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Harness, AddressSpaceLimitRefusesALargeAllocation) {
  if (testing::sanitized) GTEST_SKIP() << "a sanitizer reserves more address space than any limit";
  temp_dir dir;
  process_options options{dir.path()};
  options.env = {{"HARNESS_PROBE", "allocate"}, {"PROBE_BYTES", std::to_string(512L << 20)}};
  options.address_space_limit = 256L << 20;
  const process_result r = testing::run_process(probe, options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "refused\n");
}

TEST(Harness, PeakMemoryOfTheChild) {
  constexpr long touched_kb = 64 << 10;
  for (long kb : {0L, touched_kb}) {
    SCOPED_TRACE(kb);
    temp_dir dir;
    process_options options{dir.path()};
    options.env = {{"HARNESS_PROBE", "allocate"}, {"PROBE_BYTES", std::to_string(kb << 10)}};
    const process_result r = testing::run_process(probe, options);
    EXPECT_EQ(r.out, "allocated\n") << r.err;
    EXPECT_GT(r.max_rss_kb, 0);
    if (kb == 0)
      EXPECT_LT(r.max_rss_kb, touched_kb);
    else
      EXPECT_GE(r.max_rss_kb, touched_kb);
  }
}

// The sizes of the files in `dir`.
std::map<std::string, std::uintmax_t> file_sizes(const temp_dir& dir) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const std::string& name : dir_entries(dir.path()))
    sizes[name] = std::filesystem::file_size(dir / name);
  return sizes;
}

TEST(Harness, ZorvellixRHeldWhileWritingItsReportEndsOnAnInterrupt) {
  temp_dir dir, marks;
  testing::write_table(dir.path(), testing::random_table(13580, 7));
  process_options options{dir.path(), "0\n"};
  options.hold_at = "write:1000";
  options.hold_mark = marks / "held";
  child_process child("zorvellix-r", options);
  ASSERT_TRUE(child.wait_for_file(options.hold_mark, mark_timeout));
  // Whatever file the report goes to first holds the counted bytes, and
  // nothing more is written while the program is held.
  const auto sizes = file_sizes(dir);
  std::uintmax_t largest = 0;
  for (const auto& [name, size] : sizes)
    if (name != "ranks_classed.txt") largest = std::max(largest, size);
  EXPECT_GE(largest, 1000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(file_sizes(dir), sizes);
  child.send_signal(SIGINT);
  const process_result r = child.finish();
  EXPECT_EQ(r.exit_status, 128 + SIGINT) << r.err;
}

}  // namespace
}  // namespace zorvellix
