// ZORVELLIX R weighted: the study weights and the weighted statistics.
#pragma once

#include <array>
#include <filesystem>

#include "core.h"

namespace zorvellix {

inline constexpr int max_columns = 10;
using weight_array = std::array<float, max_columns>;  // element J-1 is study J's weight

// Reads seven weights from "weights.txt" in `directory` (unit 18) into
// weights[0..6]; elements 7..9 are left as they are. A missing file is
// diagnostic 29, a short file 24, a word 59.
void read_study_weights(const std::filesystem::path& directory, weight_array& weights);

// For markers 1..marker_count: mean_out = the weighted mean of the valid
// values, each weight divided by the single-precision sum of the weights of
// the marker's valid studies (rounded to single before use), the running total
// formed in double and stored in single after each study. No valid study
// gives 0.0; a weight sum of 0 gives NaN or an infinity. q_out is untouched.
void STATS(const rank_matrix& table, const weight_array& study_weights, std::span<float> mean_out,
           std::span<float> q_out, std::int32_t marker_count, std::int32_t studies);

}  // namespace zorvellix
