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

restricted_orders order_restricted_block(const restricted_block& block,
                                         std::span<int> orders_storage) {
  const auto& mk = block.markers;
  std::size_t nb = 0;
  for (int i = block.first; i <= block.last; ++i) {
    const restricted_marker& m = mk[std::size_t(i)];
    if (!std::isnan(m.restriction_low) && !std::isnan(m.restriction_high)) orders_storage[nb++] = i;
  }
  const auto band_begin = orders_storage.begin();
  // Both bounds are the observed mean shifted by the limit and rounded, so
  // they never decrease as the mean grows: one order serves both.
  std::sort(band_begin, band_begin + std::ptrdiff_t(nb), [&](int a, int b) {
    const restricted_marker& x = mk[std::size_t(a)];
    const restricted_marker& y = mk[std::size_t(b)];
    return x.restriction_low < y.restriction_low ||
           (!(y.restriction_low < x.restriction_low) && x.restriction_high < y.restriction_high);
  });
  std::size_t nq = nb;
  for (std::size_t n = 0; n < nb; ++n)
    if (!std::isnan(mk[std::size_t(orders_storage[n])].observed_q))
      orders_storage[nq++] = orders_storage[n];
  const auto q_begin = band_begin + std::ptrdiff_t(nb);
  std::sort(q_begin, band_begin + std::ptrdiff_t(nq), [&](int a, int b) {
    return mk[std::size_t(a)].observed_q < mk[std::size_t(b)].observed_q;
  });
  return {orders_storage.subspan(0, nb), orders_storage.subspan(nb, nq - nb)};
}

restricted_workspace::restricted_workspace(int rows)
    : points_(std::size_t(rows)),
      q_order_(std::size_t(rows)),
      q_sorted_(std::size_t(rows)),
      q_rank_(std::size_t(rows)),
      fenwick_(std::size_t(rows) + 1),
      lower_(std::size_t(rows) + 1),
      upper_(std::size_t(rows) + 1),
      below_(std::size_t(rows) + 1),
      at_most_(std::size_t(rows) + 1) {}

