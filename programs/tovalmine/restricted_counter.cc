// The band of each marker and the counts inside it.
#include "restricted_counter.h"

#include <algorithm>
#include <cmath>

namespace zorvellix {

void count_restricted_pairwise(const restricted_block& block, std::span<std::int64_t> count,
                               std::span<double> right, std::span<double> left) {
  for (int i = block.first; i <= block.last; ++i) {
    const restricted_marker& m = block.markers[std::size_t(i)];
    for (int k = block.first; k <= block.last; ++k) {
      const float v = block.sim_mean[std::size_t(k)];
      if (!(m.restriction_low <= v && v <= m.restriction_high)) continue;
      count[std::size_t(i)] += 1;
      const float q = block.sim_q[std::size_t(k)];
      if (m.observed_q <= q) right[std::size_t(i)] += 1.0;
      if (m.observed_q >= q) left[std::size_t(i)] += 1.0;
    }
  }
}

restricted_workspace::restricted_workspace(int rows)
    : points_(std::size_t(rows)),
      q_sorted_(std::size_t(rows)),
      q_rank_(std::size_t(rows)),
      fenwick_(std::size_t(rows) + 1),
      queries_(2 * std::size_t(rows)),
      ordered_(2 * std::size_t(rows)),
      bucket_start_(std::size_t(rows) + 2) {}

void restricted_workspace::count(const restricted_block& block, std::span<std::int64_t> count,
                                 std::span<double> right, std::span<double> left) {
  // The simulated markers whose mean can lie in a band (a NaN mean lies in
  // none), in increasing order of mean; +0 and -0 compare equal throughout.
  std::size_t m = 0;
  for (int k = block.first; k <= block.last; ++k) {
    const float v = block.sim_mean[std::size_t(k)];
    if (!std::isnan(v)) points_[m++] = {v, block.sim_q[std::size_t(k)]};
  }
  if (m == 0) return;
  const auto points_end = points_.begin() + std::ptrdiff_t(m);
  std::sort(points_.begin(), points_end,
            [](const sim_point& a, const sim_point& b) { return a.mean < b.mean; });

  // Ranks of the Q values that can be compared (a NaN Q counts in no tail).
  std::size_t nq = 0;
  for (std::size_t p = 0; p < m; ++p)
    if (!std::isnan(points_[p].q)) q_sorted_[nq++] = points_[p].q;
  const auto q_begin = q_sorted_.begin();
  const auto q_end = q_begin + std::ptrdiff_t(nq);
  std::sort(q_begin, q_end);
  for (std::size_t p = 0; p < m; ++p) {
    const float q = points_[p].q;
    q_rank_[p] = std::isnan(q) ? -1 : int(std::lower_bound(q_begin, q_end, q) - q_begin);
  }

  // Each band is the range [lower end, upper end) of that order: the count is
  // its length, and each tail the difference of two prefix counts.
  std::size_t nqueries = 0;
  for (int i = block.first; i <= block.last; ++i) {
    const restricted_marker& mk = block.markers[std::size_t(i)];
    if (std::isnan(mk.restriction_low) || std::isnan(mk.restriction_high)) continue;
    const auto lower = std::lower_bound(points_.begin(), points_end, mk.restriction_low,
                                        [](const sim_point& a, float x) { return a.mean < x; });
    const auto upper = std::upper_bound(points_.begin(), points_end, mk.restriction_high,
                                        [](float x, const sim_point& a) { return x < a.mean; });
    if (upper <= lower) continue;
    count[std::size_t(i)] += upper - lower;
    if (std::isnan(mk.observed_q)) continue;
    const int below = int(std::lower_bound(q_begin, q_end, mk.observed_q) - q_begin);
    const int at_most = int(std::upper_bound(q_begin, q_end, mk.observed_q) - q_begin);
    queries_[nqueries++] = {i, int(lower - points_.begin()), below, at_most, false};
    queries_[nqueries++] = {i, int(upper - points_.begin()), below, at_most, true};
  }
  if (nqueries == 0) return;

  // Queries bucketed by position (counting sort), then one sweep.
  std::fill(bucket_start_.begin(), bucket_start_.begin() + std::ptrdiff_t(m) + 2, 0);
  for (std::size_t n = 0; n < nqueries; ++n) ++bucket_start_[std::size_t(queries_[n].position) + 1];
  for (std::size_t p = 1; p <= m + 1; ++p) bucket_start_[p] += bucket_start_[p - 1];
  for (std::size_t n = 0; n < nqueries; ++n)
    ordered_[std::size_t(bucket_start_[std::size_t(queries_[n].position)]++)] = queries_[n];
  // bucket_start_[p] now ends bucket p; bucket p begins where bucket p - 1 ended.

  std::fill(fenwick_.begin(), fenwick_.begin() + std::ptrdiff_t(nq) + 1, 0);
  int inserted = 0;
  std::size_t next = 0;
  for (std::size_t p = 0; p <= m; ++p) {
    for (; next < std::size_t(bucket_start_[p]); ++next) {
      const query& qy = ordered_[next];
      int below = 0, at_most = 0;  // inserted Q values < and <= the observed Q
      for (int f = qy.below_q; f > 0; f -= f & -f) below += fenwick_[std::size_t(f)];
      for (int f = qy.at_most_q; f > 0; f -= f & -f) at_most += fenwick_[std::size_t(f)];
      const double sign = qy.upper ? 1.0 : -1.0;
      right[std::size_t(qy.row)] += sign * double(inserted - below);
      left[std::size_t(qy.row)] += sign * double(at_most);
    }
    if (p == m) break;
    if (q_rank_[p] >= 0) {
      ++inserted;
      for (std::size_t f = std::size_t(q_rank_[p]) + 1; f <= nq; f += f & (~f + 1)) ++fenwick_[f];
    }
  }
}

void restricted_counter::start(flow_state& s) {
  const std::size_t size = std::size_t(s.marker_count) + 1;
  markers_.assign(size, restricted_marker{0.0f, 0.0f, 0.0f});
  restricted_count_.assign(size, 0);
  workspace_ = std::make_unique<restricted_workspace>(s.marker_count);
  const double limit = double(s.restriction_limit);
  for (int i = 1; i <= s.marker_count; ++i) {
    const double mean = double(s.observed_mean[std::size_t(i)]);
    // Formed in double, stored in single; a NaN mean gives a band that holds nothing.
    markers_[std::size_t(i)] = {float(mean - limit), float(limit + mean),
                                s.observed_q[std::size_t(i)]};
    s.q_right_tail[std::size_t(i)] = 0.0;
    s.q_left_tail[std::size_t(i)] = 0.0;
  }
}

void restricted_counter::count_block(flow_state& s, int, int first, int last) {
  const restricted_block block{markers_, s.sim_mean, s.sim_q, first, last};
  if (method_ == counting_method::pairwise)
    count_restricted_pairwise(block, restricted_count_, s.q_right_tail, s.q_left_tail);
  else
    workspace_->count(block, restricted_count_, s.q_right_tail, s.q_left_tail);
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
