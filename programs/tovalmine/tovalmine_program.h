// ZORVELLIX Tovalmine: the Q test restricted to a band around each marker's
// observed mean rank.
#pragma once

#include "core.h"

namespace zorvellix {

program_definition tovalmine_program();

}  // namespace zorvellix
