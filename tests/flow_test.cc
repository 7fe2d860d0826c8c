// Whole-flow tests, in-process: each program runs on a small table in a fresh
// directory with a fixed clock, and its whole console and report are compared
// with values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "flow_helpers.h"
#include "q_program.h"
#include "r_program.h"
#include "rweighted_program.h"
#include "tovalmine_program.h"

namespace zorvellix {
namespace {

using testing::console_line;
using testing::expect_same_text;
using testing::marker_row;
using testing::missing;
using testing::program_kind;
using testing::read_file;
using testing::report_marker_order;
using testing::report_text;
using testing::run_flow;
using testing::temp_dir;
using testing::write_file;
using testing::write_table;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<std::string_view, 4> r_headings = {
    "gene id", "mean", "right-sided P-value for mean", "left-sided P-value for mean"};
constexpr std::array<std::string_view, 4> q_headings = {"gene id", "Q", "right-sided P-value for Q",
                                                        "left-sided P-value for Q"};
constexpr std::array<std::string_view, 4> tovalmine_headings = {
    "gene id", "Q", "left-sided P-value for Tovalmine", "right-sided P-value for Tovalmine"};

marker_row only_first_study(float rank, float class_value) {
  return {{rank, missing, missing, missing, missing, missing, missing}, class_value};
}

// Per marker (by marker number, from 1) the metric and the two values of the
// report's third and fourth sections; the rows are put in report order.
using marker_values = std::vector<std::array<double, 3>>;

std::string expected_report(const std::vector<marker_row>& rows,
                            const std::array<std::string_view, 4>& headings,
                            const marker_values& values, int metric_width, int metric_decimals) {
  std::vector<std::array<double, 4>> lines;
  for (int m : report_marker_order(rows)) {
    const auto& v = values[std::size_t(m - 1)];
    lines.push_back({double(m), v[0], v[1], v[2]});
  }
  return report_text(headings, lines, metric_width, metric_decimals);
}

std::string report_of(const temp_dir& dir, std::string_view name) {
  return read_file(dir / name).value_or("<no report file>");
}

// ------------------------------------------------------------------ R

// Two classes of two markers, only study 1 valid: ranks 1, 1 (class 1) and
// 3, 3 (class 2). Each run makes exactly three draws (K = 4, 3, 2), and a
// block's counts depend only on how many of its two rows receive a 3. The
// permutations (sorted row r takes the value of row p(r)) were worked out from
// the minimal standard generator on its own:
//   seed 123457: runs 1-3 give (3,2,1,4), (2,1,4,3), (1,3,2,4);
//   seed 10204 (clock 01:02:03): (2,3,4,1), (3,4,2,1), (3,2,4,1).
// Sorted rows 1-2 hold class 2 (value 3), rows 3-4 class 1 (value 1).
const std::vector<marker_row> two_blocks = {only_first_study(1, 1), only_first_study(1, 1),
                                            only_first_study(3, 2), only_first_study(3, 2)};

TEST(RFlow, FixedSeedRunsGiveTheHandCountedPValues) {
  struct seeded_case {
    time_of_day clock;
    int runs;
    // Counts over all runs: class 2 right and left, class 1 right and left.
    std::array<double, 4> counts;
  };
  const seeded_case cases[] = {
      {{0, 0, 0}, 1, {1, 2, 2, 1}},  // 00:00:00 seeds 123457
      {{0, 0, 0}, 3, {4, 6, 6, 4}},
      {{1, 2, 3}, 3, {2, 6, 6, 2}},  // seed 10204
  };
  for (const seeded_case& c : cases) {
    SCOPED_TRACE("clock " + std::to_string(c.clock.hour) + ":" + std::to_string(c.clock.minute) +
                 ":" + std::to_string(c.clock.second) + ", runs " + std::to_string(c.runs));
    temp_dir dir;
    write_table(dir.path(), two_blocks);
    const auto result =
        run_flow(r_program(), dir.path(), std::to_string(c.runs) + "\n", 4, c.clock);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    EXPECT_EQ(result.clock_reads, 1);  // once, at the first draw
    expect_same_text(result.console, testing::normal_console(program_kind::r, c.runs), "console");
    const double total = 2.0 * c.runs;
    const std::array<double, 3> class1 = {1.0, c.counts[2] / total, c.counts[3] / total};
    const std::array<double, 3> class2 = {3.0, c.counts[0] / total, c.counts[1] / total};
    expect_same_text(
        report_of(dir, "output R"),
        expected_report(two_blocks, r_headings, {class1, class1, class2, class2}, 24, 16),
        "output R");
  }
}

TEST(RFlow, NoRunsGiveNaNPValuesWithoutReadingTheClock) {
  for (int runs : {0, -5}) {
    SCOPED_TRACE("runs " + std::to_string(runs));
    temp_dir dir;
    write_table(dir.path(), two_blocks);
    const auto result = run_flow(r_program(), dir.path(), std::to_string(runs) + "\n", 4);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    EXPECT_EQ(result.clock_reads, 0);
    expect_same_text(result.console, testing::normal_console(program_kind::r, runs), "console");
    expect_same_text(
        report_of(dir, "output R"),
        expected_report(two_blocks, r_headings,
                        {{{1, nan, nan}, {1, nan, nan}, {3, nan, nan}, {3, nan, nan}}}, 24, 16),
        "output R");
  }
}

TEST(RFlow, TypedRunCounts) {
  struct typed_case {
    std::string_view typed;
    int runs;
  };
  const typed_case cases[] = {
      {"12.7\n", 12}, {"-2.5\n", -2},     {"1E1\n", 10},   {"1d0\n", 1}, {",\n", 0},
      {"/\n", 0},     {"\n\n  3 8\n", 3}, {"\t+2\r\n", 2}, {"2*4\n", 4},
  };
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.typed);
    temp_dir dir;
    write_table(dir.path(), two_blocks);
    const auto result = run_flow(r_program(), dir.path(), std::string(c.typed), 4);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    expect_same_text(result.console, testing::normal_console(program_kind::r, c.runs), "console");
  }
}

