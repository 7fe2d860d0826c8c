// A library the process tests preload into a program (LD_PRELOAD) to stop it
// at a chosen point, so that a signal can be sent at exactly that point. It is
// steered by the environment, read once at load time:
//   ZORVELLIX_HOLD_AT=write:N  (N >= 1) the write to a regular file that
//       brings the bytes written to such files (standard streams not counted)
//       to N or more is done, then the process waits for a signal, with no
//       time limit;
//   ZORVELLIX_HOLD_AT=rename   the first rename (renameat, renameat2) waits
//       for a signal, at most 60 s, then goes ahead;
//   ZORVELLIX_HOLD_MARK=PATH   this file is created when a hold begins.
// The wait for a signal: a handler that ends the process ends it; the wait
// ends, and the call returns, when one of SIGINT, SIGQUIT, SIGHUP, SIGTERM is
// pending (the program blocks it there) or when a handler has run on the
// waiting thread and returned (one that sets a flag for the program to see;
// in a program with several threads, the signal must then be sent to the one
// that waits).
// Without ZORVELLIX_HOLD_AT every call passes straight through. The wrappers
// run inside a program that may be in any state, so they only make
// async-signal-safe calls and never allocate.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

enum class hold_kind { none, write, rename };

hold_kind hold = hold_kind::none;
long long hold_after_bytes = 0;
char mark_path[4096] = "";

std::atomic<long long> bytes_written{0};
std::atomic<bool> rename_held{false};

using write_fn = ssize_t (*)(int, const void*, size_t);
using writev_fn = ssize_t (*)(int, const iovec*, int);
using pwrite_fn = ssize_t (*)(int, const void*, size_t, off_t);
using pwrite64_fn = ssize_t (*)(int, const void*, size_t, off64_t);
using pwritev_fn = ssize_t (*)(int, const iovec*, int, off_t);
using pwritev64_fn = ssize_t (*)(int, const iovec*, int, off64_t);
using rename_fn = int (*)(const char*, const char*);
using renameat_fn = int (*)(int, const char*, int, const char*);
using renameat2_fn = int (*)(int, const char*, int, const char*, unsigned);

// The next definition of `name` after this library: libc's, or a sanitizer's
// wrapper of it. Looked up at load time (dlsym is not async-signal-safe); the
// lookup inside a wrapper only serves a call made before that.
template <class F>
F next(std::atomic<F>& slot, const char* name) {
  F f = slot.load(std::memory_order_acquire);
  if (f == nullptr) {
    f = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_release);
  }
  return f;
}

std::atomic<write_fn> real_write{nullptr};
std::atomic<writev_fn> real_writev{nullptr};
std::atomic<pwrite_fn> real_pwrite{nullptr};
std::atomic<pwrite64_fn> real_pwrite64{nullptr};
std::atomic<pwritev_fn> real_pwritev{nullptr};
std::atomic<pwritev64_fn> real_pwritev64{nullptr};
std::atomic<rename_fn> real_rename{nullptr};
std::atomic<renameat_fn> real_renameat{nullptr};
std::atomic<renameat2_fn> real_renameat2{nullptr};

void say(const char* text) {
  const write_fn w = next(real_write, "write");
  if (w != nullptr) w(2, text, std::strlen(text));
}