void restricted_workspace::count(const restricted_block& block, const restricted_orders& orders,
                                 std::span<std::int64_t> count, std::span<double> right,
                                 std::span<double> left) {
  // The simulated markers whose mean can lie in a band (a NaN mean lies in
  // none), in increasing order of mean; +0 and -0 compare equal throughout.
  std::size_t m = 0;
  for (int k = block.first; k <= block.last; ++k) {
    const float v = block.sim_mean[std::size_t(k)];
    if (!std::isnan(v)) points_[m++] = {v, block.sim_q[std::size_t(k)]};
  }
  if (m == 0) return;
  std::sort(points_.begin(), points_.begin() + std::ptrdiff_t(m),
            [](const sim_point& a, const sim_point& b) { return a.mean < b.mean; });

  // Each band is the range [lower, upper) of that order: both ends only move
  // forward as the bands grow.
  std::size_t lo = 0, hi = 0;
  for (const int i : orders.by_band) {
    const restricted_marker& mk = block.markers[std::size_t(i)];
    while (lo < m && points_[lo].mean < mk.restriction_low) ++lo;
    if (hi < lo) hi = lo;
    while (hi < m && !(mk.restriction_high < points_[hi].mean)) ++hi;
    lower_[std::size_t(i)] = int(lo);
    upper_[std::size_t(i)] = int(std::max(lo, hi));
    count[std::size_t(i)] += std::int64_t(std::max(lo, hi) - lo);
  }

  // Ranks of the simulated Q values that can be compared (a NaN counts in no
  // tail). Equal values may take any order: the prefixes below count all of
  // them or none.
  std::size_t nq = 0;
  for (std::size_t p = 0; p < m; ++p) {
    q_rank_[p] = -1;
    if (!std::isnan(points_[p].q)) q_order_[nq++] = {points_[p].q, int(p)};
  }
  if (nq == 0) return;
  std::sort(q_order_.begin(), q_order_.begin() + std::ptrdiff_t(nq),
            [](const q_entry& a, const q_entry& b) { return a.q < b.q; });
  for (std::size_t r = 0; r < nq; ++r) {
    q_sorted_[r] = q_order_[r].q;
    q_rank_[std::size_t(q_order_[r].point)] = int(r);
  }
  std::size_t below = 0, at_most = 0;
  for (const int i : orders.by_q) {
    const float x = block.markers[std::size_t(i)].observed_q;
    while (below < nq && q_sorted_[below] < x) ++below;
    if (at_most < below) at_most = below;
    while (at_most < nq && !(x < q_sorted_[at_most])) ++at_most;
    below_[std::size_t(i)] = int(below);
    at_most_[std::size_t(i)] = int(at_most);
  }

  // One sweep over the points: at position p the first p points are in the
  // tree; a band's tails are its counts at `upper` minus those at `lower`.
  // Rows in band order meet their lower and their upper ends in order.
  std::fill(fenwick_.begin(), fenwick_.begin() + std::ptrdiff_t(nq) + 1, 0);
  const auto answer = [&](int i, int inserted, double sign) {
    int lt = 0, le = 0;  // inserted Q values < and <= the observed Q
    for (int f = below_[std::size_t(i)]; f > 0; f &= f - 1) lt += fenwick_[std::size_t(f)];
    for (int f = at_most_[std::size_t(i)]; f > 0; f &= f - 1) le += fenwick_[std::size_t(f)];
    right[std::size_t(i)] += sign * double(inserted - lt);
    left[std::size_t(i)] += sign * double(le);
  };
  const auto counted = [&](int i) {
    return upper_[std::size_t(i)] > lower_[std::size_t(i)] &&
           !std::isnan(block.markers[std::size_t(i)].observed_q);
  };
  std::size_t next_lower = 0, next_upper = 0;
  const std::size_t nb = orders.by_band.size();
  int inserted = 0;
  for (std::size_t p = 0;; ++p) {
    for (; next_lower < nb && std::size_t(lower_[std::size_t(orders.by_band[next_lower])]) == p;
         ++next_lower) {
      const int i = orders.by_band[next_lower];
      if (counted(i)) answer(i, inserted, -1.0);
    }
    for (; next_upper < nb && std::size_t(upper_[std::size_t(orders.by_band[next_upper])]) == p;
         ++next_upper) {
      const int i = orders.by_band[next_upper];
      if (counted(i)) answer(i, inserted, 1.0);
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
  orders_storage_.assign(2 * size, 0);
  const double limit = double(s.restriction_limit);
  for (int i = 1; i <= s.marker_count; ++i) {
    const double mean = double(s.observed_mean[std::size_t(i)]);
    // Formed in double, stored in single; a NaN mean gives a band that holds nothing.
    markers_[std::size_t(i)] = {float(mean - limit), float(limit + mean),
                                s.observed_q[std::size_t(i)]};
    s.q_right_tail[std::size_t(i)] = 0.0;
    s.q_left_tail[std::size_t(i)] = 0.0;
  }
  for (int c = 1; c <= class_count; ++c) {
    const int first = s.blocks.first(c);
    const int last = s.blocks.last(c);
    if (first > last) continue;
    orders_[std::size_t(c)] = order_restricted_block(
        {markers_, s.sim_mean, s.sim_q, first, last},
        std::span<int>(orders_storage_)
            .subspan(2 * std::size_t(first), 2 * std::size_t(last - first + 1)));
  }
}

void restricted_counter::count_block(flow_state& s, int c, int first, int last) {
  const restricted_block block{markers_, s.sim_mean, s.sim_q, first, last};
  if (method_ == counting_method::pairwise)
    count_restricted_pairwise(block, restricted_count_, s.q_right_tail, s.q_left_tail);
  else
    workspace_->count(block, orders_[std::size_t(c)], restricted_count_, s.q_right_tail,
                      s.q_left_tail);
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
