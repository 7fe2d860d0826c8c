// The texts of the run-time diagnostics that end a run.
#include <string>

#include "core.h"

namespace zorvellix {

namespace {

// Maps a diagnostic number to its message; any number not named in the cases,
// diagnostic::open_failure among them, takes the default text, so an unknown number still yields a
// message.
std::string_view text_of(int number) {
  switch (number) {
    case diagnostic::permission_denied:
      return "permission to access file denied";
    case diagnostic::end_of_file:
      return "end-of-file during read";
    case diagnostic::file_not_found:
      return "file not found";
    case diagnostic::write_error:
      return "error during write";
    case diagnostic::read_error:
      return "error during read";
    case diagnostic::syntax_error:
      return "list-directed I/O syntax error";
    case diagnostic::conversion_error:
      return "input conversion error";
    default:
      return "open failure";
  }
}

}  // namespace

// The message is the number's text, then the unit and the path: end_of_file on unit 5 for /data/x
// reads "end-of-file during read, unit 5, file /data/x", and the number travels with it in the
// run_error.
run_error io_error(int number, int unit, std::string_view path) {
  std::string text(text_of(number));
  text += ", unit ";
  text += std::to_string(unit);
  text += ", file ";
  text += path;
  return run_error(number, std::move(text));
}

// Ok returns quietly; each failing status is thrown as the diagnostic of the same name.
void check_read(read_status status, int unit, std::string_view path) {
  switch (status) {
    case read_status::ok:
      return;
    case read_status::end_of_file:
      throw io_error(diagnostic::end_of_file, unit, path);
    case read_status::syntax_error:
      throw io_error(diagnostic::syntax_error, unit, path);
    case read_status::conversion_error:
      throw io_error(diagnostic::conversion_error, unit, path);
  }
}

}  // namespace zorvellix
