// ZORVELLIX R: the mean-rank test.
#include "entry.h"
#include "r_program.h"

int main() { return zorvellix::program_main(zorvellix::r_program(), "zorvellix-r"); }
