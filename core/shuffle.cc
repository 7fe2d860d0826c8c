// The shuffle of one study column: a backward exchange shuffle over the rows
// that hold valid ranks; missing ranks never move and cost no draw.
#include "core.h"

namespace zorvellix {

void shuffle_study_column(const rank_matrix& source, rank_matrix& target, int j,
                          std::span<float> work, uniform_stream& draws) {
  const int n = source.rows;
  const float* from = source.column(j);
  // work is indexed from 1, as the positions K and L are.
  for (int i = 1; i <= n; ++i) work[std::size_t(i)] = from[i - 1];
  for (int k = n; k >= 2; --k) {
    if (work[std::size_t(k)] == missing_rank) continue;
    int l;
    do {
      // K x u is exact in double (at most 14 + 24 bits) and truncated.
      l = int(double(k) * double(draws.draw_uniform())) + 1;
    } while (work[std::size_t(l)] == missing_rank);
    const float swap_value = work[std::size_t(k)];
    work[std::size_t(k)] = work[std::size_t(l)];
    work[std::size_t(l)] = swap_value;
  }
  float* to = target.column(j);
  for (int i = 1; i <= n; ++i) to[i - 1] = work[std::size_t(i)];
}

}  // namespace zorvellix
