// Tail counting inside the class blocks and the P-values. Each observed value
// is compared with every simulated value of its block; the counts are found by
// sorting the block's simulated values once and searching, which gives the
// same whole numbers as comparing all pairs.
#include <algorithm>
#include <cmath>

#include "core.h"

namespace zorvellix {

void count_block_pairwise(std::span<const float> observed, std::span<const float> sim, int first,
                          int last, std::span<double> right, std::span<double> left) {
  for (int i = first; i <= last; ++i) {
    const float x = observed[std::size_t(i)];
    for (int k = first; k <= last; ++k) {
      const float v = sim[std::size_t(k)];
      if (x <= v) right[std::size_t(i)] += 1.0;
      if (x >= v) left[std::size_t(i)] += 1.0;
    }
  }
}

std::size_t ascending_rows(std::span<const float> values, int first, int last,
                           std::span<int> rows) {
  std::size_t n = 0;
  for (int i = first; i <= last; ++i)
    if (!std::isnan(values[std::size_t(i)])) rows[n++] = i;
  std::sort(rows.begin(), rows.begin() + std::ptrdiff_t(n),
            [&](int a, int b) { return values[std::size_t(a)] < values[std::size_t(b)]; });
  return n;
}

void count_block_sorted(std::span<const float> observed, std::span<const int> ascending,
                        std::span<const float> sim, int first, int last, std::span<double> right,
                        std::span<double> left, std::span<float> scratch) {
  // A NaN compares false both ways, so it counts in no tail: leave it out.
  std::size_t n = 0;
  for (int k = first; k <= last; ++k) {
    const float v = sim[std::size_t(k)];
    if (!std::isnan(v)) scratch[n++] = v;
  }
  // operator< makes +0 and -0 equivalent, as the pairwise comparisons do.
  std::sort(scratch.begin(), scratch.begin() + std::ptrdiff_t(n));
  // Observed values ascend, so both boundaries only move forward.
  std::size_t below = 0;    // simulated values < x
  std::size_t at_most = 0;  // simulated values <= x
  for (const int i : ascending) {
    const float x = observed[std::size_t(i)];
    while (below < n && scratch[below] < x) ++below;
    if (at_most < below) at_most = below;
    while (at_most < n && !(x < scratch[at_most])) ++at_most;
    right[std::size_t(i)] += double(n - below);
    left[std::size_t(i)] += double(at_most);
  }
}

namespace {

struct metric_arrays {
  std::span<const float> observed, sim;
  std::span<double> right, left;
};

metric_arrays arrays_of(flow_state& s, tested_metric metric) {
  if (metric == tested_metric::mean)
    return {s.observed_mean, s.sim_mean, s.mean_right_tail, s.mean_left_tail};
  return {s.observed_q, s.sim_q, s.q_right_tail, s.q_left_tail};
}

}  // namespace

void class_block_counter::start(flow_state& s) {
  class_total_.fill(0);
  scratch_.assign(std::size_t(s.marker_count) + 1, 0.0f);
  ascending_.assign(std::size_t(s.marker_count) + 1, 0);
  const metric_arrays a = arrays_of(s, metric_);
  // The counts start from zero whatever the tails held before.
  for (int i = 1; i <= s.marker_count; ++i) a.right[std::size_t(i)] = a.left[std::size_t(i)] = 0.0;
  std::size_t end = 0;
  for (int c = 1; c <= class_count; ++c) {
    ascending_begin_[std::size_t(c)] = end;
    end += ascending_rows(a.observed, s.blocks.first(c), s.blocks.last(c),
                          std::span<int>(ascending_).subspan(end));
  }
  ascending_begin_[class_count + 1] = end;
}

void class_block_counter::count_block(flow_state& s, int c, int first, int last) {
  const metric_arrays a = arrays_of(s, metric_);
  const std::size_t begin = ascending_begin_[std::size_t(c)];
  const std::size_t end = ascending_begin_[std::size_t(c) + 1];
  if (method_ == counting_method::pairwise)
    count_block_pairwise(a.observed, a.sim, first, last, a.right, a.left);
  else
    count_block_sorted(a.observed, std::span<const int>(ascending_).subspan(begin, end - begin),
                       a.sim, first, last, a.right, a.left, scratch_);
  class_total_[std::size_t(c)] += last - first + 1;
}

void class_block_counter::compute_p_values(flow_state& s) {
  const metric_arrays a = arrays_of(s, metric_);
  for (int c = 1; c <= class_count; ++c) {
    // No runs: 0/0, a NaN, as the report shows it.
    const double total = double(class_total_[std::size_t(c)]);
    for (int i = s.blocks.first(c); i <= s.blocks.last(c); ++i) {
      a.right[std::size_t(i)] /= total;
      a.left[std::size_t(i)] /= total;
    }
  }
}

}  // namespace zorvellix
