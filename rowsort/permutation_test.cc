// Vector and matrix permutation: gather and scatter against their definitions,
// in place and into separate storage, the permutation vector restored, and the
// argument errors in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "row_sort.h"
#include "test_support.h"

namespace zorvellix {
namespace {

using testing::bits;
using testing::report;
using testing::terminal_reports;

TEST(Permutation, PermuGathersAndScatters) {
  const std::vector<float> x = {10, 20, 30};  // a, b, c
  for (bool in_place : {false, true}) {
    for (std::int32_t path : {1, 2}) {
      std::vector<std::int32_t> p = {2, 3, 1};
      std::vector<float> out = in_place ? x : std::vector<float>(3, 0.0f);
      // In place, out is both X and XPERMU, so PERMU's first copy is onto itself and the cycles
      // run in the shared storage.
      PERMU(3, in_place ? out.data() : x.data(), p.data(), path, out.data());
      // Gather sets out(i) = x(p(i)), giving {20, 30, 10}; scatter sets out(p(i)) = x(i), sending
      // 10 to place 2, 20 to place 3 and 30 to place 1, giving {30, 10, 20}.
      const std::vector<float> expected =
          path == 1 ? std::vector<float>{20, 30, 10} : std::vector<float>{30, 10, 20};
      EXPECT_EQ(out, expected) << "path " << path << (in_place ? " in place" : "");
      // Each walk turns the entries it passes positive again, so the sign marks are gone when
      // PERMU returns.
      EXPECT_EQ(p, (std::vector<std::int32_t>{2, 3, 1})) << "permutation restored";
    }
  }
}

TEST(Permutation, PermuMatchesItsDefinitionOnRandomPermutations) {
  std::mt19937 generator(3);
  for (std::int32_t n : {1, 2, 3, 5, 8, 17, 64, 1000}) {
    for (int round = 0; round < 5; ++round) {
      std::vector<std::int32_t> p(static_cast<std::size_t>(n));
      std::iota(p.begin(), p.end(), 1);
      // Round 0 keeps the identity, where every cycle has length one.
      if (round > 0) std::shuffle(p.begin(), p.end(), generator);
      const std::vector<std::int32_t> kept = p;
      std::vector<float> x(p.size());
      for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(generator() % 100);
      for (std::int32_t path : {1, 2}) {
        std::vector<float> expected(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
          // Expected values come straight from the definitions: gather sets expected(i) = x(p(i)),
          // scatter sets expected(p(i)) = x(i).
          const auto target = static_cast<std::size_t>(p[i] - 1);
          if (path == 1)
            expected[i] = x[target];
          else
            expected[target] = x[i];
        }
        std::vector<float> separate(x.size(), -1.0f);
        PERMU(n, x.data(), p.data(), path, separate.data());
        EXPECT_EQ(separate, expected) << "n " << n << " path " << path;
        std::vector<float> in_place = x;
        PERMU(n, in_place.data(), p.data(), path, in_place.data());
        EXPECT_EQ(in_place, expected) << "n " << n << " path " << path << " in place";
        EXPECT_EQ(p, kept);
      }
    }
  }
}

TEST(Permutation, PermuOfOneElementIgnoresItsEntry) {
  for (std::int32_t entry : {0, 1, 7, -3}) {
    const float x[1] = {2.5f};
    float out[1] = {0.0f};
    std::int32_t p[1] = {entry};
    // With N = 1, PERMU returns right after the copy, before any entry is checked or marked, so 0
    // and -3 pass and come back as given.
    PERMU(1, x, p, 1, out);
    EXPECT_EQ(out[0], 2.5f);
    EXPECT_EQ(p[0], entry);
  }
}

// A 5 x 4 matrix with leading dimension 7: the padding rows must not change.
testing::matrix numbered(std::int32_t ld) {
  testing::matrix a(5, 4, ld);
  for (std::int32_t j = 1; j <= 4; ++j)
    for (std::int32_t i = 1; i <= 5; ++i) a(i, j) = static_cast<float>(10 * i + j);
  return a;
}

TEST(Permutation, P2rmaPermutesRowsAndColumnsInPlaceOrApart) {
  const std::vector<std::int32_t> row_order = {3, 5, 1, 2, 4};
  // Each inverse q has p(q(i)) = i, e.g. row_order(row_inverse(1)) = row_order(3) = 1, so a second
  // gather with q undoes the first.
  const std::vector<std::int32_t> row_inverse = {3, 4, 1, 5, 2};
  const std::vector<std::int32_t> column_order = {4, 1, 3, 2};
  const std::vector<std::int32_t> column_inverse = {2, 4, 3, 1};
  for (std::int32_t path : {1, 2}) {
    for (bool in_place : {false, true}) {
      testing::matrix a = numbered(7);
      // The separate result has leading dimension 6, so APER must be addressed by LDAPER and not
      // by LDA.
      testing::matrix separate(5, 4, 6);
      testing::matrix& result = in_place ? a : separate;
      std::vector<std::int32_t> p = path == 1 ? row_order : column_order;
      std::vector<float> work(4);
      P2RMA(5, 4, a.data(), a.ld, p.data(), path, result.data(), result.ld, work.data());
      testing::matrix original = numbered(7);
      for (std::int32_t i = 1; i <= 5; ++i)
        for (std::int32_t j = 1; j <= 4; ++j) {
          // Path 2 gathers too: P2RMA runs PERMU with IPATH 1 on each row, so column j of the
          // result is column p(j) of the input.
          const float expected = path == 1 ? original(p[static_cast<std::size_t>(i - 1)], j)
                                           : original(i, p[static_cast<std::size_t>(j - 1)]);
          EXPECT_EQ(result(i, j), expected)
              << "path " << path << " (" << i << ", " << j << ")" << (in_place ? " in place" : "");
        }
      EXPECT_EQ(p, path == 1 ? row_order : column_order);
      // Rows 6 up to ld lie outside NRA = 5; the check requires their cells to hold -1.5f after
      // the call.
      for (std::int32_t j = 1; j <= 4; ++j)
        for (std::int32_t i = 6; i <= result.ld; ++i)
          EXPECT_EQ(bits(result(i, j)), bits(-1.5f)) << "padding (" << i << ", " << j << ")";

      // The inverse permutation restores the matrix exactly.
      std::vector<std::int32_t> q = path == 1 ? row_inverse : column_inverse;
      // With APER = A, path 2 reads a whole row into work before writing it back, so the row move
      // is exact in place.
      P2RMA(5, 4, result.data(), result.ld, q.data(), path, result.data(), result.ld, work.data());
      for (std::int32_t i = 1; i <= 5; ++i)
        for (std::int32_t j = 1; j <= 4; ++j)
          EXPECT_EQ(result(i, j), original(i, j)) << "restored (" << i << ", " << j << ")";
    }
  }
}

TEST(Permutation, ArgumentErrorsInTheirOrder) {
  testing::matrix a = numbered(7);
  std::vector<std::int32_t> p = {1, 2, 3, 4, 5};
  std::vector<float> work(8);
  const auto p2rma = [&](std::int32_t nra, std::int32_t nca, std::int32_t lda, std::int32_t path,
                         std::int32_t ldaper) {
    return terminal_reports(
        [&] { P2RMA(nra, nca, a.data(), lda, p.data(), path, a.data(), ldaper, work.data()); });
  };
  using reports = std::vector<std::string>;
  // All three shape errors come from one call; once any is recorded, N1RTY stops the remaining
  // checks.
  EXPECT_EQ(p2rma(0, -1, 0, 1, 7),
            (reports{report(1, "P2RMA",
                            "The number of rows of a matrix must be positive while NRA = 0 is "
                            "given."),
                     report(2, "P2RMA",
                            "The number of columns of a matrix must be positive while NCA = -1 "
                            "is given."),
                     report(3, "P2RMA",
                            "The leading dimension of a matrix must be positive while LDA = 0 "
                            "is given.")}));
  EXPECT_EQ(p2rma(5, 4, 4, 1, 7),
            (reports{report(4, "P2RMA",
                            "The number of rows of A must be less than or equal to its leading "
                            "dimension while NRA = 5 and LDA = 4 are given.")}));
  // NRA > LDAPER holds here too, but LDAPER < 1 is tested first in the chain.
  EXPECT_EQ(p2rma(5, 4, 7, 1, 0),
            (reports{report(6, "P2RMA",
                            "The leading dimension of a matrix must be positive while LDAPER = "
                            "0 is given.")}))
      << "LDAPER = 0 is error 6, not 5";
  EXPECT_EQ(p2rma(5, 4, 7, 1, 4),
            (reports{report(5, "P2RMA",
                            "The number of rows of A must be less than or equal to the leading "
                            "dimension of APER, while NRA = 5 and LDAPER = 4 are given.")}));
  // IPATH is tested only after every dimension check has passed.
  EXPECT_EQ(p2rma(5, 4, 7, 3, 7),
            (reports{report(7, "P2RMA", "IPATH must be equal to 1 or 2 a value of 3 is given.")}));
  testing::matrix original = numbered(7);
  // Every call passes a as both A and APER, and none of them reached a permutation.
  EXPECT_EQ(a.cells, original.cells) << "a failed check moves nothing";

  std::vector<float> x = {1, 2, 3, 4, 5};
  std::vector<float> out(5, 0.0f);
  // PERMU checks both N and IPATH before it returns, so both errors appear and the copy into out
  // never runs.
  EXPECT_EQ(
      terminal_reports([&] { PERMU(0, x.data(), p.data(), 0, out.data()); }),
      (reports{report(1, "PERMU",
                      "The length of the arrays X and XPERMU must be positive while N = 0 "
                      "is given."),
               report(2, "PERMU", "IPATH must be equal to 1 or 2 while a value of 0 is given.")}));
  EXPECT_EQ(out, std::vector<float>(5, 0.0f)) << "nothing written";

  // Entries 1, 2 and 4 get sign marks while the scan goes on past each bad entry; the copy has
  // already run, so out holds x, and the marks are removed before the return.
  std::vector<std::int32_t> bad = {2, 1, 0, 4, 6};
  EXPECT_EQ(
      terminal_reports([&] { PERMU(5, x.data(), bad.data(), 1, out.data()); }),
      (reports{
          report(3, "PERMU", "IPERMU(3) = 0 is not allowed.  It must be between 1 and N = 5."),
          report(3, "PERMU", "IPERMU(5) = 6 is not allowed.  It must be between 1 and N = 5.")}));
  EXPECT_EQ(out, x) << "XPERMU holds X unpermuted";
  EXPECT_EQ(bad, (std::vector<std::int32_t>{2, 1, 0, 4, 6}));
}

TEST(Permutation, ErrorOfPermuInsideP2rmaCarriesATraceback) {
  testing::matrix a = numbered(7);
  std::vector<std::int32_t> p = {1, 9, 3, 4, 5};
  std::vector<float> work(4);
  testing::captured_reports captured;
  // Entry 9 exceeds NRA = 5, so the first column's PERMU fails; the single report shows that the
  // throw ends the column loop there, and the traceback lists PERMU above its caller P2RMA.
  EXPECT_THROW(P2RMA(5, 4, a.data(), 7, p.data(), 1, a.data(), 7, work.data()), terminal_error);
  EXPECT_EQ(captured.text(),
            " *** TERMINAL ERROR 3 from PERMU.  IPERMU(2) = 9 is not allowed.  It must\r\n"
            " ***          be between 1 and N = 5.\r\n"
            "    Here is a traceback of subprogram calls in reverse order:\r\n"
            "    Routine name                    Error type  Error code\r\n"
            "    ------------                    ----------  ----------\r\n"
            "    PERMU                                    5           3\r\n"
            "    P2RMA                                    0           0\r\n"
            "    USER                                     0           0\r\n");
  EXPECT_EQ(error_stack_depth(), 0);
}

}  // namespace
}  // namespace zorvellix
