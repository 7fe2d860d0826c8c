// The run loop allocates nothing per run: every table and work space is
// sized before the first run. Counted with a replaced global operator new
// that counts only while a run loop is going on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <streambuf>

#include "flow_helpers.h"
#include "q_program.h"
#include "r_program.h"
#include "rweighted_program.h"
#include "tovalmine_program.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// The replacements pair operator new with malloc and operator delete with
// free, which the compiler cannot tell from a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting.load()) allocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zorvellix {
namespace {

// A console that takes every character and keeps none.
class discard_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct program_case {
  const char* name;
  program_definition (*make)();
};

// The allocations that run_loop makes for `runs` runs of a 400-marker table;
// everything before the loop is set up uncounted.
long allocations_of_runs(const program_case& c, bool overlap, int runs) {
  const std::vector<testing::marker_row> rows = testing::random_table(400, 3);
  testing::temp_dir dir;
  testing::write_table(dir.path(), rows);
  testing::write_file(dir / "weights.txt", "1 2 0.5 1.5 1 3 0.25\n");
  program_definition p = c.make();
  if (p.read_extra_input) p.read_extra_input(dir.path());
  flow_state s(400);
  input_file file(dir / "ranks_classed.txt", input_unit);
  read_rank_values(file, s.rank_table, file.path());
  rescale_ranks(s.rank_table, s.valid_count);
  prepare_observed(p, s);
  s.run_count = runs;
  s.restriction_limit = 50;
  const auto counter = make_tail_counter(p);
  counter->start(s);
  uniform_stream draws([] { return time_of_day{1, 2, 3}; });
  discard_buffer sink;
  std::ostream out(&sink);
  console con(out);
  allocations = 0;
  counting = true;
  run_loop(p, s, *counter, draws, &con, overlap);
  counting = false;
  return allocations.load();
}

TEST(RunLoop, AllocatesNothingPerRun) {
  for (const program_case& c : {program_case{"R", r_program}, program_case{"Q", q_program},
                                program_case{"Tovalmine", tovalmine_program},
                                program_case{"R weighted", rweighted_program}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(allocations_of_runs(c, false, 6), 0);
    // The second thread and its table are made once, before the first run.
    EXPECT_EQ(allocations_of_runs(c, true, 3), allocations_of_runs(c, true, 30));
  }
}

}  // namespace
}  // namespace zorvellix
