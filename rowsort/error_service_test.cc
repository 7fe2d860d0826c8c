// The error service on its own: levels, insertion values, the report's line
// breaking and traceback, and the throw when a level holding a terminal error
// is closed.
#include "error_service.h"

#include <gtest/gtest.h>

#include <string>

#include "row_sort.h"
#include "test_support.h"

namespace zorvellix {
namespace {

using testing::captured_reports;

// Two open levels put the error two levels above the calling program, so a traceback follows,
// innermost level first down to USER with type and code 0; the values are set out of order and
// field 1 is used twice.
TEST(ErrorService, TerminalErrorPrintsAtOnceAndEndsAtItsLevel) {
  captured_reports reports;
  E1PSH("OUTER ");
  E1PSH("INNER ");
  set_insertion_value(2, -40);
  set_insertion_value(1, 7);
  E1MES(error_type_terminal, 12, "A = %(I1), B = %(I2), again %(I1).");
  EXPECT_EQ(reports.text(),
            " *** TERMINAL ERROR 12 from INNER.  A = 7, B = -40, again 7.\r\n"
            "    Here is a traceback of subprogram calls in reverse order:\r\n"
            "    Routine name                    Error type  Error code\r\n"
            "    ------------                    ----------  ----------\r\n"
            "    INNER                                    5          12\r\n"
            "    OUTER                                    0           0\r\n"
            "    USER                                     0           0\r\n");
  // One step outwards is OUTER, which recorded nothing, so its code reads 0.
  EXPECT_EQ(N1RCD(0), 12);
  EXPECT_EQ(N1RTY(0), 5);
  EXPECT_EQ(N1RCD(1), 0);

  // Insertion values serve one text only.
  E1MES(error_type_terminal, 13, "%(I1) %(I2) %(I3)");
  // The first report is still in the capture, so the second is searched for rather than compared
  // whole.
  EXPECT_NE(reports.text().find(" *** TERMINAL ERROR 13 from INNER.  0 0 0\r\n"),
            std::string::npos);

  // Only INNER is closed, yet the throw resets the depth to 0 and clears level 0, so OUTER needs
  // no closing of its own.
  try {
    E1POP("INNER ");
    FAIL() << "closing a level with a terminal error must end the program";
  } catch (const terminal_error& e) {
    EXPECT_EQ(e.exit_status(), 1);
  }
  EXPECT_EQ(error_stack_depth(), 0) << "the whole stack is cleared";
  EXPECT_EQ(N1RCD(0), 0);
}

// Type 3 only stores the type and code; printing and the throw on closing happen for type 5 alone.
TEST(ErrorService, OtherTypesAreRecordedSilentlyAndDoNotEndTheProgram) {
  captured_reports reports;
  E1PSH("ROUTIN");
  E1MES(3, 2, "a warning");
  EXPECT_EQ(N1RCD(0), 2);
  EXPECT_EQ(N1RTY(0), 3);
  EXPECT_NO_THROW(E1POP("ROUTIN"));
  EXPECT_EQ(reports.text(), "");
  EXPECT_EQ(error_stack_depth(), 0);
}

// At depth 1 no traceback is printed, so the report is the header line alone.
TEST(ErrorService, ErrorOneLevelBelowTheProgramHasNoTraceback) {
  captured_reports reports;
  E1PSH("ABC   ");
  E1MES(error_type_terminal, 1, "short");
  EXPECT_THROW(E1POP("ABC   "), terminal_error);
  EXPECT_EQ(reports.text(), " *** TERMINAL ERROR 1 from ABC.  short\r\n");
}

TEST(ErrorService, LongTextsBreakAtBlanksOrAtTheLimit) {
  struct layout {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string header = " *** TERMINAL ERROR 2 from ABC.  ";  // 33 characters
  const std::string cont = " ***          ";
  const std::string x42(42, 'x');
  const std::string y64(64, 'y');
  // The 33-character header plus 42 characters is exactly 75, so no break. In the third case the
  // only text blank lies past column 75 and the header's blanks are no break points, so the cut
  // falls at 75; the 65-character run of y and q is then cut at 64.
  const layout cases[] = {
      {"exactly 75 characters fit", x42, header + x42 + "\r\n"},
      {"a word reaching column 76 moves down", std::string(41, 'x') + " " + "ab",
       header + std::string(41, 'x') + "\r\n" + cont + "ab\r\n"},
      {"no blank: cut at the limit", x42 + "zz" + " " + y64 + "q",
       header + x42 + "\r\n" + cont + "zz\r\n" + cont + y64 + "\r\n" + cont + "q\r\n"},
      {"double blank at the break is dropped", std::string(40, 'x') + "  " + y64,
       header + std::string(40, 'x') + "\r\n" + cont + y64 + "\r\n"},
  };
  for (const layout& c : cases) {
    captured_reports reports;
    E1PSH("ABC   ");
    E1MES(error_type_terminal, 2, c.text);
    EXPECT_THROW(E1POP("ABC   "), terminal_error);
    EXPECT_EQ(reports.text(), c.expected) << c.name;
    // The widest possible line is the 14-character continuation prefix plus 64 characters of text.
    for (const std::string& line : testing::lines_of(reports.text()))
      EXPECT_LE(line.size(), 78u) << c.name;
  }
}

}  // namespace
}  // namespace zorvellix
