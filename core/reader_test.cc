// Tests of the free-format reader: line splitting, separators, null values,
// repeats and the slash, syntax and conversion errors, the end of the input,
// the whole-number rules of the console, and floats compared bit for bit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core.h"
#include "test_support.h"

namespace zorvellix {
namespace {

// Turns a status into its name so that a failed expectation prints words rather than an enumerator
// value; the checks below compare these names.
std::string status_name(read_status s) {
  switch (s) {
    case read_status::ok:
      return "ok";
    case read_status::end_of_file:
      return "end_of_file";
    case read_status::syntax_error:
      return "syntax_error";
    case read_status::conversion_error:
      return "conversion_error";
  }
  // Reached only for a value outside the four enumerators, for which the switch does not return.
  return "?";
}

// Targets start as 100, 200, ...: a value left alone is easy to tell from one
// that was assigned.
std::vector<float> start_values(std::size_t n) {
  std::vector<float> v(n);
  // For n = 3 the targets are 100, 200 and 300, so a null value, which leaves its target as it
  // was, is easy to tell from a read zero.
  for (std::size_t i = 0; i < n; ++i) v[i] = 100.0f * static_cast<float>(i + 1);
  return v;
}

// Compares bit patterns rather than values, so -0.0 and 0.0 differ and each rounding is checked to
// the last bit; a size mismatch stops this helper before the loop.
void expect_bits(const std::vector<float>& got, const std::vector<float>& want,
                 std::string_view text) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
        << "text \"" << text << "\" target " << i << ": got " << hex(got[i]) << ", want "
        << hex(want[i]);
  }
}

// Reads one value per statement until a statement fails; each result as
// "ok <value>" or the status name.
std::vector<std::string> statements(text_source& in) {
  std::vector<std::string> got;
  // Each call of read_reals is one statement, which first drops the rest of the current line, so
  // at most one value per line is taken; the last entry is the first status other than ok, and
  // std::to_string prints six decimals, as in "ok 1.000000".
  for (;;) {
    float value = 0.0f;
    const read_status status = read_reals(in, std::span<float>(&value, 1));
    if (status != read_status::ok) {
      got.push_back(status_name(status));
      return got;
    }
    got.push_back("ok " + std::to_string(value));
  }
}

