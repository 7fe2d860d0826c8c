// Ending signals, the system clock and the diagnostics of the programs.
#include "entry.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <iostream>
#include <new>
#include <thread>

#include "row_sort.h"

namespace zorvellix {

namespace {

const char* program_name = "zorvellix";

void write_all(int fd, const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= std::size_t(w);
  }
}

// Runs on the signal: only async-signal-safe calls. The report being written,
// if any, is removed, so an earlier report stays as it was; _exit closes
// every file.
extern "C" void on_ending_signal(int signal_number) {
  // Only the first signal speaks and decides the exit status.
  static std::atomic<bool> ending{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  remove_unfinished_report();
  if (signal_number == SIGTERM) {
    // Ended by SIGTERM itself, as whoever sent it expects to see.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGTERM, &default_action, nullptr);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::raise(SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    ::_exit(128 + SIGTERM);
  }
  const char* event = signal_number == SIGINT    ? "control-C"
                      : signal_number == SIGQUIT ? "control-BREAK"
                                                 : "window-CLOSE";
  write_all(2, program_name);
  write_all(2, ": error (200): program aborting due to ");
  write_all(2, event);
  write_all(2, " event\n");
  ::_exit(128 + signal_number);
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  // One signal at a time on this thread; the drawing thread holds them all.
  sigemptyset(&action.sa_mask);
  for (int signal_number : ending_signals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : ending_signals) sigaction(signal_number, &action, nullptr);
  // A console that has gone away makes the write fail (diagnostic 38)
  // instead of ending the process silently; so does a file size limit.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

time_of_day local_time_of_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

int program_main(const program_definition& program, const char* name) {
  program_name = name;
  install_signal_handlers();
  std::ios::sync_with_stdio(false);
  try {
    run_io io{std::cin, std::cout, ".", local_time_of_day};
    io.overlap_shuffles = std::thread::hardware_concurrency() > 1;
    run(program, io);
    std::cout.flush();
    if (!std::cout) throw io_error(diagnostic::write_error, console_output_unit, "stdout");
    return 0;
  } catch (const run_error& e) {
    std::cout.flush();
    std::cerr << name << ": severe (" << e.number() << "): " << e.text() << '\n';
    return e.number();
  } catch (const terminal_error& e) {
    std::cout.flush();
    return e.exit_status();
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << name << ": severe (" << diagnostic::out_of_memory
              << "): insufficient virtual memory\n";
    return diagnostic::out_of_memory;
  }
}

}  // namespace zorvellix
