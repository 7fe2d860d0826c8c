// The uniform generator and the program's one stream of draws.
#include "core.h"

namespace zorvellix {

namespace {

constexpr std::int64_t modulus = 2147483647;  // 2^31 - 1
constexpr std::int64_t multiplier = 16807;
// 2^-31 x (1 - 2^-24) = 2^-31 - 2^-55, exact in single precision; state 1
// gives the smallest value, state 2^31 - 2 gives 1 - 2^-24, never 0 or 1.
constexpr float value_factor = 0x1.fffffep-32f;

}  // namespace

std::int32_t clock_seed(time_of_day t) {
  const std::int32_t seed = 10000 * t.hour + 100 * t.minute + t.second + 1;
  return seed <= 1 ? 123457 : seed;
}

void uniform_generator::set_uniform_seed(std::int32_t seed) {
  state_ = seed == 0 ? clock_seed(clock_()) : seed;
}

void uniform_generator::RNUN(std::int32_t nr, float* values) {
  for (std::int32_t n = 0; n < nr; ++n) {
    state_ = std::int32_t(multiplier * state_ % modulus);
    // Formed in double, stored in single: from 123457 the first value is
    // 0.9662200212478638.
    values[n] = float(double(state_) * double(value_factor));
  }
}

float uniform_stream::draw_uniform() {
  float uniform_draw;
  generator_.set_uniform_seed(generator_seed);
  generator_.RNUN(1, &uniform_draw);
  generator_.get_uniform_seed(generator_seed);
  return uniform_draw;
}

}  // namespace zorvellix
