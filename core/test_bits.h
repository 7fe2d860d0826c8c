// The exact bits of floats and doubles, for the tests' bit-for-bit
// comparisons and their failure messages.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace zorvellix