void create_mark() {
  if (mark_path[0] == '\0') return;
  const int fd = ::open(mark_path, O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

[[gnu::constructor]] void read_environment() {
  next(real_write, "write");
  next(real_writev, "writev");
  next(real_pwrite, "pwrite");
  next(real_pwrite64, "pwrite64");
  next(real_pwritev, "pwritev");
  next(real_pwritev64, "pwritev64");
  next(real_rename, "rename");
  next(real_renameat, "renameat");
  next(real_renameat2, "renameat2");

  if (const char* mark = ::getenv("ZORVELLIX_HOLD_MARK"); mark != nullptr) {
    if (std::strlen(mark) >= sizeof mark_path) {
      say("hold shim: ZORVELLIX_HOLD_MARK is too long\n");
      ::_exit(125);
    }
    std::strcpy(mark_path, mark);
  }
  const char* at = ::getenv("ZORVELLIX_HOLD_AT");
  if (at == nullptr || *at == '\0') return;
  if (std::strcmp(at, "rename") == 0) {
    hold = hold_kind::rename;
    return;
  }
  // A mistyped hold would let the program run through and the test wait for
  // a mark that never comes: refuse it at once.
  bool valid = std::strncmp(at, "write:", 6) == 0 && at[6] != '\0' && at[6] != '0';
  long long n = 0;
  for (const char* p = at + 6; valid && *p != '\0'; ++p) {
    valid = *p >= '0' && *p <= '9' && n < 100'000'000'000'000LL;
    n = n * 10 + (*p - '0');
  }
  if (!valid) {
    say("hold shim: ZORVELLIX_HOLD_AT must be write:N or rename\n");
    ::_exit(125);
  }
  hold = hold_kind::write;
  hold_after_bytes = n;
}

bool is_hold_signal_pending() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM})
    if (sigismember(&pending, s) == 1) return true;
  return false;
}

// Waits as the opening comment says; `limit_seconds` 0: without limit.
void wait_for_signal(long limit_seconds) {
  // The four signals are let in only inside pselect, which then ends with
  // EINTR: a handler that ran between a look and a sleep cannot go unseen.
  // Those the program itself blocks stay blocked there and become pending.
  sigset_t held, program_mask;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&held, s);
  ::pthread_sigmask(SIG_BLOCK, &held, &program_mask);
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (!is_hold_signal_pending()) {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (limit_seconds > 0 && now.tv_sec - start.tv_sec >= limit_seconds) break;
    const timespec millisecond{0, 1'000'000};
    if (::pselect(0, nullptr, nullptr, nullptr, &millisecond, &program_mask) != 0 && errno == EINTR)
      break;
  }
  // A pending signal the program does not block is delivered here.
  ::pthread_sigmask(SIG_SETMASK, &program_mask, nullptr);
}

// Called after every write with its result: counts what reached a regular
// file and holds at the write that brings the count to the limit.
void after_write(int fd, ssize_t written) {
  if (hold != hold_kind::write || written < 0 || fd <= 2) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const long long before = bytes_written.fetch_add(written);
  if (before >= hold_after_bytes || before + written < hold_after_bytes) return;
  const int saved_errno = errno;
  create_mark();
  // Not pause(): were the signal blocked here, it would never return and the
  // test would wait for a process that cannot end.
  wait_for_signal(0);
  errno = saved_errno;
}

// On the first rename only: marks, then waits for a signal, which the
// program would hold blocked around its rename.
void before_rename() {
  if (hold != hold_kind::rename || rename_held.exchange(true)) return;
  const int saved_errno = errno;
  create_mark();
  wait_for_signal(60);
  errno = saved_errno;
}

template <class F, class... A>
auto pass_write(std::atomic<F>& slot, const char* name, int fd, A... args) {
  const F f = next(slot, name);
  if (f == nullptr) {
    errno = ENOSYS;
    return ssize_t(-1);
  }
  const ssize_t n = f(fd, args...);
  after_write(fd, n);
  return n;
}

template <class F, class... A>
int pass_rename(std::atomic<F>& slot, const char* name, A... args) {
  before_rename();
  const F f = next(slot, name);
  if (f == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return f(args...);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  return pass_write(real_write, "write", fd, buf, n);
}

ssize_t writev(int fd, const iovec* iov, int count) {
  return pass_write(real_writev, "writev", fd, iov, count);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  return pass_write(real_pwrite, "pwrite", fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  return pass_write(real_pwrite64, "pwrite64", fd, buf, n, offset);
}

ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset) {
  return pass_write(real_pwritev, "pwritev", fd, iov, count, offset);
}

ssize_t pwritev64(int fd, const iovec* iov, int count, off64_t offset) {
  return pass_write(real_pwritev64, "pwritev64", fd, iov, count, offset);
}

int rename(const char* from, const char* to) noexcept {
  return pass_rename(real_rename, "rename", from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
  return pass_rename(real_renameat, "renameat", from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) noexcept {
  return pass_rename(real_renameat2, "renameat2", from_dir, from, to_dir, to, flags);
}

}  // extern "C"