// Each study holds one value on all its valid rows, so every shuffle gives
// back the same table and every run the same counts, whatever the seed. After
// rescaling to 6 markers: study 1 (5 valid) holds 6, study 2 (3 valid) 12,
// study 3 (2 valid) 3. Marker 5 has no valid study.
//   marker  studies  mean  Q   class
//   1       1        6     0     2
//   2       1,2      9    18     2
//   3       1,3      4.5   4.5   2
//   4       1,2,3    7    42     1
//   5       -        NaN   0     1
//   6       1,2      9    18     1
const std::vector<marker_row> seed_free = {
    {{5, missing, missing, missing, missing, missing, missing}, 2},
    {{5, 6, missing, missing, missing, missing, missing}, 2},
    {{5, missing, 1, missing, missing, missing, missing}, 2},
    {{5, 6, 1, missing, missing, missing, missing}, 1},
    {{missing, missing, missing, missing, missing, missing, missing}, 1},
    {{5, 6, missing, missing, missing, missing, missing}, 1},
};

TEST(RFlow, BlocksThatNoShuffleChangesGiveExactFractions) {
  // Class 2 means {6, 9, 4.5}, class 1 {7, NaN, 9}: a tie counts in both
  // tails, the NaN in neither, and the NaN marker's own P-values are 0.
  const marker_values want = {
      {6, 2 / 3.0, 2 / 3.0}, {9, 1 / 3.0, 1.0}, {4.5, 1.0, 1 / 3.0},
      {7, 2 / 3.0, 1 / 3.0}, {nan, 0.0, 0.0},   {9, 1 / 3.0, 2 / 3.0},
  };
  for (time_of_day clock : {time_of_day{0, 0, 0}, time_of_day{13, 14, 15}}) {
    temp_dir dir;
    write_table(dir.path(), seed_free);
    const auto result = run_flow(r_program(), dir.path(), "\n\n  2   7\n", 6, clock);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    expect_same_text(result.console, testing::normal_console(program_kind::r, 2), "console");
    expect_same_text(report_of(dir, "output R"),
                     expected_report(seed_free, r_headings, want, 24, 16), "output R");
  }
}

