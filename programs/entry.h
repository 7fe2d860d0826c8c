// The one entry point that the four programs share: it wires the console, the
// working directory and the clock to the run flow, and turns a diagnostic
// into one line on standard error and the exit status.
#pragma once

#include "core.h"

namespace zorvellix {

// Runs `program` as the process `name` (e.g. "zorvellix-r") and returns the
// exit status: 0, a diagnostic's number, or 1 after a terminal error of the
// row sort. Ctrl-C, Ctrl-Break (SIGQUIT) and a closed console (SIGHUP) end
// the process with diagnostic 200 and status 128 + the signal number.
int program_main(const program_definition& program, const char* name);

}  // namespace zorvellix
