// Tests of the uniform generator: the clock seed, the states against
// std::minstd_rand0 (the same minimal standard generator), the values at both
// ends of the state range, and the one stream of draws of a program run.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "core.h"
#include "test_support.h"

namespace zorvellix {
namespace {

// The value of a state, formed another way: state x (2^24 - 1) is an exact
// 64-bit integer; its conversion to double is the one rounding of the double
// product, scaling by 2^-55 is exact, and the store to single the second.
float value_of_state(std::int64_t state) {
  const std::int64_t scaled = state * ((std::int64_t{1} << 24) - 1);
  return static_cast<float>(std::ldexp(static_cast<double>(scaled), -55));
}

TEST(Uniform, ClockSeed) {
  const struct {
    time_of_day t;
    std::int32_t seed;
  } cases[] = {
      {{0, 0, 0}, 123457},  // 1 or less
      {{0, 0, 1}, 2},         {{0, 1, 0}, 101},       {{1, 0, 0}, 10001},
      {{12, 34, 56}, 123457}, {{23, 59, 59}, 235960},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clock_seed(c.t), c.seed) << c.t.hour << ":" << c.t.minute << ":" << c.t.second;
}

TEST(Uniform, FirstValueFromSeed123457) {
  uniform_generator g(no_clock);
  g.set_uniform_seed(123457);
  float u = 0.0f;
  g.RNUN(1, &u);
  EXPECT_EQ(bits(u), bits(0.9662200212478638f)) << hex(u);
  std::int32_t state = 0;
  g.get_uniform_seed(state);
  EXPECT_EQ(state, 16807 * 123457);
}

TEST(Uniform, ValuesAtBothEndsOfTheStateRange) {
  const struct {
    std::int64_t state;
    float value;
    int partner;  // int(13580 x value) + 1
  } cases[] = {
      {1, 0x1p-31f - 0x1p-55f, 1},
      {2147483646, 1.0f - 0x1p-24f, 13580},
  };
  for (const auto& c : cases) {
    uniform_generator g(no_clock);
    g.set_uniform_seed(previous_state(c.state));
    float u = 0.0f;
    g.RNUN(1, &u);
    std::int32_t state = 0;
    g.get_uniform_seed(state);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(bits(u), bits(c.value)) << "state " << c.state << ": " << hex(u);
    EXPECT_GT(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(int(13580.0 * double(u)) + 1, c.partner) << hex(u);
  }
}

TEST(Uniform, StatesAndValuesFollowMinstdRand0) {
  std::minstd_rand0 oracle(1);
  uniform_generator g(no_clock);
  g.set_uniform_seed(1);
  for (int n = 1; n <= 10000; ++n) {
    const std::int64_t want = std::int64_t(oracle());
    float u = 0.0f;
    g.RNUN(1, &u);
    std::int32_t state = 0;
    g.get_uniform_seed(state);
    ASSERT_EQ(state, want) << "draw " << n;
    ASSERT_EQ(bits(u), bits(value_of_state(want))) << "draw " << n << ": " << hex(u);
    ASSERT_TRUE(u > 0.0f && u < 1.0f) << "draw " << n << ": " << hex(u);
  }
  std::int32_t state = 0;
  g.get_uniform_seed(state);
  EXPECT_EQ(state, 1043618065);
}

TEST(Uniform, SeveralValuesInOneCallAndAnySeed) {
  // Seeds spread over the state range, the largest included; NR values at once
  // continue the same stream.
  for (const std::int32_t seed : {2, 16807, 123457, 1043618065, 2147483646}) {
    std::minstd_rand0 oracle(static_cast<std::uint_fast32_t>(seed));
    uniform_generator g(no_clock);
    g.set_uniform_seed(seed);
    float values[64];
    g.RNUN(64, values);
    std::int64_t want = 0;
    for (int n = 0; n < 64; ++n) {
      want = std::int64_t(oracle());
      ASSERT_EQ(bits(values[n]), bits(value_of_state(want)))
          << "seed " << seed << ", value " << n << ": " << hex(values[n]);
    }
    std::int32_t state = 0;
    g.get_uniform_seed(state);
    EXPECT_EQ(state, want) << "seed " << seed;
  }
}

TEST(Uniform, SeedZeroReadsTheClockEachTime) {
  int reads = 0;
  time_of_day now{0, 0, 0};
  uniform_generator g([&] {
    ++reads;
    return now;
  });
  g.set_uniform_seed(0);
  EXPECT_EQ(reads, 1);
  std::int32_t state = 0;
  g.get_uniform_seed(state);
  EXPECT_EQ(state, 123457);
  now = {23, 59, 59};
  g.set_uniform_seed(0);
  EXPECT_EQ(reads, 2);
  g.get_uniform_seed(state);
  EXPECT_EQ(state, 235960);
  g.set_uniform_seed(77);
  EXPECT_EQ(reads, 2);
}

TEST(Uniform, StreamReadsTheClockOnceThenContinues) {
  int reads = 0;
  uniform_stream draws([&] {
    ++reads;
    return time_of_day{13, 5, 9};
  });
  EXPECT_EQ(draws.generator_seed, 0);
  std::minstd_rand0 oracle(130510);  // 10000 x 13 + 100 x 5 + 9 + 1
  for (int n = 1; n <= 5000; ++n) {
    const float u = draws.draw_uniform();
    const std::int64_t want = std::int64_t(oracle());
    ASSERT_EQ(draws.generator_seed, want) << "draw " << n;
    ASSERT_EQ(bits(u), bits(value_of_state(want))) << "draw " << n << ": " << hex(u);
  }
  EXPECT_EQ(reads, 1);
}

TEST(Uniform, StreamFromMidnightStartsAt123457) {
  uniform_stream draws([] { return time_of_day{0, 0, 0}; });
  const float u = draws.draw_uniform();
  EXPECT_EQ(bits(u), bits(0.9662200212478638f)) << hex(u);
  EXPECT_EQ(draws.generator_seed, 16807 * 123457);
}

TEST(Uniform, StreamContinuesFromASetSeed) {
  // The flow may hand a stream any state; the next draw starts from it.
  uniform_stream draws(no_clock);
  draws.generator_seed = previous_state(1);
  EXPECT_EQ(bits(draws.draw_uniform()), bits(0x1p-31f - 0x1p-55f));
  EXPECT_EQ(draws.generator_seed, 1);
  draws.generator_seed = 16807;
  std::minstd_rand0 oracle(16807);
  EXPECT_EQ(bits(draws.draw_uniform()), bits(value_of_state(std::int64_t(oracle()))));
}

}  // namespace
}  // namespace zorvellix