TEST(RFlow, ExistingReportIsReplacedWhole) {
  temp_dir dir;
  write_table(dir.path(), two_blocks);
  write_file(dir / "output R", std::string(100000, 'x') + "\r\n");
  const auto result = run_flow(r_program(), dir.path(), "0\n", 4);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  expect_same_text(
      report_of(dir, "output R"),
      expected_report(two_blocks, r_headings,
                      {{{1, nan, nan}, {1, nan, nan}, {3, nan, nan}, {3, nan, nan}}}, 24, 16),
      "output R");
}

// ------------------------------------------------------------------ Q

TEST(QFlow, SeedFreeBlocksGiveExactFractionsOnQ) {
  // Class 2 Q {0, 18, 4.5}, class 1 {42, 0, 18}. Markers 1 and 5 have at most
  // one valid study: Q 0 in every table, so their right-sided P-value is 1.
  const marker_values want = {
      {0, 1.0, 1 / 3.0},  {18, 1 / 3.0, 1.0}, {4.5, 2 / 3.0, 2 / 3.0},
      {42, 1 / 3.0, 1.0}, {0, 1.0, 1 / 3.0},  {18, 2 / 3.0, 2 / 3.0},
  };
  temp_dir dir;
  write_table(dir.path(), seed_free);
  write_file(dir / "output R", "an earlier report\r\n");
  const auto result = run_flow(q_program(), dir.path(), "1\n", 6);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  expect_same_text(result.console, testing::normal_console(program_kind::q, 1), "console");
  expect_same_text(report_of(dir, "output Q"), expected_report(seed_free, q_headings, want, 36, 4),
                   "output Q");
  EXPECT_EQ(read_file(dir / "output R"), "an earlier report\r\n");
}

TEST(QFlow, NoRunsStillShowTheObservedQ) {
  temp_dir dir;
  write_table(dir.path(), seed_free);
  const auto result = run_flow(q_program(), dir.path(), "0\n", 6);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  const marker_values want = {{0, nan, nan},  {18, nan, nan}, {4.5, nan, nan},
                              {42, nan, nan}, {0, nan, nan},  {18, nan, nan}};
  expect_same_text(report_of(dir, "output Q"), expected_report(seed_free, q_headings, want, 36, 4),
                   "output Q");
}

// ------------------------------------------------------------------ Tovalmine

TEST(TovalmineFlow, BandsAndTheTailRuleOnSeedFreeBlocks) {
  // Each marker's simulated mean and Q equal its observed ones in every run.
  // Means: class 2 {6, 9, 4.5}, class 1 {7, NaN, 9}; Q: class 2 {0, 18, 4.5},
  // class 1 {42, 0, 18}. Per case and marker: left-sided, right-sided P.
  struct limit_case {
    int limit;
    std::array<std::array<double, 2>, 6> p;
  };
  const limit_case cases[] = {
      // A negative limit: every band empty, 0/0 everywhere.
      {-1, {{{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}}}},
      // Limit 0: only the marker itself (distinct means in each block).
      {0, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {nan, nan}, {1, 1}}}},
      // Limit 3: marker 1's band [3, 9] holds 6, 9 (its upper bound) and 4.5;
      // marker 2's [6, 12] holds 6 (its lower bound) and 9; marker 3's
      // [1.5, 7.5] holds 6 and 4.5; markers 4 and 6 hold 7 and 9.
      {3, {{{1 / 3.0, 1}, {1, 0.5}, {1, 0.5}, {1, 0.5}, {nan, nan}, {0.5, 1}}}},
      // Every finite mean of the block lies in the band: class 2 gives the
      // P-values of Q; class 1 leaves out the NaN mean of marker 5.
      {2147483647,
       {{{1 / 3.0, 1}, {1, 1 / 3.0}, {2 / 3.0, 2 / 3.0}, {1, 0.5}, {nan, nan}, {0.5, 1}}}},
  };
  const double q[] = {0, 18, 4.5, 42, 0, 18};
  for (const limit_case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    temp_dir dir;
    write_table(dir.path(), seed_free);
    const auto result =
        run_flow(tovalmine_program(), dir.path(), std::to_string(c.limit) + "\n2\n", 6);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    expect_same_text(result.console, testing::normal_console(program_kind::tovalmine, 2, c.limit),
                     "console");
    marker_values want;
    for (std::size_t m = 0; m < 6; ++m) want.push_back({q[m], c.p[m][0], c.p[m][1]});
    expect_same_text(report_of(dir, "output Tovalmine"),
                     expected_report(seed_free, tovalmine_headings, want, 36, 4),
                     "output Tovalmine");
  }
}

