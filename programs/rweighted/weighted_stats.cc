// The weights file and the weighted mean of each marker.
#include "weighted_stats.h"

namespace zorvellix {

void read_study_weights(const std::filesystem::path& directory, weight_array& weights) {
  input_file file(directory / "weights.txt", weights_unit);
  const int weight_count = int(column_count - 1.0f);
  check_read(read_reals(file, std::span<float>(weights.data(), std::size_t(weight_count))),
             weights_unit, file.path());
}

void STATS(const rank_matrix& table, const weight_array& study_weights, std::span<float> mean_out,
           std::span<float>, std::int32_t marker_count, std::int32_t studies) {
  weight_array normalised{};
  for (std::int32_t i = 1; i <= marker_count; ++i) {
    float weight_sum = 0.0f;
    for (std::int32_t j = 1; j <= studies; ++j)
      if (table(i, j) != missing_rank)
        weight_sum = float(double(weight_sum) + double(study_weights[std::size_t(j - 1)]));
    float weighted_mean = 0.0f;
    for (std::int32_t j = 1; j <= studies; ++j) {
      const float v = table(i, j);
      if (v == missing_rank) continue;
      // The normalised weight is rounded to single before it is used, and the
      // total is stored in single after every study: 1, 6, 2 with equal
      // weights give 3.0000002384185791, not 3.
      float& w = normalised[std::size_t(j - 1)];
      w = float(double(study_weights[std::size_t(j - 1)]) / double(weight_sum));
      weighted_mean = float(double(v) * double(w) + double(weighted_mean));
    }
    mean_out[std::size_t(i)] = weighted_mean;
  }
}

}  // namespace zorvellix
