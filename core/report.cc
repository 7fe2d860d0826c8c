// The report file: opened for writing before the simulation (so a file that
// cannot be written is found before the runs), left untouched until the first
// heading line, then written in one pass and cut off behind its last line.
#include "report.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zorvellix {

report_file::report_file(const std::filesystem::path& path) : path_(full_path(path)) {
  // No O_TRUNC: an earlier report stays as it is until the first line is written.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int number = (errno == EACCES || errno == EPERM || errno == EROFS)
                           ? diagnostic::permission_denied
                           : diagnostic::open_failure;
    throw io_error(number, report_unit, path_);
  }
}

report_file::~report_file() {
  if (fd_ >= 0) ::close(fd_);
}

void report_file::write_at(std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw io_error(diagnostic::write_error, report_unit, path_);
    bytes.remove_prefix(std::size_t(n));
    offset += n;
  }
}

namespace {

// Holds back the console events while the first line replaces an earlier
// report, so an interrupt never leaves the new heading before old content.
class console_events_held {
 public:
  console_events_held() {
    sigset_t events;
    sigemptyset(&events);
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP}) sigaddset(&events, signal_number);
    pthread_sigmask(SIG_BLOCK, &events, &previous_);
  }
  ~console_events_held() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  console_events_held(const console_events_held&) = delete;
  console_events_held& operator=(const console_events_held&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

void report_file::write(std::string_view first_line, std::string_view rest) {
  {
    const console_events_held held;
    write_at(first_line, 0);
    // Nothing of an earlier, longer report may remain behind the new one.
    if (::ftruncate(fd_, off_t(first_line.size())) != 0)
      throw io_error(diagnostic::write_error, report_unit, path_);
  }
  off_t offset = off_t(first_line.size());
  constexpr std::size_t chunk = 1 << 16;
  while (!rest.empty()) {
    const std::string_view part = rest.substr(0, chunk);
    write_at(part, offset);
    offset += off_t(part.size());
    rest.remove_prefix(part.size());
  }
  const int fd = fd_;
  fd_ = -1;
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

  std::string first;
  heading(first, program.headings[0]);
  std::string rest;
  rest.reserve(std::size_t(s.marker_count) * (3 * 26 + 38) + 256);
  section(
      rest, s.blocks, [&](int r) { return double(s.rank_table(r, marker_number_column)); },
      value_format);
  heading(rest, program.headings[1]);
  section(
      rest, s.blocks, [&](int r) { return double(metric[std::size_t(r)]); }, program.metric_field);
  heading(rest, program.headings[2]);
  section(
      rest, s.blocks, [&](int r) { return third[std::size_t(r)]; }, value_format);
  heading(rest, program.headings[3]);
  section(
      rest, s.blocks, [&](int r) { return fourth[std::size_t(r)]; }, value_format);
  report.write(first, rest);
}

}  // namespace zorvellix
