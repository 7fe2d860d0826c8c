// ZORVELLIX R weighted shows and writes exactly what ZORVELLIX R does; it
// reads the study weights after the rank table and tests the weighted mean.
#include "rweighted_program.h"

#include <memory>

#include "r_program.h"
#include "weighted_stats.h"

namespace zorvellix {

program_definition rweighted_program() {
  program_definition p = r_program();
  auto weights = std::make_shared<weight_array>();
  p.read_extra_input = [weights](const std::filesystem::path& directory) {
    read_study_weights(directory, *weights);
  };
  p.stats = [weights](const rank_matrix& table, std::span<float> mean_out, std::span<float> q_out,
                      std::int32_t marker_count) {
    STATS(table, *weights, mean_out, q_out, marker_count, study_count);
  };
  return p;
}

}  // namespace zorvellix
