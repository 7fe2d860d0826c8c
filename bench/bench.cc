// Runs per second of each program's simulation, in-process, on the example
// data and on a skewed table with one class of 7000 markers, next to two
// references measured in the same process: the literal pairwise counting, and
// the draws alone (the shuffles every run makes, without STATS or counting).
//
//   zorvellix-bench [runs] [examples directory]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core.h"
#include "q_program.h"
#include "r_program.h"
#include "restricted_counter.h"
#include "rweighted_program.h"
#include "tovalmine_program.h"

namespace {

using namespace zorvellix;

constexpr int markers = 13580;

flow_state example_table(const std::filesystem::path& dir) {
  flow_state s(markers);
  input_file file(dir / "ranks_classed.txt", input_unit);
  read_rank_values(file, s.rank_table, "ranks_classed.txt");
  rescale_ranks(s.rank_table, s.valid_count);
  return s;
}

// One class of 7000 markers, the rest spread over the other classes; each
// study ranks a random 70 to 100 % of the markers.
flow_state skewed_table() {
  flow_state s(markers);
  std::mt19937 random(20261214);
  for (int j = 1; j <= study_count; ++j) {
    std::vector<int> order(markers);
    for (int i = 0; i < markers; ++i) order[std::size_t(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), random);
    const double coverage = 0.7 + 0.05 * j;
    for (int i = 1; i <= markers; ++i)
      s.rank_table(i, j) = std::generate_canonical<double, 32>(random) < coverage
                               ? float(order[std::size_t(i - 1)])
                               : missing_rank;
  }
  for (int i = 1; i <= markers; ++i)
    s.rank_table(i, class_column) = i <= 7000 ? 60.0f : float(1 + int(random() % 132));
  rescale_ranks(s.rank_table, s.valid_count);
  return s;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

time_of_day midnight() { return {0, 0, 0}; }

// Runs per second of `runs` simulation runs with `counter`, the shuffles on
// the same thread or drawn ahead on a second one.
double simulate(const program_definition& p, flow_state s, tail_counter& counter, int runs,
                bool overlap) {
  counter.start(s);
  s.run_count = runs;
  uniform_stream draws(midnight);
  const auto start = std::chrono::steady_clock::now();
  run_loop(p, s, counter, draws, nullptr, overlap);
  return runs / seconds_since(start);
}

double draws_alone(flow_state s, int runs) {
  uniform_stream draws(midnight);
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) shuffle_run(s.rank_table, s.sim_table, s.shuffle_work, draws);
  return runs / seconds_since(start);
}

struct bench_program {
  const char* name;
  program_definition definition;
  std::unique_ptr<tail_counter> (*literal)(const program_definition&);
};

std::unique_ptr<tail_counter> literal_block_counter(const program_definition& p) {
  return std::make_unique<class_block_counter>(p.metric, counting_method::pairwise);
}

std::unique_ptr<tail_counter> literal_restricted_counter(const program_definition&) {
  return std::make_unique<restricted_counter>(counting_method::pairwise);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::filesystem::path examples = argc > 2 ? argv[2] : ZORVELLIX_EXAMPLES;
  try {
    bench_program programs[] = {
        {"R", r_program(), literal_block_counter},
        {"Q", q_program(), literal_block_counter},
        {"Tovalmine", tovalmine_program(), literal_restricted_counter},
        {"R weighted", rweighted_program(), literal_block_counter},
    };
    std::printf("%d runs per measurement, %d markers\n\n", runs, markers);
    std::printf("%-11s %-8s %10s %10s %10s %10s %8s %8s %9s\n", "program", "table", "runs/s",
                "2 threads", "literal", "draws", "x draws", "2t x dr", "x literal");
    for (const char* table : {"example", "skewed"}) {
      flow_state base = std::string(table) == "example" ? example_table(examples) : skewed_table();
      base.restriction_limit = 1000;
      const double floor = draws_alone(base, runs);
      for (bench_program& b : programs) {
        if (b.definition.read_extra_input) b.definition.read_extra_input(examples);
        flow_state s = base;
        prepare_observed(b.definition, s);
        const auto fast = make_tail_counter(b.definition);
        const double fast_rate = simulate(b.definition, s, *fast, runs, false);
        const double overlap_rate = simulate(b.definition, s, *fast, runs, true);
        const auto literal = b.literal(b.definition);
        const double literal_rate =
            simulate(b.definition, s, *literal, std::max(2, runs / 10), false);
        std::printf("%-11s %-8s %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f %9.1f\n", b.name, table,
                    fast_rate, overlap_rate, literal_rate, floor, floor / fast_rate,
                    floor / overlap_rate, fast_rate / literal_rate);
      }
    }
  } catch (const run_error& e) {
    std::fprintf(stderr, "zorvellix-bench: severe (%d): %s\n", e.number(), e.text().c_str());
    return e.number();
  }
  return 0;
}
