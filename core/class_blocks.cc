// The class sort and the class blocks: markers ordered by class, highest
// first, and for every class value its block of consecutive sorted rows.
#include <vector>

#include "core.h"
#include "row_sort.h"

namespace zorvellix {

void sort_by_class(rank_matrix& table) {
  const std::int32_t rows = table.rows;
  for (int i = 1; i <= rows; ++i) table(i, marker_number_column) = float(i);
  const std::int32_t cols = table.cols;
  const std::int32_t compare_option = 0;
  const std::int32_t order_option = 1;  // descending
  const std::int32_t return_option = 0;
  const std::int32_t key_count = 1;
  const std::int32_t key_columns[1] = {class_column};
  // Outputs of the row sort that the flow never reads.
  std::vector<std::int32_t> permutation(static_cast<std::size_t>(rows));
  std::vector<std::int32_t> group_sizes(static_cast<std::size_t>(rows));
  std::int32_t group_count = 0;
  std::int32_t missing_rows = 0;
  SROWR(rows, cols, table.cells.data(), rows, compare_option, order_option, return_option,
        key_count, key_columns, permutation.data(), group_count, group_sizes.data(), missing_rows);
}

class_block_table build_class_blocks(const rank_matrix& table) {
  class_block_table blocks;
  for (int i = 1; i <= table.rows; ++i) {
    const float class_value = table(i, class_column);
    // A class outside 1..132 (NaN included) would shift every block and so
    // every P-value: it ends the run before the first simulation.
    if (!(class_value >= 1.0f && class_value < float(class_count + 1)))
      throw run_error(diagnostic::bounds_exceeded, "Program Exception - array bounds exceeded");
    float& size = blocks.class_size[std::size_t(int(class_value))];
    size = float(double(size) + 1.0);
  }
  float rows_so_far = 0.0f;
  for (int c = class_count; c >= 1; --c) {
    rows_so_far = float(double(rows_so_far) + double(blocks.class_size[std::size_t(c)]));
    blocks.class_last_row[std::size_t(c)] = rows_so_far;
  }
  for (int c = class_count; c >= 1; --c) {
    blocks.class_first_row[std::size_t(c)] = float(double(blocks.class_last_row[std::size_t(c)]) -
                                                   double(blocks.class_size[std::size_t(c)]) + 1.0);
  }
  return blocks;
}

}  // namespace zorvellix
