// The band of each marker and the counts inside it.
#include "restricted_counter.h"

namespace zorvellix {

void restricted_counter::start(flow_state& s) {
  const std::size_t size = std::size_t(s.marker_count) + 1;
  restriction_low_.assign(size, 0.0f);
  restriction_high_.assign(size, 0.0f);
  restricted_count_.assign(size, 0);
  const double limit = double(s.restriction_limit);
  for (int i = 1; i <= s.marker_count; ++i) {
    const double mean = double(s.observed_mean[std::size_t(i)]);
    // Formed in double, stored in single; a NaN mean gives a band that holds nothing.
    restriction_low_[std::size_t(i)] = float(mean - limit);
    restriction_high_[std::size_t(i)] = float(limit + mean);
    s.q_right_tail[std::size_t(i)] = 0.0;
    s.q_left_tail[std::size_t(i)] = 0.0;
  }
}

void restricted_counter::count_block(flow_state& s, int, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const float low = restriction_low_[std::size_t(i)];
    const float high = restriction_high_[std::size_t(i)];
    const float x = s.observed_q[std::size_t(i)];
    std::int64_t in_band = 0, right = 0, left = 0;
    for (int k = first; k <= last; ++k) {
      const float v = s.sim_mean[std::size_t(k)];
      if (!(low <= v && v <= high)) continue;
      ++in_band;
      const float q = s.sim_q[std::size_t(k)];
      if (x <= q) ++right;
      if (x >= q) ++left;
    }
    restricted_count_[std::size_t(i)] += in_band;
    s.q_right_tail[std::size_t(i)] += double(right);
    s.q_left_tail[std::size_t(i)] += double(left);
  }
}

void restricted_counter::compute_p_values(flow_state& s) {
  for (int c = 1; c <= class_count; ++c) {
    for (int i = s.blocks.first(c); i <= s.blocks.last(c); ++i) {
      const double count = double(restricted_count_[std::size_t(i)]);
      s.q_left_tail[std::size_t(i)] /= count;
      s.q_right_tail[std::size_t(i)] /= count;
    }
  }
}

}  // namespace zorvellix
