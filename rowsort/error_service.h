// The error service under the row sort: a stack of routine levels, integer
// insertion values for the "%(I1)".."%(I3)" fields of a message, and the
// recording of errors. A terminal error (type 5) is printed at once; closing
// the level that holds it clears the stack and throws terminal_error.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace zorvellix {

// Error types; the row sort records terminal errors only.
inline constexpr int error_type_terminal = 5;

// Opens a level for a routine; name is six characters, blank-padded ("SROWR ").
void E1PSH(std::string_view name);

// Closes the innermost level. If a terminal error was recorded there, the
// whole stack is cleared and terminal_error is thrown.
void E1POP(std::string_view name);

// Sets the value that replaces "%(In)" (field 1 to 3) in the next recorded
// text; recording a text clears all three.
void set_insertion_value(int field, std::int32_t value);

// Records an error of the type and code at the innermost level. A terminal
// error is printed on the service's output at once: the header and the text
// broken at blanks (first line at most 75 characters, continuation lines
// " *** " and nine blanks before at most 64 characters of text), then a
// traceback when the level lies two or more levels below the calling program.
// Every line ends with CR LF, as all console lines do.
void E1MES(int type, int code, std::string_view text);

// The code and the type of the error recorded at the innermost level
// (level 0) or the level that many steps outwards; 0 when none.
int N1RCD(int level);
int N1RTY(int level);

// Number of routine levels open above the calling program.
int error_stack_depth();

// Where reports are printed; std::cout until set. The stream must outlive its use.
void set_error_output(std::ostream& out);
std::ostream& error_output();

}  // namespace zorvellix
