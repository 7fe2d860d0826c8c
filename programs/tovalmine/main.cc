// ZORVELLIX Tovalmine: the Q test restricted around the observed mean rank.
#include "entry.h"
#include "tovalmine_program.h"

int main() {
  return zorvellix::program_main(zorvellix::tovalmine_program(), "zorvellix-tovalmine");
}
