// STATS: each marker's mean rank and Q over its valid studies. The arithmetic
// is done in double and rounds to single only at the stores below; moving a
// store changes the last digits of the report.
#include "core.h"

namespace zorvellix {

void STATS(const rank_matrix& table, std::span<float> mean_out, std::span<float> q_out,
           std::int32_t marker_count, std::int32_t studies) {
  // Pass 1: the running sum is stored in single precision after every addition.
  for (std::int32_t i = 1; i <= marker_count; ++i) {
    float rank_sum = 0.0f;
    std::int32_t valid = 0;
    for (std::int32_t j = 1; j <= studies; ++j) {
      const float v = table(i, j);
      if (v != missing_rank) {
        ++valid;
        rank_sum = float(double(rank_sum) + double(v));
      }
    }
    // No valid value: 0/0, a NaN.
    mean_out[std::size_t(i)] = float(double(rank_sum) / double(valid));
  }
  // Pass 2: squares in double from the stored mean, the total stored in single
  // after every addition. With 23, 10, 10 this gives 112.6666717529296875.
  for (std::int32_t i = 1; i <= marker_count; ++i) {
    const double mean = double(mean_out[std::size_t(i)]);
    float q = 0.0f;
    for (std::int32_t j = 1; j <= studies; ++j) {
      const float v = table(i, j);
      if (v != missing_rank) {
        const double d = double(v) - mean;
        const double s = d * d;
        q = float(s + double(q));
      }
    }
    q_out[std::size_t(i)] = q;
  }
}

}  // namespace zorvellix
