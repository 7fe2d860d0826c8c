// The restricted tail counting of ZORVELLIX Tovalmine: a marker counts only
// the simulated markers of its block whose simulated mean rank lies in its
// band, observed mean +- restriction_limit, and divides by that count.
#pragma once

#include <span>
#include <vector>

#include "core.h"

namespace zorvellix {

// The observed side of one marker: its band and its observed Q.
struct restricted_marker {
  float restriction_low;
  float restriction_high;
  float observed_q;
};

// One block's counts for one run. For every row i of first..last and every
// simulated row k of the block whose sim_mean lies in i's band (bounds
// included, NaN never): count[i] += 1, right[i] += observed_q(i) <= sim_q(k),
// left[i] += observed_q(i) >= sim_q(k) (a tie in both, a NaN in neither).
struct restricted_block {
  std::span<const restricted_marker> markers;  // indexed by sorted row
  std::span<const float> sim_mean, sim_q;      // indexed by sorted row
  int first, last;
};

// The literal pairwise counting, the reference for the fast one.
void count_restricted_pairwise(const restricted_block& block, std::span<std::int64_t> count,
                               std::span<double> right, std::span<double> left);

// Work space of the fast counting, sized once for blocks of up to `rows` rows.
class restricted_workspace {
 public:
  explicit restricted_workspace(int rows);
  // The same counts as count_restricted_pairwise in O(n log n): the simulated
  // markers sorted by mean, each band a range of them, and the Q comparisons
  // answered by a sweep over that order with a Fenwick tree over Q ranks.
  void count(const restricted_block& block, std::span<std::int64_t> count,
             std::span<double> right, std::span<double> left);

 private:
  struct sim_point {
    float mean, q;
  };
  struct query {
    int row;           // sorted row of the marker
    int position;      // how many of the mean-ordered points lie below the bound
    int below_q;       // Fenwick prefix holding the Q values < observed Q
    int at_most_q;     // Fenwick prefix holding the Q values <= observed Q
    bool upper;        // the band's upper end (added) or lower end (subtracted)
  };
  std::vector<sim_point> points_;
  std::vector<float> q_sorted_;
  std::vector<int> q_rank_;
  std::vector<int> fenwick_;
  std::vector<query> queries_, ordered_;
  std::vector<int> bucket_start_;
};

class restricted_counter final : public tail_counter {
 public:
  explicit restricted_counter(counting_method method = counting_method::sorted)
      : method_(method) {}
  // Sets the bands (from observed_mean and restriction_limit) and zeroes the
  // Q tails and every restricted_count.
  void start(flow_state& s) override;
  void count_block(flow_state& s, int c, int first, int last) override;
  // Left tail, then right tail, divided by restricted_count; 0/0 is NaN.
  void compute_p_values(flow_state& s) override;

  const std::vector<std::int64_t>& restricted_count() const { return restricted_count_; }

 private:
  std::vector<restricted_marker> markers_;
  std::vector<std::int64_t> restricted_count_;  // 64-bit: no run count overflows it
  counting_method method_;
  std::unique_ptr<restricted_workspace> workspace_;
};

}  // namespace zorvellix