// A file in the system's temporary directory, removed when the object goes.
class temporary_file {
 public:
  explicit temporary_file(std::string_view text) {
    // The process id and the per-process counter keep names apart between objects and between test
    // processes running at once.
    path_ = std::filesystem::temp_directory_path() /
            ("zorvellix-reader-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
    // Binary mode writes the text byte for byte, so carriage returns reach the reader as given.
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~temporary_file() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Shared by all objects and only incremented, so each object of one process gets a new name.
  static inline int count_ = 0;
  std::filesystem::path path_;
};

TEST(TextSources, TextFileAndStreamReadAlikeAcrossTheirBuffers) {
  struct source_case {
    std::string text;
    std::vector<std::string> statements;
  };
  // With 65534 spaces first, "1\r\n" puts its carriage return last in the first block and its line
  // feed first in the second, and "12345" splits after its second digit, so peeking and token
  // reading must carry on across a refill.
  const std::string block(65534, ' ');  // the file is read in blocks of 65536
  // Each entry lists the statements' results in order; "1 x y\n 2 z\n" gives 1 and 2 because each
  // new statement skips the words left on the previous line, and "1\r2\n" fails because a carriage
  // return not followed by a line feed joins the token and no number takes it.
  const source_case cases[] = {
      {"", {"end_of_file"}},
      {"1", {"ok 1.000000", "end_of_file"}},
      {"1\n2", {"ok 1.000000", "ok 2.000000", "end_of_file"}},
      {"1\r\n2\r\n", {"ok 1.000000", "ok 2.000000", "end_of_file"}},
      {"\n\n", {"end_of_file"}},
      {"1 x y\n 2 z\n", {"ok 1.000000", "ok 2.000000", "end_of_file"}},
      // Only a carriage return right before a line feed ends a line.
      {"1\r2\n", {"syntax_error"}},
      {"1\r", {"syntax_error"}},
      {"1\r\r\n", {"syntax_error"}},
      // A line end split between two blocks, a token split between two
      // blocks, the rest of a line beyond several blocks.
      {block + "1\r\n2\n", {"ok 1.000000", "ok 2.000000", "end_of_file"}},
      {block + "12345\n", {"ok 12345.000000", "end_of_file"}},
      {"3 " + std::string(200000, 'x') + "\n4", {"ok 3.000000", "ok 4.000000", "end_of_file"}},
  };
  for (const source_case& c : cases) {
    // Only the last 20 characters are shown, since some texts run to hundreds of thousands of
    // characters.
    SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " characters: \"" +
                 c.text.substr(c.text.size() > 20 ? c.text.size() - 20 : 0) + "\"");
    string_text from_string(c.text);
    EXPECT_EQ(statements(from_string), c.statements) << "string";
    std::istringstream stream(c.text);
    stream_text from_stream(stream);
    EXPECT_EQ(statements(from_stream), c.statements) << "stream";
    // The file object is declared before the reader and so outlives it: the reader's descriptor is
    // closed before the file is removed.
    const temporary_file file(c.text);
    input_file from_file(file.path(), input_unit);
    // All three sources must give the same list, whatever their buffering.
    EXPECT_EQ(statements(from_file), c.statements) << "file";
  }
}

struct reals_case {
  std::string_view text;
  read_status status;
  std::vector<float> values;  // the targets after the read (start_values before)
};

void check_reals(const reals_case& c) {
  // The number of expected values sets the number of targets.
  std::vector<float> targets = start_values(c.values.size());
  string_text in{std::string(c.text)};
  EXPECT_EQ(status_name(read_reals(in, targets)), status_name(c.status))
      << "text \"" << c.text << "\"";
  expect_bits(targets, c.values, c.text);
}

TEST(ReadReals, AnyLayoutOfSeparatorsGivesTheSameValues) {
  const std::vector<float> want{1.0f, 2.0f, 3.0f, 4.0f};
  const std::string_view texts[] = {
      "1 2 3 4",         "1\t2\t3\t4",   "  \t 1   2\t \t3 4   ", "1,2,3,4",
      "1 , 2 ,3, 4",     "1\n2\n3\n4\n", "1\r\n2\r\n3\r\n4\r\n",  "\n\n   \n\t\n1 2\n\n3\n \n4",
      "1,\n2\n,3\n,\n4", "1 2\r\n3 4",   "1 2 3 4 5 6",           "1 2 3 4 word 'quoted' (x",
      "1 2 3 4\nword",   "1 2 3 4/",
  };
  // Every text fills exactly four targets; anything after the fourth value, a fifth number, words,
  // quotes or a slash, is never examined because the statement ends once the targets are full.
  for (std::string_view text : texts) check_reals({text, read_status::ok, want});
}

TEST(ReadReals, NullValuesAndSlashLeaveTargetsUnchanged) {
  // Traced: in ",,,4" each of the three commas at the start or after a comma skips one target, so
  // 4 lands in the fourth; in "1 2 3,," the first comma only separates the 3 and the second skips
  // the last target, keeping 400; a slash, even on a later line, ends the statement at once.
  const reals_case cases[] = {
      {",2,3,4", read_status::ok, {100, 2, 3, 4}},
      {" , 2 3 4", read_status::ok, {100, 2, 3, 4}},
      {",,,4", read_status::ok, {100, 200, 300, 4}},
      {"1,,3,4", read_status::ok, {1, 200, 3, 4}},
      {"1 , , 3 4", read_status::ok, {1, 200, 3, 4}},
      {"1,\n,3 4", read_status::ok, {1, 200, 3, 4}},
      {"1,\n\n  \n,3 4", read_status::ok, {1, 200, 3, 4}},
      {"1\n\n\n2 3 4", read_status::ok, {1, 2, 3, 4}},
      {"1 2 3,,", read_status::ok, {1, 2, 3, 400}},
      {",,,,", read_status::ok, {100, 200, 300, 400}},
      {"1 2/", read_status::ok, {1, 2, 300, 400}},
      {"1 2 /", read_status::ok, {1, 2, 300, 400}},
      {"1,2,/3 4", read_status::ok, {1, 2, 300, 400}},
      {"/ 1 2 3 4", read_status::ok, {100, 200, 300, 400}},
      {"1\n/\n2 3 4", read_status::ok, {1, 200, 300, 400}},
      {",/", read_status::ok, {100, 200, 300, 400}},
      {"1,,/", read_status::ok, {1, 200, 300, 400}},
      {"1/junk", read_status::ok, {1, 200, 300, 400}},
  };
  for (const reals_case& c : cases) check_reals(c);
}

TEST(ReadReals, RepeatCountsGiveCopiesOrNullValues) {
  const float m = -99.0f;
  // In "1 2*,3*,6 7 8" the 1 fills target 0, 2* skips targets 1 and 2, the comma after it only
  // separates, 3* skips targets 3 to 5, and 6 and 7 fill the last two, leaving 8 unread; a count
  // larger than the targets left, such as 20 or a twenty-digit one, fills only what remains.
  const reals_case cases[] = {
      {"7*-99 5", read_status::ok, {m, m, m, m, m, m, m, 5}},
      {"1 7*-9.9E1", read_status::ok, {1, m, m, m, m, m, m, m}},
      {"2*1.5,3*2 1*3 2*4", read_status::ok, {1.5f, 1.5f, 2, 2, 2, 3, 4, 4}},
      {"3* 4 5 6 7 8", read_status::ok, {100, 200, 300, 4, 5, 6, 7, 8}},
      {"1 2*,3*,6 7 8", read_status::ok, {1, 200, 300, 400, 500, 600, 6, 7}},
      {"2*,,4 5 6 7 8", read_status::ok, {100, 200, 300, 4, 5, 6, 7, 8}},
      {"3*\n4 5 6 7 8", read_status::ok, {100, 200, 300, 4, 5, 6, 7, 8}},
      {"20*3", read_status::ok, {3, 3, 3, 3, 3, 3, 3, 3}},
      {"6*1 99999999999999999999*2", read_status::ok, {1, 1, 1, 1, 1, 1, 2, 2}},
      {"8*", read_status::ok, {100, 200, 300, 400, 500, 600, 700, 800}},
      {"2*5/", read_status::ok, {5, 5, 300, 400, 500, 600, 700, 800}},
      {"2*/ 9", read_status::ok, {100, 200, 300, 400, 500, 600, 700, 800}},
      {"007*1 2", read_status::ok, {1, 1, 1, 1, 1, 1, 1, 2}},
  };
  for (const reals_case& c : cases) check_reals(c);

  // Seven weights written as 7*2 are seven weights of 2.0.
  check_reals({"7*2\n", read_status::ok, {2, 2, 2, 2, 2, 2, 2}});
}

TEST(ReadReals, NonNumbersAreSyntaxErrors) {
  // Each text must fail on its first or second value: logical letters and quotes are no numbers, a
  // repeat count must be unsigned digits above zero before a single asterisk, a vertical tab or
  // semicolon is no separator, and a lone carriage return joins the token.
  const std::string_view texts[] = {
      "abc",  "T",    "t",     "F",     "false", "true 1", "'1'",   "\"1\"", "(1,2)", "+",   "-",
      ".",    "+.",   "-.E1",  "1.2.3", "1..",   "1E",     "1E+",   "1e-",   "1D",    "1q+", "E5",
      "e5",   ".E5",  "1E5E5", "1E5.0", "1E.5",  "12abc",  "1+5",   "1-",    "--1",   "+-1", "1 2x",
      "0x10", "inf",  "NaN",   "1_000", "1\r",   "1\r 2",  "\r1 2", "1;2",   "1\v2",  "*5",  "0*5",
      "+3*1", "3**1", "3*4*5", "3*x",   "2.0*1", "1 2*+",  "x*1",   "1*\r",
  };
  for (std::string_view text : texts) {
    // Two targets let texts such as "1 2x" reach their faulty second value.
    std::vector<float> targets = start_values(2);
    string_text in{std::string(text)};
    EXPECT_EQ(status_name(read_reals(in, targets)), "syntax_error") << "text \"" << text << "\"";
  }
}

TEST(ReadReals, MagnitudesBeyondFloatAreConversionErrors) {
  // 340282356779733661637539395458142568448 = 2^128 - 2^103 lies halfway
  // between FLT_MAX and 2^128 and rounds to even, that is to infinity.
  const std::string_view texts[] = {
      "1e39",
      "-1e39",
      "3.5E38",
      "340282356779733661637539395458142568448",
      "-340282356779733661637539395458142568448",
      "1d99999999999999999999",
      "0.0000001e46",
  };
  // "0.0000001e46" is 1e39 written another way, and the twenty-digit exponent is held at its
  // limit, far past any float.
  for (std::string_view text : texts) {
    std::vector<float> targets = start_values(1);
    string_text in{std::string(text)};
    EXPECT_EQ(status_name(read_reals(in, targets)), "conversion_error")
        << "text \"" << text << "\"";
  }
}

// Each text must read as the float nearest its exact value, ties going to even: the halfway value
// 2^-150 written out in full becomes 0, while the shorter text just above it becomes the smallest
// subnormal, and a zero mantissa stays zero whatever its exponent.
TEST(ReadReals, EachNumberIsTheNearestFloatToItsText) {
  const float flt_max = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct bits_case {
    std::string_view text;
    float value;
  };
  const bits_case cases[] = {
      {"0.1", 0x1.99999ap-4f},
      {"0.3", 0x1.333334p-2f},
      // 4.074 rounded to single: 4.07399988174438476562500, 0x1.04bc6ap+2.
      {"4.074", 0x1.04bc6ap+2f},
      {"4.073999881744384765625", 0x1.04bc6ap+2f},
      {"-99", -99.0f},
      {"-99.0", -99.0f},
      {"-9.9E1", -99.0f},
      {"-9.9e+1", -99.0f},
      {"-990D-1", -99.0f},
      {"-.99d2", -99.0f},
      {"-99.Q0", -99.0f},
      {"-0.099q3", -99.0f},
      {"+7", 7.0f},
      {"007", 7.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1Q-1", 0x1.99999ap-4f},
      {"-0", -0.0f},
      {"-0.0E5", -0.0f},
      {"0e99999999999999", 0.0f},
      // 2^24 + 1 lies halfway between two floats: ties go to the even one.
      {"16777217", 16777216.0f},
      // Just above the halfway point 1 + 2^-24 by 1e-32: rounding through a
      // double would land on the halfway point and then on 1.0.
      {"1.00000005960464477539062500000001", 0x1.000002p+0f},
      {"340282356779733661637539395458142568447", flt_max},
      {"3.4028235E38", flt_max},
      {"-3.4028235e38", -flt_max},
      {"1.17549435E-38", std::numeric_limits<float>::min()},
      {"1.4e-45", tiny},
      // 2^-150 exactly is halfway between 0 and the smallest subnormal.
      {"7."
       "0064923216240853546186479164495806564013097093825788587853414194489554134293030074331909418"
       "1"
       "060791015625e-46",
       0.0f},
      {"7.0064923216240854e-46", tiny},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"1D-99999999999999999999", 0.0f},
      {"0.000000000000000000000000000000000000000000000000000000000000001e10", 0.0f},
  };
  // One target per text, compared bit for bit.
  for (const bits_case& c : cases) check_reals({c.text, read_status::ok, {c.value}});
}

// The input runs out before the fourth target: trailing nulls such as ",,," or "1 2*" fill at most
// three, and blank lines hold no value.
TEST(ReadReals, EndOfInputBeforeTheLastTargetIsEndOfFile) {
  const std::string_view texts[] = {
      "", "\n", "\n\n  \t\n", "1 2 3", "1 2 3\n", "1,2,3,", "1 2\n\n", "1 2*", ",,,",
  };
  for (std::string_view text : texts) {
    std::vector<float> targets = start_values(4);
    string_text in{std::string(text)};
    EXPECT_EQ(status_name(read_reals(in, targets)), "end_of_file") << "text \"" << text << "\"";
  }
}

TEST(ReadReals, EachStatementStartsOnTheNextLine) {
  // Two targets per statement, so each statement leaves the rest of its line unread.
  string_text in{std::string("1 2 3\n4\n5 6\n\n7 8 9 x\n")};
  std::vector<float> a(2), b(2), c(2);
  ASSERT_EQ(read_reals(in, a), read_status::ok);
  ASSERT_EQ(read_reals(in, b), read_status::ok);  // the 3 is dropped with the rest of line 1
  ASSERT_EQ(read_reals(in, c), read_status::ok);  // skips the empty line, drops 9 and x
  expect_bits(a, {1, 2}, "first");
  expect_bits(b, {4, 5}, "second");
  expect_bits(c, {7, 8}, "third");
  std::vector<float> d(1);
  // The fourth statement drops " 9 x" with its line and then meets the end.
  EXPECT_EQ(read_reals(in, d), read_status::end_of_file);
}

// 13580 rows of 8 values: every eleventh value outside column 8 is -99, the others k plus 0.25,
// and column 8 runs through 1 to 132; the largest k is 108639.
TEST(ReadReals, WholeRankTableInEveryLayout) {
  constexpr int markers = 13580;
  constexpr int columns = 8;
  std::vector<float> want(std::size_t(markers) * columns);
  std::string per_line, one_line, with_commas;
  for (int i = 0; i < markers; ++i) {
    for (int j = 0; j < columns; ++j) {
      const int k = i * columns + j;
      // Ranks with a fraction, -99 now and then, and a class value in column 8.
      std::string text;
      if (j == columns - 1) {
        text = std::to_string(1 + i % 132);
        want[std::size_t(k)] = static_cast<float>(1 + i % 132);
      } else if (k % 11 == 0) {
        text = "-99";
        want[std::size_t(k)] = -99.0f;
      } else {
        text = std::to_string(k) + ".25";
        want[std::size_t(k)] = static_cast<float>(k) + 0.25f;  // exact below 2^21
      }
      // The three layouts: tabs with a carriage return and line feed after each row, everything on
      // one line, and a comma and space after every value, the last included.
      per_line += text + (j == columns - 1 ? "\r\n" : "\t");
      one_line += text + " ";
      with_commas += text + ", ";
    }
  }
  for (const std::string* text : {&per_line, &one_line, &with_commas}) {
    std::vector<float> got(want.size());
    // The words after the table must stay unread: the statement ends when the 108640th target is
    // filled, before the trailing comma.
    string_text in{*text + "\nheader words after the table\n"};
    ASSERT_EQ(read_reals(in, got), read_status::ok);
    // memcmp checks every float bit for bit in one call.
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
  }
}

struct integer_case {
  std::string text;
  read_status status;
  std::int32_t value;  // the target after the read; it starts at 0
};

// Numbers far longer than any buffer: each must still be the nearest float to
// its whole text. glibc's strtof reads any length exactly and is the oracle.
TEST(ReadReals, NumbersOfTenThousandDigitsAreReadExactly) {
  // Ten thousand zeros are far more than the 800 significant digits the reader keeps, so these
  // texts exercise the dropped-digit flag and the counts of leading and trailing zeros.
  const std::string zeros(10000, '0');
  // Traced: "0." with the zeros and then "1e10005" is 10^-10001 times 10^10005, so 10000; the
  // leading zeros of the "42.5" text are no significant digits; "1." with the zeros and a final 1
  // keeps that 1 only as a nonzero dropped digit.
  std::vector<std::string> texts = {
      "1" + zeros + "e-10000",  "-0." + zeros + "1",
      "0." + zeros + "1e10005", "1." + zeros + "1",
      zeros + "42.5",           "123456789" + std::string(9991, '9') + "e-10000",
  };
  // Midpoints between neighbouring floats, written out exactly: padded with
  // zeros they tie and go to the even float; one nonzero digit 10,000 places
  // further on decides for the upper one.
  for (float f : {1.0f, 0x1.fffffep+0f, 3.4e38f, 1.17549435e-38f, 1e-45f, 12345.678f}) {
    // The midpoint of f and its upper neighbour needs 25 significant bits, so the double holds it
    // exactly, and %.1100e prints its full decimal expansion padded with zeros.
    const double midpoint = (double(f) + double(std::nextafter(f, 2 * f))) / 2;  // exact
    char exact[1200];
    std::snprintf(exact, sizeof exact, "%.1100e", midpoint);
    std::string text(exact);
    const std::size_t e = text.find('e');
    const std::string digits = text.substr(0, e);
    const std::string exponent = text.substr(e);
    // Zeros alone keep the tie, which goes to the even float; a 1 ten thousand digits on makes it
    // round up; the negative copy with a 3 rounds to the float of larger magnitude.
    texts.push_back(digits + zeros + exponent);
    texts.push_back(digits + zeros + "1" + exponent);
    texts.push_back("-" + digits + zeros + "3" + exponent);
  }
  for (const std::string& text : texts) {
    std::vector<float> target = start_values(1);
    string_text in{text};
    ASSERT_EQ(status_name(read_reals(in, target)), "ok") << text.substr(0, 40);
    const float want = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(bits(target[0]), bits(want))
        << text.substr(0, 40) << "...: got " << hex(target[0]) << ", want " << hex(want);
  }

  struct status_case {
    std::string text;
    std::string status;
  };
  // "-0.0000001" with the zeros and e10050 is about -10^10043, hence a conversion error; a repeat
  // count of ten thousand zeros and a 2 is 2, but all zeros make a count of 0, which is refused.
  const status_case statuses[] = {
      {"9" + zeros, "conversion_error"},
      {"-0.0000001" + zeros + "e10050", "conversion_error"},
      {"1" + zeros + "x", "syntax_error"},
      {"1." + zeros + "e", "syntax_error"},
      {zeros + "2*5", "ok"},
      {zeros + "*5", "syntax_error"},
  };
  for (const status_case& c : statuses) {
    std::vector<float> targets = start_values(2);
    string_text in{c.text};
    EXPECT_EQ(status_name(read_reals(in, targets)), c.status) << c.text.substr(0, 40);
  }

  // The console's whole numbers, typed with as many digits.
  const integer_case typed[] = {
      {zeros + "42", read_status::ok, 42},
      {"-" + zeros + "2147483648", read_status::ok, -2147483647 - 1},
      {"1" + zeros, read_status::conversion_error, 0},
      {"7." + zeros + "9e0", read_status::ok, 7},
      {"0." + zeros + "5e10001", read_status::ok, 5},
  };
  for (const integer_case& c : typed) {
    std::int32_t target = 0;
    string_text in{c.text};
    EXPECT_EQ(status_name(read_integer(in, target)), status_name(c.status)) << c.text.substr(0, 40);
    EXPECT_EQ(target, c.value) << c.text.substr(0, 40);
  }
}

// An endless stream of one character.
class endless_buffer : public std::streambuf {
 public:
  // Every underflow resets the get area to the same 4096 characters, so the stream never reaches
  // its end.
  explicit endless_buffer(char c) { block_.fill(c); }

