// ZORVELLIX Q: the heterogeneity test.
#include "entry.h"
#include "q_program.h"

int main() { return zorvellix::program_main(zorvellix::q_program(), "zorvellix-q"); }
