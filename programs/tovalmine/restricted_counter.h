// The restricted tail counting of ZORVELLIX Tovalmine: a marker counts only
// the simulated markers of its block whose simulated mean rank lies in its
// band, observed mean +- restriction_limit, and divides by that count.
#pragma once

#include <vector>

#include "core.h"

namespace zorvellix {

class restricted_counter final : public tail_counter {
 public:
  // Sets the bands (from observed_mean and restriction_limit) and zeroes the
  // Q tails and every restricted_count.
  void start(flow_state& s) override;
  // For every row i and simulated row k of the block whose sim_mean lies in
  // i's band: restricted_count(i) += 1, q_right_tail(i) += observed_q(i) <=
  // sim_q(k), q_left_tail(i) += observed_q(i) >= sim_q(k).
  void count_block(flow_state& s, int c, int first, int last) override;
  // Left tail, then right tail, divided by restricted_count; 0/0 is NaN.
  void compute_p_values(flow_state& s) override;

  const std::vector<std::int64_t>& restricted_count() const { return restricted_count_; }

 private:
  std::vector<float> restriction_low_, restriction_high_;
  std::vector<std::int64_t> restricted_count_;  // 64-bit: no run count overflows it
};

}  // namespace zorvellix
