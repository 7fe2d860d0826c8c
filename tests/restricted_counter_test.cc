// The fast restricted counting against the literal pairwise counting, on
// random blocks full of ties, +0/-0, NaNs and infinities, with limits from
// negative to huge.
#include "restricted_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace zorvellix {
namespace {

float pick(std::mt19937& random, const std::vector<float>& pool) {
  return pool[random() % pool.size()];
}

TEST(RestrictedCounter, FastCountsEqualPairwiseOnRandomBlocks) {
  std::mt19937 random(7);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Few distinct values, so ties between means, bounds and Q values abound.
  const std::vector<float> means = {0.0f, -0.0f, 1.0f, 2.0f, 2.5f, 3.0f,
                                    5.0f, 8.0f,  nan,  inf,  -inf};
  const std::vector<float> qs = {0.0f, -0.0f, 1.0f, 1.5f, 2.0f, 4.0f, nan, inf};
  const std::vector<int> limits = {-3, -1, 0, 1, 2, 5, 2147483647};
  for (int trial = 0; trial < 3000; ++trial) {
    const int rows = 1 + int(random() % 40);
    const int first = 1 + int(random() % 4);
    const int last = first + int(random() % std::uint32_t(rows + 1)) - 1;  // may be empty
    const int limit = limits[random() % limits.size()];
    std::vector<restricted_marker> markers(std::size_t(rows + 5));
    std::vector<float> sim_mean(markers.size()), sim_q(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const double mean = double(pick(random, means));
      markers[i] = {float(mean - double(limit)), float(double(limit) + mean), pick(random, qs)};
      sim_mean[i] = pick(random, means);
      sim_q[i] = pick(random, qs);
    }
    const restricted_block block{markers, sim_mean, sim_q, first, last};
    std::vector<std::int64_t> count_slow(markers.size()), count_fast(markers.size());
    std::vector<double> right_slow(markers.size()), left_slow(markers.size());
    std::vector<double> right_fast(markers.size()), left_fast(markers.size());
    count_restricted_pairwise(block, count_slow, right_slow, left_slow);
    std::vector<int> storage(2 * markers.size());
    const restricted_orders orders =
        order_restricted_block(block, std::span<int>(storage).subspan(0, 2 * std::size_t(rows)));
    restricted_workspace workspace(int(markers.size()));
    // Twice: the work space must not carry anything over between calls.
    for (int pass = 0; pass < 2; ++pass)
      workspace.count(block, orders, count_fast, right_fast, left_fast);
    for (std::size_t i = 0; i < markers.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " row " << i << " limit " << limit);
      EXPECT_EQ(count_fast[i], 2 * count_slow[i]);
      EXPECT_EQ(right_fast[i], 2 * right_slow[i]);
      EXPECT_EQ(left_fast[i], 2 * left_slow[i]);
    }
  }
}

}  // namespace
}  // namespace zorvellix