 protected:
  int_type underflow() override {
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::array<char, 4096> block_;
};

TEST(ReadReals, AWordIsASyntaxErrorAsSoonAsItIsOne) {
  // A token that can be no number ends the read where it shows, without
  // waiting for the end of a line that never comes.
  for (char c : {'\0', 'x', '.'}) {
    // Zero and x fail at their first character, and a point fails at the second point.
    endless_buffer endless(c);
    std::istream stream(&endless);
    stream_text in(stream);
    std::vector<float> targets = start_values(1);
    EXPECT_EQ(status_name(read_reals(in, targets)), "syntax_error") << int(c);
  }
}

TEST(ReadInteger, ConsoleNumbers) {
  // Non-whole numbers go through a double and are truncated toward zero, so -2.5 gives -2 and 10.9
  // gives 10; a leading comma, a slash or a bare 3* leave the target at 0 with ok; only the first
  // number of a line counts.
  const integer_case cases[] = {
      {"10", read_status::ok, 10},
      {"  -5  ", read_status::ok, -5},
      {"+12", read_status::ok, 12},
      {"\n\n\t\n  7", read_status::ok, 7},
      {"7 8", read_status::ok, 7},
      {"7,x", read_status::ok, 7},
      {"2147483647", read_status::ok, 2147483647},
      {"-2147483648", read_status::ok, -2147483647 - 1},
      {"0000000000000000000042", read_status::ok, 42},
      {"10.9", read_status::ok, 10},
      {"12.7", read_status::ok, 12},
      {"-2.5", read_status::ok, -2},
      {"-0.5", read_status::ok, 0},
      {"1E3", read_status::ok, 1000},
      {"1d3", read_status::ok, 1000},
      {"2.5Q1", read_status::ok, 25},
      {"1e-400", read_status::ok, 0},
      {"2147483647.9", read_status::ok, 2147483647},
      {"-2147483648.9", read_status::ok, -2147483647 - 1},
      {"3*9", read_status::ok, 9},
      {",", read_status::ok, 0},
      {"  ,  5", read_status::ok, 0},
      {"/", read_status::ok, 0},
      {"3*", read_status::ok, 0},
      {"2147483648", read_status::conversion_error, 0},
      {"-2147483649", read_status::conversion_error, 0},
      {"99999999999999999999999", read_status::conversion_error, 0},
      {"2147483648.0", read_status::conversion_error, 0},
      {"-2147483649.0", read_status::conversion_error, 0},
      {"1e10", read_status::conversion_error, 0},
      {"1d400", read_status::conversion_error, 0},
      {"ten", read_status::syntax_error, 0},
      {"7x", read_status::syntax_error, 0},
      {"1.5.", read_status::syntax_error, 0},
      {"", read_status::end_of_file, 0},
      {"\n\n", read_status::end_of_file, 0},
      {",\n", read_status::ok, 0},
  };
  for (const integer_case& c : cases) {
    std::int32_t target = 0;
    string_text in{std::string(c.text)};
    EXPECT_EQ(status_name(read_integer(in, target)), status_name(c.status))
        << "text \"" << c.text << "\"";
    EXPECT_EQ(target, c.value) << "text \"" << c.text << "\"";
  }
}

TEST(ReadInteger, ConsoleIsReadOnlyUpToTheLineOfTheNumber) {
  // stream_text takes characters from the stream only up to each line feed, so the last line stays
  // in the stream for getline; the second statement drops " 8" and its line end, then skips the
  // empty line before the 9.
  std::istringstream console_in("\n7 8\r\n\n  9\nrest of input\n");
  stream_text in(console_in);
  std::int32_t limit = 0;
  std::int32_t runs = 0;
  ASSERT_EQ(read_integer(in, limit), read_status::ok);
  ASSERT_EQ(read_integer(in, runs), read_status::ok);
  EXPECT_EQ(limit, 7);
  EXPECT_EQ(runs, 9);  // the 8 is never read
  std::string left;
  std::getline(console_in, left);
  EXPECT_EQ(left, "rest of input");
}

}  // namespace
}  // namespace zorvellix
