// Strided copies, swaps, fills and the integer-to-real conversion: the
// from-the-end rule for negative strides, bit-exact moves, and the reversal
// call that the driver makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "row_sort.h"
#include "test_support.h"

namespace zorvellix {
namespace {

using testing::bits;
using testing::from_bits;

struct copy_case {
  const char* name;
  std::int32_t n;
  std::int32_t incx;
  std::int32_t incy;
  std::vector<std::int32_t> source;
  std::vector<std::int32_t> expected;  // destination, starting all 0
};

TEST(VectorPrimitives, CopiesFollowTheFromTheEndRule) {
  const std::vector<copy_case> cases = {
      {"reverse read", 3, -1, 1, {1, 2, 3}, {3, 2, 1}},
      {"strided read", 3, 2, 1, {1, 2, 3, 4, 5, 6}, {1, 3, 5}},
      {"reverse strided write", 3, 1, -2, {1, 2, 3}, {3, 0, 2, 0, 1}},
      {"both negative", 3, -2, -1, {1, 2, 3, 4, 5}, {1, 3, 5}},
      {"zero stride reads element 1", 3, 0, 1, {7, 8, 9}, {7, 7, 7}},
      {"n = 0", 0, 1, 1, {1, 2}, {0, 0}},
      {"n negative", -2, -1, -1, {1, 2}, {0, 0}},
  };
  for (const copy_case& c : cases) {
    std::vector<std::int32_t> integers(c.expected.size(), 0);
    copy_integer_vector(c.n, c.source.data(), c.incx, integers.data(), c.incy);
    EXPECT_EQ(integers, c.expected) << c.name;

    // The real copy is the same operation on 4-byte elements: use signalling
    // NaN payloads so any conversion on the way would show.
    std::vector<float> source;
    for (std::int32_t v : c.source) source.push_back(from_bits(0x7f800000u + std::uint32_t(v)));
    std::vector<float> reals(c.expected.size(), from_bits(0x7f800000u));
    copy_real_vector(c.n, source.data(), c.incx, reals.data(), c.incy);
    for (std::size_t i = 0; i < reals.size(); ++i)
      EXPECT_EQ(bits(reals[i]), 0x7f800000u + std::uint32_t(c.expected[i]))
          << c.name << " element " << i + 1;
  }
}

TEST(VectorPrimitives, CopyOntoItselfKeepsEveryBit) {
  const std::vector<std::uint32_t> patterns = {0x7f800001u, 0xffc12345u, 0x80000000u,
                                               0x00000001u, 0x7f800000u, 0x3f800000u};
  std::vector<float> v;
  for (std::uint32_t p : patterns) v.push_back(from_bits(p));
  for (std::int32_t stride : {1, 2}) {
    const std::int32_t n = static_cast<std::int32_t>(patterns.size()) / stride;
    copy_real_vector(n, v.data(), stride, v.data(), stride);
    for (std::size_t i = 0; i < patterns.size(); ++i)
      EXPECT_EQ(bits(v[i]), patterns[i]) << "stride " << stride << " element " << i + 1;
  }
}

// The driver reverses v(1..K) in place with K/2 exchanges against the back
// half read from its far end: swap_index_vectors(K/2, v(1), 1, v((K+1)/2+1), -1).
TEST(VectorPrimitives, ReversalCallReversesInPlace) {
  const std::vector<std::vector<std::int32_t>> inputs = {
      {1, 2, 3, 4, 5}, {1, 2, 3, 4}, {1}, {1, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (const auto& input : inputs) {
    std::vector<std::int32_t> v = input;
    v.push_back(-77);  // beyond K: must not be touched
    const auto k = static_cast<std::int32_t>(input.size());
    swap_index_vectors(k / 2, v.data(), 1, v.data() + (k + 1) / 2, -1);
    std::vector<std::int32_t> expected(input.rbegin(), input.rend());
    expected.push_back(-77);
    EXPECT_EQ(v, expected) << "K = " << k;
  }
}

TEST(VectorPrimitives, RealSwapsExchangeMatrixRowsAndReversedVectors) {
  // Rows 1 and 3 of a 3 x 3 column-major matrix with leading dimension 4.
  std::vector<float> x(12);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i + 1);
  swap_real_vectors(3, x.data(), 4, x.data() + 2, 4);
  const std::vector<float> rows_swapped = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12};
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_EQ(bits(x[i]), bits(rows_swapped[i])) << "element " << i + 1;

  // Opposite strides: element i of a meets element n+1-i of b's storage.
  std::vector<float> a = {1, 2, 3};
  std::vector<float> b = {-0.0f, 5, 6};
  swap_real_vectors(3, a.data(), 1, b.data(), -1);
  EXPECT_EQ(bits(a[0]), bits(6.0f));
  EXPECT_EQ(bits(a[1]), bits(5.0f));
  EXPECT_EQ(bits(a[2]), bits(-0.0f));
  EXPECT_EQ(bits(b[0]), bits(3.0f));
  EXPECT_EQ(bits(b[2]), bits(1.0f));

  std::vector<float> untouched = {1, 2};
  swap_real_vectors(0, untouched.data(), 1, untouched.data() + 1, 1);
  EXPECT_EQ(untouched, (std::vector<float>{1, 2}));
}

TEST(VectorPrimitives, IntegerToRealRoundsToNearestEven) {
  struct conversion {
    std::int32_t in;
    float out;
  };
  const std::vector<conversion> cases = {
      {16777216, 16777216.0f},
      {16777217, 16777216.0f},  // halfway: ties to the even 2^24
      {16777219, 16777220.0f},  // halfway: ties to the even 2^24 + 4
      {-16777217, -16777216.0f},
      {std::numeric_limits<std::int32_t>::max(), 2147483648.0f},
      {-7, -7.0f},
  };
  std::vector<std::int32_t> in;
  for (const auto& c : cases) in.push_back(c.in);
  std::vector<float> out(cases.size());
  integer_to_real_vector(static_cast<std::int32_t>(in.size()), in.data(), 1, out.data(), 1);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(bits(out[i]), bits(cases[i].out)) << cases[i].in << " gave " << testing::hex(out[i])
                                                << ", want " << testing::hex(cases[i].out);
}

TEST(VectorPrimitives, FillsAddressFromTheStart) {
  std::vector<std::int32_t> v(7, 0);
  fill_integer_sequence(5, v.data(), 1, 1, 1);
  EXPECT_EQ(v, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 0, 0}));

  fill_integer_sequence(3, v.data(), 3, 10, -4);
  EXPECT_EQ(v, (std::vector<std::int32_t>{10, 2, 3, 6, 5, 0, 2}));

  const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  fill_integer_sequence(2, v.data(), 1, largest, 1);
  EXPECT_EQ(v[1], std::numeric_limits<std::int32_t>::min()) << "wraps as 32-bit arithmetic";

  std::vector<std::int32_t> w(5, 1);
  fill_integer_vector(3, 0, w.data(), 2);
  EXPECT_EQ(w, (std::vector<std::int32_t>{0, 1, 0, 1, 0}));
  fill_integer_vector(0, 9, w.data(), 1);
  fill_integer_sequence(-1, w.data(), 1, 9, 1);
  EXPECT_EQ(w, (std::vector<std::int32_t>{0, 1, 0, 1, 0}));
}

}  // namespace
}  // namespace zorvellix
