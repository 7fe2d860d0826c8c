// The strided vector primitives that move rows, column lists and permutations:
// copies and swaps addressed from the end (a negative stride starts at the far
// end of the vector), fills and the integer-to-real conversion from the start.
#include <cstddef>
#include <cstdint>

#include "row_sort.h"

namespace zorvellix {
namespace {

// Storage offset of element 1 under the from-the-end rule.
std::ptrdiff_t first_offset(std::int32_t n, std::int32_t inc) {
  return inc >= 0 ? 0 : static_cast<std::ptrdiff_t>(n - 1) * -static_cast<std::ptrdiff_t>(inc);
}

// One copy for integers and reals: 4-byte elements moved unchanged (a plain
// float move on this target never quiets a signalling NaN).
template <class T>
void copy_elements(std::int32_t n, const T* x, std::int32_t incx, T* y, std::int32_t incy) {
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    if (x == y) return;
    for (std::int32_t i = 0; i < n; ++i) y[i] = x[i];
    return;
  }
  std::ptrdiff_t ix = first_offset(n, incx);
  std::ptrdiff_t iy = first_offset(n, incy);
  for (std::int32_t i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] = x[ix];
}

template <class T>
void swap_elements(std::int32_t n, T* x, std::int32_t incx, T* y, std::int32_t incy) {
  if (n <= 0) return;
  std::ptrdiff_t ix = first_offset(n, incx);
  std::ptrdiff_t iy = first_offset(n, incy);
  for (std::int32_t i = 0; i < n; ++i, ix += incx, iy += incy) {
    const T held = x[ix];
    x[ix] = y[iy];
    y[iy] = held;
  }
}

}  // namespace

void swap_index_vectors(const std::int32_t& n, std::int32_t* ix, const std::int32_t& incx,
                        std::int32_t* iy, const std::int32_t& incy) {
  swap_elements(n, ix, incx, iy, incy);
}

void copy_integer_vector(const std::int32_t& n, const std::int32_t* ix, const std::int32_t& incx,
                         std::int32_t* iy, const std::int32_t& incy) {
  copy_elements(n, ix, incx, iy, incy);
}

void copy_real_vector(const std::int32_t& n, const float* sx, const std::int32_t& incx, float* sy,
                      const std::int32_t& incy) {
  copy_elements(n, sx, incx, sy, incy);
}

void fill_integer_vector(const std::int32_t& n, const std::int32_t& value, std::int32_t* ix,
                         const std::int32_t& incx) {
  for (std::int32_t i = 0; i < n; ++i) ix[static_cast<std::ptrdiff_t>(i) * incx] = value;
}

void swap_real_vectors(const std::int32_t& n, float* sx, const std::int32_t& incx, float* sy,
                       const std::int32_t& incy) {
  swap_elements(n, sx, incx, sy, incy);
}

void integer_to_real_vector(const std::int32_t& n, const std::int32_t* ix, const std::int32_t& incx,
                            float* sy, const std::int32_t& incy) {
  for (std::int32_t i = 0; i < n; ++i)
    sy[static_cast<std::ptrdiff_t>(i) * incy] =
        static_cast<float>(ix[static_cast<std::ptrdiff_t>(i) * incx]);
}

void fill_integer_sequence(const std::int32_t& n, std::int32_t* ix, const std::int32_t& incx,
                           const std::int32_t& start, const std::int32_t& step) {
  // Unsigned arithmetic wraps as 32-bit integer arithmetic does on overflow.
  auto value = static_cast<std::uint32_t>(start);
  for (std::int32_t i = 0; i < n; ++i, value += static_cast<std::uint32_t>(step))
    ix[static_cast<std::ptrdiff_t>(i) * incx] = static_cast<std::int32_t>(value);
}

}  // namespace zorvellix
