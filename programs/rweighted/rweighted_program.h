// ZORVELLIX R weighted: the mean-rank test on a study-weighted mean.
#pragma once

#include "core.h"

namespace zorvellix {

program_definition rweighted_program();

}  // namespace zorvellix