// Two blocks of one marker, study 1 only: ranks 1 (class 1) and 3 (class 2).
// Each run makes one draw, and the two ranks change places when it lies below
// one half. Seed 123457 draws 0.966, 0.261, 0.766 (a swap in run 2 only);
// seed 10204 (clock 01:02:03) draws 0.080 first (a swap).
const std::vector<marker_row> one_marker_blocks = {only_first_study(1, 1), only_first_study(3, 2)};

TEST(RFlow, ABlockOfOneMarkerCountsItsOwnSimulatedValueOnly) {
  temp_dir dir;
  write_table(dir.path(), one_marker_blocks);
  const auto result = run_flow(r_program(), dir.path(), "3\n", 2);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  // Marker 1 (1) meets 1, 3, 1; marker 2 (3) meets 3, 1, 3.
  expect_same_text(report_of(dir, "output R"),
                   expected_report(one_marker_blocks, r_headings,
                                   {{{1, 1.0, 2 / 3.0}, {3, 2 / 3.0, 1.0}}}, 24, 16),
                   "output R");
}

TEST(TovalmineFlow, ABlockOfOneMarkerCountsOnlyWhenItsOwnMeanIsInTheBand) {
  struct band_case {
    time_of_day clock;
    int limit;
    double p;  // both P-values of both markers (Q is 0 everywhere)
  };
  const band_case cases[] = {
      {{0, 0, 0}, 0, 1.0},  // no swap: each mean is its own
      {{1, 2, 3}, 0, nan},  // swapped: 3 lies outside [1, 1], 1 outside [3, 3]
      {{1, 2, 3}, 1, nan},  // nor in [0, 2] and [2, 4]
      {{1, 2, 3}, 2, 1.0},  // 3 is the upper bound of [-1, 3], 1 the lower of [1, 5]
  };
  for (const band_case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", clock hour " +
                 std::to_string(c.clock.hour));
    temp_dir dir;
    write_table(dir.path(), one_marker_blocks);
    const auto result =
        run_flow(tovalmine_program(), dir.path(), std::to_string(c.limit) + "\n1\n", 2, c.clock);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    expect_same_text(report_of(dir, "output Tovalmine"),
                     expected_report(one_marker_blocks, tovalmine_headings,
                                     {{{0, c.p, c.p}, {0, c.p, c.p}}}, 36, 4),
                     "output Tovalmine");
  }
}

TEST(TovalmineFlow, NoRunsGiveNaNAndNoRunLines) {
  temp_dir dir;
  write_table(dir.path(), seed_free);
  const auto result = run_flow(tovalmine_program(), dir.path(), "5\n0\n", 6);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  EXPECT_EQ(result.clock_reads, 0);
  expect_same_text(result.console, testing::normal_console(program_kind::tovalmine, 0, 5),
                   "console");
  const marker_values want = {{0, nan, nan},  {18, nan, nan}, {4.5, nan, nan},
                              {42, nan, nan}, {0, nan, nan},  {18, nan, nan}};
  expect_same_text(report_of(dir, "output Tovalmine"),
                   expected_report(seed_free, tovalmine_headings, want, 36, 4), "output Tovalmine");
}

TEST(TovalmineFlow, LimitAndRunCountAreReadFromSeparateLines) {
  // "5 2" on one line: the rest of the limit's line is dropped, so the run
  // count comes from the next line.
  temp_dir dir;
  write_table(dir.path(), seed_free);
  const auto result = run_flow(tovalmine_program(), dir.path(), "5 2\n1\n", 6);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  expect_same_text(result.console, testing::normal_console(program_kind::tovalmine, 1, 5),
                   "console");
}

TEST(TovalmineFlow, AWordAtTheLimitPromptStopsBeforeTheRunPrompt) {
  temp_dir dir;
  write_table(dir.path(), seed_free);
  const auto result = run_flow(tovalmine_program(), dir.path(), "five\n2\n", 6);
  EXPECT_EQ(result.error_number, 59);
  EXPECT_EQ(result.error_text, "list-directed I/O syntax error, unit 5, file stdin");
  expect_same_text(result.console,
                   testing::banner(program_kind::tovalmine) + console_line("Enter the limit"),
                   "console");
  EXPECT_FALSE(read_file(dir / "output Tovalmine"));
}

