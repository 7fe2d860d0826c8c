// The partition-exchange scheme shared by the row quicksort and the two vector
// sorts: an explicit stack of pending segments, a pivot at a changing fraction
// of the segment, the first, pivot and last items put in order before each
// partition, no exchange of equal items, and an insertion pass with a sentinel
// for short segments that do not begin at item 1.
#pragma once

#include <cstdint>

namespace zorvellix {

// Items is what is sorted (positions from 1) and what travels with each item:
//   load_pivot(i)      copy item i, with what travels with it, into the pivot
//   store_pivot(i)     copy the pivot back into item i
//   versus_pivot(i)    -1, 0, +1: item i compared with the pivot
//   pivot_versus(i)    -1, 0, +1: the pivot compared with item i
//   compare(i, j)      -1, 0, +1: item i compared with item j
//   exchange(i, j)     exchange items i and j
//   move(i, j)         copy item i into item j
// Sorts items 1..count (count >= 1) ascending. pending_low and pending_high
// need more than floor(log2 count) entries each: the longer part of every
// partition is the one pushed.
template <class Items>
void partition_sort(Items& items, std::int32_t count, std::int32_t* pending_low,
                    std::int32_t* pending_high) {
  enum class step { loop_top, partition, size_test, next_segment };
  std::int32_t low = 1;
  std::int32_t high = count;
  std::int32_t stack_depth = 1;
  float split_fraction = 0.375f;
  step next = step::loop_top;
  for (;;) {
    switch (next) {
      case step::loop_top:
        if (low == high) {
          next = step::next_segment;
          break;
        }
        // 0.5898437f is exactly 0.589843690395355224609375, just below 151/256:
        // the fraction, a multiple of 1/128, goes up while it is at most 75/128.
        if (split_fraction <= 0.5898437f) {
          split_fraction += 0.0390625f;
        } else {
          split_fraction -= 0.21875f;
        }
        next = step::partition;
        break;

      case step::partition: {
        // The product is exact in double: the fraction is a multiple of 1/128.
        const std::int32_t pivot_row =
            low + static_cast<std::int32_t>(static_cast<double>(high - low) *
                                            static_cast<double>(split_fraction));
        items.load_pivot(pivot_row);
        if (items.versus_pivot(low) > 0) {
          items.exchange(low, pivot_row);
          items.load_pivot(pivot_row);
        }
        if (items.versus_pivot(high) < 0) {
          items.exchange(high, pivot_row);
          items.load_pivot(pivot_row);
          if (items.versus_pivot(low) > 0) {
            items.exchange(low, pivot_row);
            items.load_pivot(pivot_row);
          }
        }
        // Items low and high now stop both scans.
        std::int32_t scan_down = high;
        std::int32_t scan_up = low;
        for (;;) {
          do {
            --scan_down;
          } while (items.versus_pivot(scan_down) > 0);
          do {
            ++scan_up;
          } while (items.versus_pivot(scan_up) < 0);
          if (scan_up > scan_down) break;
          if (scan_up != scan_down && items.compare(scan_down, scan_up) != 0)
            items.exchange(scan_down, scan_up);
        }
        if (scan_down - low > high - scan_up) {
          pending_low[stack_depth - 1] = low;
          pending_high[stack_depth - 1] = scan_down;
          low = scan_up;
        } else {
          pending_low[stack_depth - 1] = scan_up;
          pending_high[stack_depth - 1] = high;
          high = scan_down;
        }
        ++stack_depth;
        next = step::size_test;
        break;
      }

      case step::size_test:
        if (high - low >= 11) {
          next = step::partition;
        } else if (low == 1) {
          // The segment at item 1 has no sentinel below it: it is partitioned
          // again, with a new fraction, until it is a single item.
          next = step::loop_top;
        } else {
          // Item low - 1 is never greater than an item of the segment, so the
          // shifting stops there at the latest.
          for (std::int32_t i = low; i < high; ++i) {
            items.load_pivot(i + 1);
            if (items.versus_pivot(i) <= 0) continue;
            std::int32_t k = i;
            do {
              items.move(k, k + 1);
              --k;
            } while (items.pivot_versus(k) < 0);
            items.store_pivot(k + 1);
          }
          next = step::next_segment;
        }
        break;

      case step::next_segment:
        if (--stack_depth == 0) return;
        low = pending_low[stack_depth - 1];
        high = pending_high[stack_depth - 1];
        next = step::size_test;
        break;
    }
  }
}

}  // namespace zorvellix
