// Holding the ending signals back on one thread, for the moments when a
// signal must not end the run halfway: while the report's temporary file is
// made or removed, and from the moment the new report is in place.
#include <pthread.h>

#include "core.h"

namespace zorvellix {

ending_signals_held::ending_signals_held() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : ending_signals) sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

ending_signals_held::~ending_signals_held() {
  if (!kept_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace zorvellix
