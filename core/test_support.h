// What the core's tests share: the exact bits of floats and doubles for
// bit-for-bit comparisons and failure messages, and the generator's oracle.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core.h"

namespace zorvellix {

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

inline std::string hex(float f) {
  char text[48];
  std::snprintf(text, sizeof text, "%a (0x%08x)", static_cast<double>(f),
                static_cast<unsigned>(bits(f)));
  return text;
}

inline std::string hex(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (0x%016llx)", d, static_cast<unsigned long long>(bits(d)));
  return text;
}

inline constexpr std::int64_t modulus = 2147483647;

// A clock that must not be read.
inline time_of_day no_clock() {
  ADD_FAILURE() << "the clock was read";
  return {0, 0, 0};
}

// The generator's state before `state`: 16807 has the inverse 1407677000
// modulo 2^31 - 1.
inline std::int32_t previous_state(std::int64_t state) {
  return std::int32_t(1407677000 * state % modulus);
}

}  // namespace zorvellix
