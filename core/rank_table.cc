// Reading the rank table and putting every study on the common scale.
#include "core.h"

namespace zorvellix {

void read_rank_values(text_source& in, rank_matrix& table, std::string_view path) {
  const int markers = table.rows;
  const int per_marker = int(column_count);  // 8: seven ranks and the class
  // The read fills marker after marker; a null value or a slash leaves the
  // table's own value (0.0) in place.
  std::vector<float> values(std::size_t(markers) * std::size_t(per_marker));
  for (int i = 1; i <= markers; ++i)
    for (int j = 1; j <= per_marker; ++j)
      values[std::size_t(i - 1) * std::size_t(per_marker) + std::size_t(j - 1)] = table(i, j);
  check_read(read_reals(in, values), input_unit, path);
  for (int i = 1; i <= markers; ++i)
    for (int j = 1; j <= per_marker; ++j)
      table(i, j) = values[std::size_t(i - 1) * std::size_t(per_marker) + std::size_t(j - 1)];
}

void rescale_ranks(rank_matrix& table, std::span<float> valid_count) {
  const int markers = table.rows;
  const int studies = int(column_count - 1.0f);
  for (int j = 1; j <= studies; ++j) {
    float count = 0.0f;
    for (int i = 1; i <= markers; ++i)
      if (table(i, j) != missing_rank) count = float(double(count) + 1.0);
    valid_count[std::size_t(j - 1)] = count;
  }
  for (int j = 1; j <= studies; ++j) {
    if (valid_count[std::size_t(j - 1)] == 0.0f) continue;  // no valid rank, nothing to scale
    // The factor stays in double: a rank 3 of 10000 valid ones becomes
    // 4.073999881744384765625, not 4.07400035858154296875.
    const double factor = double(markers) / double(valid_count[std::size_t(j - 1)]);
    for (int i = 1; i <= markers; ++i) {
      float& rank = table(i, j);
      if (rank != missing_rank) rank = float(factor * double(rank));
    }
  }
}

}  // namespace zorvellix