// ------------------------------------------------------------------ R weighted

// Studies 1-3 valid only in markers 1 and 2 (factor 2), studies 4-7 only in
// marker 4 (factor 4): after rescaling marker 1 holds 1, 6, 2, marker 2 holds
// 1, 2, 4, marker 4 holds 20, 24, 28, 32, and marker 3 has no valid study.
// Markers 3 and 4 (class 2) get the same simulated value in every run.
const std::vector<marker_row> weighted_table = {
    {{0.5f, 3, 1, missing, missing, missing, missing}, 1},
    {{0.5f, 1, 2, missing, missing, missing, missing}, 1},
    {{missing, missing, missing, missing, missing, missing, missing}, 2},
    {{missing, missing, missing, 5, 6, 7, 8}, 2},
};

// The report lines of one marker (by marker number) in sections 2 to 4.
std::map<int, std::array<std::string, 3>> lines_by_marker(const std::string& report) {
  std::map<int, std::array<std::string, 3>> by_marker;
  const auto sections = testing::split_report(report);
  if (!sections) {
    ADD_FAILURE() << "not a report of 4 + 4 x S lines";
    return by_marker;
  }
  for (std::size_t k = 0; k < sections->values[0].size(); ++k) {
    const int marker = std::stoi(sections->values[0][k]);
    by_marker[marker] = {sections->values[1][k], sections->values[2][k], sections->values[3][k]};
  }
  return by_marker;
}

std::string field(double v) {
  std::string line = testing::value_line(v, 24, 16);
  return line.substr(0, line.size() - 2);
}

TEST(RWeightedFlow, ConsoleIsThatOfRAndWeightedMeansAreExact) {
  temp_dir dir;
  write_table(dir.path(), weighted_table);
  write_file(dir / "weights.txt", "1 1 1 1 1 1 1\n");
  const auto result = run_flow(rweighted_program(), dir.path(), "3\n", 4);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  expect_same_text(result.console, testing::normal_console(program_kind::r, 3), "console");
  auto lines = lines_by_marker(report_of(dir, "output R"));
  ASSERT_EQ(lines.size(), 4u);
  // 1, 6, 2: each normalised weight rounded to single, the total stored in
  // single after each study. 1, 2, 4: the last sum lies halfway and goes to
  // the even neighbour. No valid study: 0, which ties with itself.
  EXPECT_EQ(lines[1][0], "      3.0000002384185791");
  EXPECT_EQ(lines[2][0], "      2.3333334922790527");
  EXPECT_EQ(lines[3][0], "      0.0000000000000000");
  EXPECT_EQ(lines[4][0], "     26.0000000000000000");
  // Class 2 compares 0 and 26 in every run.
  EXPECT_EQ(lines[3][1], field(1.0));
  EXPECT_EQ(lines[3][2], field(0.5));
  EXPECT_EQ(lines[4][1], field(0.5));
  EXPECT_EQ(lines[4][2], field(1.0));
}

TEST(RWeightedFlow, WeightsWrittenInAnyLayoutGiveTheSameReport) {
  const auto report_with = [](std::string_view weights) {
    temp_dir dir;
    write_table(dir.path(), weighted_table);
    write_file(dir / "weights.txt", weights);
    const auto result = run_flow(rweighted_program(), dir.path(), "4\n", 4, {8, 9, 10});
    EXPECT_EQ(result.error_number, 0) << weights << ": " << result.error_text;
    return report_of(dir, "output R");
  };
  const std::string baseline = report_with("1 1 1 1 1 1 1\n");
  for (std::string_view weights : {
           "1\n1\n1\n1\n1\n1\n1\n",
           "1,1,1,1,1,1,1\r\n",
           "7*2",
           "\n  4\t4 4 4\n4 4 4 9 9\nnot read\n",
       }) {
    SCOPED_TRACE(weights);
    expect_same_text(report_with(weights), baseline, "output R");
  }
}

