// The simulation runs. Each run shuffles the seven study columns and then
// computes STATS and counts the tails; the shuffles take one sequential stream
// of draws, so on a second thread they can run one run ahead of the counting
// without changing a single draw.
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core.h"

namespace zorvellix {

void shuffle_run(const rank_matrix& rank_table, rank_matrix& sim, std::span<float> work,
                 uniform_stream& draws) {
  for (int j = 1; j <= study_count; ++j) shuffle_study_column(rank_table, sim, j, work, draws);
}

void count_run(const program_definition& program, flow_state& s, const rank_matrix& sim,
               tail_counter& counter, console* con) {
  program.stats(sim, s.sim_mean, s.sim_q, s.marker_count);
  for (int c = 1; c <= class_count; ++c) {
    if (con && program.class_lines) con->line("class=", c);
    counter.count_block(s, c, s.blocks.first(c), s.blocks.last(c));
  }
}

namespace {

// Shuffled tables drawn on a second thread into two alternating tables: run r
// goes to table r % 2 once run r - 2 has been counted.
class shuffles_ahead {
 public:
  shuffles_ahead(flow_state& s, uniform_stream& draws)
      : rank_table_(s.rank_table),
        draws_(draws),
        runs_(s.run_count),
        second_table_(s.marker_count, study_count),
        second_work_(s.shuffle_work.size()),
        tables_{&s.sim_table, &second_table_},
        works_{std::span<float>(s.shuffle_work), std::span<float>(second_work_)} {
    // The drawing thread starts with the ending signals held and keeps them
    // so: only the counting thread takes them, one at a time.
    const ending_signals_held held;
    worker_ = std::thread([this] { draw_all(); });
  }

  ~shuffles_ahead() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

  shuffles_ahead(const shuffles_ahead&) = delete;
  shuffles_ahead& operator=(const shuffles_ahead&) = delete;

  // Waits until run r's shuffled table is complete.
  const rank_matrix& take(std::int64_t r) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return drawn_ >= r; });
    return *tables_[std::size_t(r % 2)];
  }

  // Run r has been counted: its table may be drawn over.
  void release(std::int64_t r) {
    {
      const std::lock_guard lock(mutex_);
      counted_ = r;
    }
    changed_.notify_all();
  }

 private:
  void draw_all() {
    for (std::int64_t r = 1; r <= runs_; ++r) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || r - counted_ <= 2; });
        if (stop_) return;
      }
      const std::size_t t = std::size_t(r % 2);
      shuffle_run(rank_table_, *tables_[t], works_[t], draws_);
      {
        const std::lock_guard lock(mutex_);
        drawn_ = r;
      }
      changed_.notify_all();
    }
  }

  const rank_matrix& rank_table_;
  uniform_stream& draws_;
  const std::int64_t runs_;
  rank_matrix second_table_;
  std::vector<float> second_work_;
  rank_matrix* tables_[2];
  std::span<float> works_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t drawn_ = 0;
  std::int64_t counted_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace

void run_loop(const program_definition& program, flow_state& s, tail_counter& counter,
              uniform_stream& draws, console* con, bool overlap) {
  // Counted in 64 bits so that a run count of 2147483647 ends.
  if (overlap && s.run_count >= 2) {
    std::unique_ptr<shuffles_ahead> ahead;
    try {
      ahead = std::make_unique<shuffles_ahead>(s, draws);
    } catch (const std::system_error&) {
      // No second thread to be had: the runs go on one thread.
    }
    if (ahead) {
      for (std::int64_t r = 1; r <= s.run_count; ++r) {
        if (con) con->line("Run=", std::int32_t(r));
        count_run(program, s, ahead->take(r), counter, con);
        ahead->release(r);
      }
      return;
    }
  }
  for (std::int64_t r = 1; r <= s.run_count; ++r) {
    if (con) con->line("Run=", std::int32_t(r));
    shuffle_run(s.rank_table, s.sim_table, s.shuffle_work, draws);
    count_run(program, s, s.sim_table, counter, con);
  }
}

}  // namespace zorvellix
