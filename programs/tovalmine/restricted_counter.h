// The restricted tail counting of ZORVELLIX Tovalmine: a marker counts only
// the simulated markers of its block whose simulated mean rank lies in its
// band, observed mean +- restriction_limit, and divides by that count.
#pragma once

#include <array>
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

// The observed side of a block in the orders the fast counting walks: rows
// whose band is not NaN by increasing band (bands grow with the observed
// mean), and of those, rows whose observed Q is not NaN by increasing Q.
struct restricted_orders {
  std::span<const int> by_band;
  std::span<const int> by_q;
};

// Fills `orders_storage` (2 x block size ints) for one block.
restricted_orders order_restricted_block(const restricted_block& block,
                                         std::span<int> orders_storage);

// The literal pairwise counting, the reference for the fast one.
void count_restricted_pairwise(const restricted_block& block, std::span<std::int64_t> count,
                               std::span<double> right, std::span<double> left);

// Work space of the fast counting, sized once for `rows` rows.
class restricted_workspace {
 public:
  explicit restricted_workspace(int rows);
  // The same counts as count_restricted_pairwise in O(n log n): the simulated
  // markers sorted by mean, each band a range of that order found by a merge,
  // and the Q comparisons answered by one sweep over that order with a
  // Fenwick tree over the ranks of the simulated Q values.
  void count(const restricted_block& block, const restricted_orders& orders,
             std::span<std::int64_t> count, std::span<double> right, std::span<double> left);

 private:
  struct sim_point {
    float mean;
    float q;
  };
  struct q_entry {
    float q;
    int point;
  };
  std::vector<sim_point> points_;
  std::vector<q_entry> q_order_;
  std::vector<float> q_sorted_;
  std::vector<int> q_rank_;
  std::vector<int> fenwick_;
  // Per sorted row: its band as a range of points, and its observed Q as two
  // Fenwick prefixes (simulated Q values < and <= it).
  std::vector<int> lower_, upper_, below_, at_most_;
};

class restricted_counter final : public tail_counter {
 public:
  explicit restricted_counter(counting_method method = counting_method::sorted) : method_(method) {}
  // Sets the bands (from observed_mean and restriction_limit) and zeroes the
  // Q tails and every restricted_count.
  void start(flow_state& s) override;
  void count_block(flow_state& s, int c, int first, int last) override;
  // Left tail, then right tail, divided by restricted_count; 0/0 is NaN.
  void compute_p_values(flow_state& s) override;

 private:
  std::vector<restricted_marker> markers_;
  std::vector<int> orders_storage_;
  std::array<restricted_orders, class_count + 1> orders_{};
  std::vector<std::int64_t> restricted_count_;  // 64-bit: no run count overflows it
  counting_method method_;
  std::unique_ptr<restricted_workspace> workspace_;
};

}  // namespace zorvellix
