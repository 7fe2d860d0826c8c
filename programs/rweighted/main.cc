// ZORVELLIX R weighted: the study-weighted mean-rank test.
#include "entry.h"
#include "rweighted_program.h"

int main() {
  return zorvellix::program_main(zorvellix::rweighted_program(), "zorvellix-rweighted");
}
