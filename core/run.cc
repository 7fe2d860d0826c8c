// The run flow of one program run, from the banner to the report.
#include <istream>

#include "core.h"
#include "report.h"

namespace zorvellix {

// Each per-marker vector holds one more element than there are markers (101 for 100 markers), so
// the 1-based block row numbers the report uses can index them directly.
flow_state::flow_state(int markers)
    : marker_count(markers),
      rank_table(markers, marker_number_column),
      sim_table(markers, study_count),
      observed_mean(std::size_t(markers) + 1),
      observed_q(std::size_t(markers) + 1),
      sim_mean(std::size_t(markers) + 1),
      sim_q(std::size_t(markers) + 1),
      mean_right_tail(std::size_t(markers) + 1),
      mean_left_tail(std::size_t(markers) + 1),
      q_right_tail(std::size_t(markers) + 1),
      q_left_tail(std::size_t(markers) + 1),
      shuffle_work(std::size_t(markers) + 1) {}

namespace {

constexpr std::string_view banner_head[] = {
    "ZORVELLIX: Software for Ranked Discovery  Datasets including microarrays data",
    "Rank-based meta-analysis of discovery studies",
    " ",
    "The input file is the \"ranks_classed.txt\":",
    "1st-7th columns correspond to the 7 studies,",
    "8th column is the information class,",
    "each row corresponds to a marker",
    " ",
};
constexpr std::string_view banner_tail[] = {
    " ",
    "The program currently operates only for the attached dataset (ranks_classed)",
    "till its publication",
    " ",
};

// Prints the fixed head, then the program's own metric lines, then the fixed tail.
void show_banner(console& con, const program_definition& program) {
  for (std::string_view line : banner_head) con.line(line);
  for (std::string_view line : program.metric_lines) con.line(line);
  for (std::string_view line : banner_tail) con.line(line);
}

// One whole number typed at a prompt; the console input is unit 5.
std::int32_t ask_number(text_source& in) {
  std::int32_t value = 0;
  // check_read checks the read's result against console unit 5, naming "stdin".
  check_read(read_integer(in, value), console_input_unit, "stdin");
  return value;
}

}  // namespace

// Sorting by class comes first because the observed statistics and the class blocks both take
// their row numbers from the sorted table. That keeps blocks.first(c)..last(c) aligned with the
// entries of observed_mean and observed_q.
void prepare_observed(const program_definition& program, flow_state& s) {
  sort_by_class(s.rank_table);
  program.stats(s.rank_table, s.observed_mean, s.observed_q, s.marker_count);
  s.blocks = build_class_blocks(s.rank_table);
}

// The program's own counter factory is used when it has one; otherwise a class_block_counter for
// the tested metric counts the tails.
std::unique_ptr<tail_counter> make_tail_counter(const program_definition& program) {
  return program.make_counter ? program.make_counter()
                              : std::make_unique<class_block_counter>(program.metric);
}

void run(const program_definition& program, run_io& io) {
  console con(io.out);
  show_banner(con, program);
  flow_state s(io.marker_count);

  // Both prompts read one text stream, so the limit, when asked for, is the first number typed and
  // the run count is the second.
  stream_text typed(io.in);
  if (program.asks_limit) {
    con.line("Enter the limit");
    s.restriction_limit = ask_number(typed);
    con.line("limit=", s.restriction_limit);
  }
  con.line("Enter the number runs");
  s.run_count = ask_number(typed);
  con.line("runs=", s.run_count);

  input_file table_file(io.directory / "ranks_classed.txt", input_unit);
  con.line("see file \"" + std::string(program.report_name) + "\" for the results");
  if (program.blank_after_report_line) con.line(" ");
  read_rank_values(table_file, s.rank_table, table_file.path());
  if (program.read_extra_input) program.read_extra_input(io.directory);
  rescale_ranks(s.rank_table, s.valid_count);

  // The report check comes after the input table is read and rescaled, so an input error is
  // reported before a report error.
  report_file report(io.directory / program.report_name);
  prepare_observed(program, s);

  const std::unique_ptr<tail_counter> counter = make_tail_counter(program);
  // start runs on the prepared blocks, compute_p_values runs after the last run, and only then is
  // the report written.
  counter->start(s);
  uniform_stream draws(io.clock);
  run_loop(program, s, *counter, draws, &con, io.overlap_shuffles);
  counter->compute_p_values(s);
  write_report(report, program, s);
}

}  // namespace zorvellix
