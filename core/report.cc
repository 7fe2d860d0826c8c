// The report file. It is checked before the simulation, so that a report
// that cannot be written is found before the runs, and written after the
// P-values into a temporary file beside it that replaces it in one rename:
// whatever ends a run, the report is either the earlier one or the whole new
// one.
#include "report.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zorvellix {

namespace {

// The temporary file being written, for the signal handler: its folder and
// its name. Set and cleared only with the ending signals held, on the one
// thread that takes them.
std::atomic<int> unfinished_folder{-1};
char unfinished_name[NAME_MAX + 1];
static_assert(std::atomic<int>::is_always_lock_free);

int open_diagnostic(int error) {
  return (error == EACCES || error == EPERM || error == EROFS) ? diagnostic::permission_denied
                                                               : diagnostic::open_failure;
}

// The errors that say a file may not be made (or renamed) beside the report,
// though the report itself may be written: it is then rewritten in place.
// A full disk is none of them: it must not cost the earlier report.
bool not_beside(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG ||
         error == EBUSY || error == EXDEV;
}

// The file a path leads to through symbolic links (the path itself when it
// is none or leads nowhere yet).
std::filesystem::path follow_links(std::filesystem::path path, const std::string& full) {
  for (int links = 0; links < 40; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0 || std::size_t(n) == sizeof target) return path;
    const std::filesystem::path next(std::string(target, std::size_t(n)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throw io_error(diagnostic::open_failure, report_unit, full);
}

// Six letters or digits, different from run to run.
std::string random_suffix() {
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    auto seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (std::uint64_t(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += alphabet[b % alphabet.size()];
  return suffix;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), std::size_t(1) << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

}  // namespace

void remove_unfinished_report() noexcept {
  const int folder = unfinished_folder.load();
  if (folder >= 0) ::unlinkat(folder, unfinished_name, 0);
}

report_file::report_file(const std::filesystem::path& path) : path_(full_path(path)) {
  try {
    check(path);
  } catch (...) {
    close_all();
    throw;
  }
}

void report_file::check(const std::filesystem::path& path) {
  // The report as it stands, opened for writing but not changed; O_NONBLOCK,
  // so that a FIFO cannot hold the run here.
  existing_fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (existing_fd_ < 0) {
    if (errno != ENOENT) throw io_error(open_diagnostic(errno), report_unit, path_);
  } else {
    struct stat info {};
    if (::fstat(existing_fd_, &info) != 0 || !S_ISREG(info.st_mode))
      throw io_error(diagnostic::open_failure, report_unit, path_);
    existing_mode_ = info.st_mode & 0777;
  }

  const std::filesystem::path file = follow_links(path, path_);
  name_ = file.filename().string();
  if (name_.empty() || name_ == "." || name_ == "..")
    throw io_error(diagnostic::open_failure, report_unit, path_);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

  // A file beside the report must be possible; where it may not be made, an
  // existing report is rewritten in place. Where there is no report yet, the
  // open of a new one would fail the same way.
  const int error = folder_fd_ >= 0 ? create_temporary() : errno;
  if (error == 0) {
    ::close(temporary_fd_);
    temporary_fd_ = -1;
    remove_temporary();
  } else if (existing_fd_ < 0) {
    throw io_error(open_diagnostic(error), report_unit, path_);
  } else {
    in_place_ = not_beside(error);
  }
}

report_file::~report_file() { close_all(); }

void report_file::close_all() noexcept {
  if (temporary_fd_ >= 0) ::close(temporary_fd_);
  temporary_fd_ = -1;
  remove_temporary();
  for (int* fd : {&existing_fd_, &folder_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Makes a new empty file beside the report, open in temporary_fd_; returns 0,
// or the error that prevented it. Its name is known to the signal handler
// from the moment it exists.
int report_file::create_temporary() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name is made before the file exists, so that nothing can fail
    // between the two.
    temporary_name_ = "." + name_ + "." + random_suffix();
    if (temporary_name_.size() > NAME_MAX) {
      temporary_name_.clear();
      return ENAMETOOLONG;
    }
    const ending_signals_held held;
    const int fd = ::openat(folder_fd_, temporary_name_.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      temporary_name_.clear();
      if (error == EEXIST) continue;
      return error;
    }
    std::memcpy(unfinished_name, temporary_name_.c_str(), temporary_name_.size() + 1);
    unfinished_folder.store(folder_fd_);
    temporary_fd_ = fd;
    return 0;
  }
  return EEXIST;
}

void report_file::remove_temporary() noexcept {
  if (temporary_name_.empty()) return;
  const ending_signals_held held;
  ::unlinkat(folder_fd_, temporary_name_.c_str(), 0);
  unfinished_folder.store(-1);
  temporary_name_.clear();
}

void report_file::fail_temporary() {
  if (temporary_fd_ >= 0) ::close(temporary_fd_);
  temporary_fd_ = -1;
  remove_temporary();
  throw io_error(diagnostic::write_error, report_unit, path_);
}

void report_file::write(std::string_view text) {
  if (in_place_) {
    write_in_place(text);
    return;
  }
  if (const int error = create_temporary(); error != 0) {
    if (existing_fd_ >= 0 && not_beside(error)) {
      write_in_place(text);
      return;
    }
    throw io_error(diagnostic::write_error, report_unit, path_);
  }
  if (existing_fd_ >= 0) ::fchmod(temporary_fd_, existing_mode_);
  if (!write_all(temporary_fd_, text) || ::fsync(temporary_fd_) != 0) fail_temporary();
  const int fd = temporary_fd_;
  temporary_fd_ = -1;
  if (::close(fd) != 0) fail_temporary();

  // From here on the run has succeeded: no ending signal may come between
  // the rename and the end.
  ending_signals_held held;
  if (::renameat(folder_fd_, temporary_name_.c_str(), folder_fd_, name_.c_str()) != 0) {
    // A sticky folder may refuse to replace another user's report, a report
    // mounted on its own refuses to be replaced: it is rewritten in place.
    const int error = errno;
    if (existing_fd_ < 0 || !not_beside(error)) fail_temporary();
    remove_temporary();
    held.keep();
    write_in_place(text);
    return;
  }
  unfinished_folder.store(-1);
  temporary_name_.clear();
  held.keep();
  ::fsync(folder_fd_);  // the new name on disk too, where the folder allows it
}

// Without a folder to write in: the report is cut and rewritten, with the
// ending signals held throughout, so that only a failed write can leave a
// partial report.
void report_file::write_in_place(std::string_view text) {
  ending_signals_held held;
  held.keep();
  if (::ftruncate(existing_fd_, 0) != 0 || !write_all(existing_fd_, text))
    throw io_error(diagnostic::write_error, report_unit, path_);
  const int fd = existing_fd_;
  existing_fd_ = -1;
  if (::close(fd) != 0) throw io_error(diagnostic::write_error, report_unit, path_);
}

namespace {

void heading(std::string& out, std::string_view text) {
  out += ' ';
  out += text;
  out += "\r\n";
}

template <class T>
void section(std::string& out, const class_block_table& blocks, const T& value_of,
             value_field field) {
  for (int c = 1; c <= class_count; ++c) {
    for (int r = blocks.first(c); r <= blocks.last(c); ++r) {
      format_value(out, value_of(r), field);
      out += "\r\n";
    }
  }
}

}  // namespace

void write_report(report_file& report, const program_definition& program, const flow_state& s) {
  const bool mean = program.metric == tested_metric::mean;
  const std::vector<float>& metric = mean ? s.observed_mean : s.observed_q;
  const std::vector<double>& right = mean ? s.mean_right_tail : s.q_right_tail;
  const std::vector<double>& left = mean ? s.mean_left_tail : s.q_left_tail;
  const std::vector<double>& third = program.left_before_right ? left : right;
  const std::vector<double>& fourth = program.left_before_right ? right : left;

  std::string text;
  text.reserve(std::size_t(s.marker_count) * (3 * 26 + 38) + 256);
  heading(text, program.headings[0]);
  section(
      text, s.blocks, [&](int r) { return double(s.rank_table(r, marker_number_column)); },
      value_format);
  heading(text, program.headings[1]);
  section(
      text, s.blocks, [&](int r) { return double(metric[std::size_t(r)]); }, program.metric_field);
  heading(text, program.headings[2]);
  section(
      text, s.blocks, [&](int r) { return third[std::size_t(r)]; }, value_format);
  heading(text, program.headings[3]);
  section(
      text, s.blocks, [&](int r) { return fourth[std::size_t(r)]; }, value_format);
  report.write(text);
}

}  // namespace zorvellix
