// A small program the harness's own tests run in place of the real ones: it
// does one thing named by HARNESS_PROBE and reports it on standard output.
//   write, writev, pwrite, pwrite64: writes PROBE_BYTES bytes to PROBE_FILE,
//       100 at a time with that call, then prints "done". With
//       PROBE_SIGNALS=blocked, SIGINT, SIGQUIT, SIGHUP, SIGTERM are blocked
//       until after "done"; with PROBE_SIGNALS=caught, their handler sets a
//       flag, and the probe stops at the next write's end with "stopped at
//       <bytes written>";
//   rename, renameat, renameat2: with SIGINT, SIGQUIT, SIGHUP, SIGTERM
//       blocked, renames PROBE_FILE to PROBE_TO, prints "renamed <result>",
//       then unblocks them (a pending one then ends the process);
//   stdin: reads up to PROBE_BYTES bytes of standard input, prints "read <n>";
//   allocate: takes PROBE_BYTES bytes and touches every page, prints
//       "allocated" or "refused".
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

sigset_t hold_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&set, s);
  return set;
}

volatile sig_atomic_t caught = 0;

extern "C" void on_signal(int) { caught = 1; }

int write_file(std::string_view call, const std::string& path, long bytes,
               std::string_view signals) {
  const sigset_t held = hold_signals();
  sigset_t previous;
  if (signals == "blocked") sigprocmask(SIG_BLOCK, &held, &previous);
  if (signals == "caught") {
    struct sigaction action {};
    action.sa_handler = on_signal;
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaction(s, &action, nullptr);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 2;
  char chunk[100];
  for (char& c : chunk) c = 'x';
  for (long at = 0; at < bytes; at += long(sizeof chunk)) {
    const auto n = std::size_t(std::min(bytes - at, long(sizeof chunk)));
    iovec iov{chunk, n};
    ssize_t written = -1;
    if (call == "write")
      written = ::write(fd, chunk, n);
    else if (call == "writev")
      written = ::writev(fd, &iov, 1);
    else if (call == "pwrite")
      written = ::pwrite(fd, chunk, n, at);
    else if (call == "pwrite64")
      written = ::pwrite64(fd, chunk, n, at);
    if (written != ssize_t(n)) return 3;
    if (caught) {
      std::printf("stopped at %ld\n", at + written);
      return 0;
    }
  }
  if (::close(fd) != 0) return 3;
  std::printf("done\n");
  std::fflush(stdout);
  if (signals == "blocked") sigprocmask(SIG_SETMASK, &previous, nullptr);
  return 0;
}

int rename_file(std::string_view call, const std::string& from, const std::string& to) {
  const sigset_t held = hold_signals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  int result = -1;
  if (call == "rename")
    result = ::rename(from.c_str(), to.c_str());
  else if (call == "renameat")
    result = ::renameat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
  else if (call == "renameat2")
    result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0);
  std::printf("renamed %d\n", result);
  std::fflush(stdout);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return 0;
}

int read_input(long bytes) {
  char buffer[65536];
  long total = 0;
  while (total < bytes) {
    const ssize_t n = ::read(0, buffer, std::size_t(std::min(bytes - total, long(sizeof buffer))));
    if (n <= 0) break;
    total += n;
  }
  std::printf("read %ld\n", total);
  return 0;
}

int allocate(long bytes) {
  const std::unique_ptr<char[]> memory(new (std::nothrow) char[std::size_t(bytes)]);
  if (!memory) {
    std::printf("refused\n");
    return 0;
  }
  volatile char* pages = memory.get();
  for (long at = 0; at < bytes; at += 4096) pages[at] = 1;
  std::printf("allocated\n");
  return 0;
}

}  // namespace

int main() {
  const std::string probe = env("HARNESS_PROBE");
  const long bytes = std::atol(env("PROBE_BYTES").c_str());
  if (probe == "write" || probe == "writev" || probe == "pwrite" || probe == "pwrite64")
    return write_file(probe, env("PROBE_FILE"), bytes, env("PROBE_SIGNALS"));
  if (probe == "rename" || probe == "renameat" || probe == "renameat2")
    return rename_file(probe, env("PROBE_FILE"), env("PROBE_TO"));
  if (probe == "stdin") return read_input(bytes);
  if (probe == "allocate") return allocate(bytes);
  std::fprintf(stderr, "harness_probe: unknown HARNESS_PROBE \"%s\"\n", probe.c_str());
  return 2;
}
