// ZORVELLIX Q: the heterogeneity test, the run of ZORVELLIX R on Q.
#pragma once

#include "core.h"

namespace zorvellix {

program_definition q_program();

}  // namespace zorvellix
