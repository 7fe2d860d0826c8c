// Opening and reading an input file. Input files are opened read-only and
// never created: a missing file is reported at the open, and nothing is left
// behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core.h"

namespace zorvellix {

namespace {

int open_diagnostic(int error) {
  switch (error) {
    case ENOENT:
      return diagnostic::file_not_found;
    case EACCES:
    case EPERM:
      return diagnostic::permission_denied;
    default:
      return diagnostic::open_failure;
  }
}

}  // namespace

std::string read_input_file(const std::filesystem::path& path, int unit) {
  const std::string full = std::filesystem::absolute(path).string();
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw io_error(open_diagnostic(errno), unit, full);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw io_error(diagnostic::open_failure, unit, full);
  }
  std::string text;
  if (info.st_size > 0) text.reserve(std::size_t(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw io_error(diagnostic::read_error, unit, full);
    }
    text.append(buffer, std::size_t(n));
  }
  ::close(fd);
  return text;
}

}  // namespace zorvellix