TEST(RWeightedFlow, NullsSlashesAndZeroWeightSums) {
  struct weights_case {
    std::string_view weights;
    std::array<std::string_view, 4> mean;  // markers 1 to 4
  };
  const weights_case cases[] = {
      // A null value leaves study 2's weight at 0: marker 1 takes 1 and 2
      // with weights 1/2, marker 2 takes 1 and 4.
      {"1,,1,1,1,1,1",
       {"      1.5000000000000000", "      2.5000000000000000", "      0.0000000000000000",
        "     26.0000000000000000"}},
      // A slash leaves studies 5-7 at 0: marker 4 is its study 4 rank alone.
      {"1 1 1 1 / 5 5 5",
       {"      3.0000002384185791", "      2.3333334922790527", "      0.0000000000000000",
        "     20.0000000000000000"}},
      // Marker 4's valid studies weigh 0 in all: 0/0, a NaN mean.
      {"1 0 0 0 0 0 0",
       {"      1.0000000000000000", "      1.0000000000000000", "      0.0000000000000000",
        " NaN                    "}},
  };
  for (const weights_case& c : cases) {
    SCOPED_TRACE(c.weights);
    temp_dir dir;
    write_table(dir.path(), weighted_table);
    write_file(dir / "weights.txt", c.weights);
    const auto result = run_flow(rweighted_program(), dir.path(), "2\n", 4);
    EXPECT_EQ(result.error_number, 0) << result.error_text;
    auto lines = lines_by_marker(report_of(dir, "output R"));
    ASSERT_EQ(lines.size(), 4u);
    for (int m = 1; m <= 4; ++m)
      EXPECT_EQ(lines[m][0], c.mean[std::size_t(m - 1)]) << "marker " << m;
  }
}

TEST(RWeightedFlow, ANaNWeightedMeanCountsInNeitherTail) {
  // Weights 1 0 0 0 0 0 0: markers 1 and 2 are their study 1 rank (1) in
  // every table, marker 4 is NaN in every table, marker 3 is 0.
  temp_dir dir;
  write_table(dir.path(), weighted_table);
  write_file(dir / "weights.txt", "1 0 0 0 0 0 0");
  const auto result = run_flow(rweighted_program(), dir.path(), "3\n", 4);
  EXPECT_EQ(result.error_number, 0) << result.error_text;
  auto lines = lines_by_marker(report_of(dir, "output R"));
  ASSERT_EQ(lines.size(), 4u);
  const std::array<double, 4> right = {1.0, 1.0, 0.5, 0.0};
  const std::array<double, 4> left = {1.0, 1.0, 0.5, 0.0};
  for (int m = 1; m <= 4; ++m) {
    EXPECT_EQ(lines[m][1], field(right[std::size_t(m - 1)])) << "marker " << m;
    EXPECT_EQ(lines[m][2], field(left[std::size_t(m - 1)])) << "marker " << m;
  }
}

TEST(RWeightedFlow, WeightsFileFailuresLeaveTheEarlierReport) {
  struct failure_case {
    std::optional<std::string_view> weights;  // nullopt: no file
    int number;
    std::string_view text;
  };
  const failure_case cases[] = {
      {std::nullopt, 29, "file not found"},
      {"1 1 1 1 1 1", 24, "end-of-file during read"},
      {"w1 w2 w3 w4 w5 w6 w7\n1 1 1 1 1 1 1", 59, "list-directed I/O syntax error"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.text);
    temp_dir dir;
    write_table(dir.path(), weighted_table);
    write_file(dir / "output R", "an earlier report\r\n");
    if (c.weights) write_file(dir / "weights.txt", *c.weights);
    const auto result = run_flow(rweighted_program(), dir.path(), "3\n", 4);
    EXPECT_EQ(result.error_number, c.number);
    EXPECT_EQ(result.error_text,
              std::string(c.text) + ", unit 18, file " + (dir / "weights.txt").string());
    // The dialogue up to the line naming the report, and no run.
    expect_same_text(result.console, testing::dialogue_console(program_kind::r, 3), "console");
    EXPECT_EQ(read_file(dir / "output R"), "an earlier report\r\n");
    EXPECT_EQ(read_file(dir / "weights.txt").has_value(), c.weights.has_value());
  }
}

}  // namespace
}  // namespace zorvellix
