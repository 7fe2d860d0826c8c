// ZORVELLIX R: the mean rank test, the run flow as it stands.
#pragma once

#include "core.h"

namespace zorvellix {

program_definition r_program();

}  // namespace zorvellix
