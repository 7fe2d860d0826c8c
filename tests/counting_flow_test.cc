// Whole flows with the fast counting and with the literal pairwise counting,
// and with the shuffles drawn on one thread or on a second one: the same seed
// must give byte-identical consoles and reports for every program.
#include <gtest/gtest.h>

#include "flow_helpers.h"
#include "q_program.h"
#include "r_program.h"
#include "restricted_counter.h"
#include "rweighted_program.h"
#include "tovalmine_program.h"

namespace zorvellix {
namespace {

using testing::temp_dir;

struct program_case {
  const char* name;
  program_definition (*make)();
  std::string input;  // what is typed: the limit for Tovalmine, then the run count
};

TEST(CountingFlow, FastAndLiteralCountingWriteTheSameReport) {
  const program_case cases[] = {
      {"R", r_program, "4\n"},
      {"Q", q_program, "4\n"},
      {"Tovalmine", tovalmine_program, "60\n4\n"},
      {"Tovalmine limit 0", tovalmine_program, "0\n4\n"},
      {"R weighted", rweighted_program, "4\n"},
  };
  // Many ties, missing ranks, markers with no valid study and one large class.
  std::vector<testing::marker_row> rows = testing::random_table(600, 11);
  for (std::size_t i = 0; i < rows.size(); i += 2) rows[i].class_value = 7.0f;
  for (const program_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reports[2];
    for (int literal = 0; literal < 2; ++literal) {
      temp_dir dir;
      testing::write_table(dir.path(), rows);
      testing::write_file(dir / "weights.txt", "1 2 0.5 1.5 1 3 0.25\n");
      program_definition p = c.make();
      if (literal && p.make_counter) {
        p.make_counter = [] {
          return std::make_unique<restricted_counter>(counting_method::pairwise);
        };
      } else if (literal) {
        p.make_counter = [metric = p.metric] {
          return std::make_unique<class_block_counter>(metric, counting_method::pairwise);
        };
      }
      const testing::flow_result r = testing::run_flow(p, dir.path(), c.input, 600, {9, 30, 0});
      ASSERT_EQ(r.error_number, 0) << r.error_text;
      const auto report = testing::read_file(dir / p.report_name);
      ASSERT_TRUE(report);
      reports[literal] = *report;
    }
    testing::expect_same_text(reports[0], reports[1], "report");
  }
}

TEST(CountingFlow, ShufflesOnASecondThreadChangeNothing) {
  const program_case cases[] = {
      {"R", r_program, "7\n"},
      {"R one run", r_program, "1\n"},
      {"Q", q_program, "7\n"},
      {"Tovalmine", tovalmine_program, "60\n7\n"},
      {"R weighted", rweighted_program, "7\n"},
  };
  const std::vector<testing::marker_row> rows = testing::random_table(500, 5);
  for (const program_case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::flow_result results[2];
    std::string reports[2];
    for (int overlap = 0; overlap < 2; ++overlap) {
      temp_dir dir;
      testing::write_table(dir.path(), rows);
      testing::write_file(dir / "weights.txt", "1 2 0.5 1.5 1 3 0.25\n");
      const program_definition p = c.make();
      results[overlap] = testing::run_flow(p, dir.path(), c.input, 500, {17, 5, 42}, overlap == 1);
      ASSERT_EQ(results[overlap].error_number, 0) << results[overlap].error_text;
      EXPECT_EQ(results[overlap].clock_reads, 1);
      reports[overlap] = testing::read_file(dir / p.report_name).value_or("");
    }
    testing::expect_same_text(results[1].console, results[0].console, "console");
    testing::expect_same_text(reports[1], reports[0], "report");
  }
}

}  // namespace
}  // namespace zorvellix
