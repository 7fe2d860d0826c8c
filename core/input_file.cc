// Opening and reading an input file. Input files are opened read-only and
// never created: a missing file is reported at the open, and nothing is left
// behind. They are read in blocks of 64 KiB, as far as the reader goes.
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

std::string full_path(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path.string() : full.lexically_normal().string();
}

input_file::input_file(const std::filesystem::path& path, int unit)
    : path_(full_path(path)), unit_(unit), buffer_(std::size_t(1) << 16) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw io_error(open_diagnostic(errno), unit_, path_);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd_);
    throw io_error(diagnostic::open_failure, unit_, path_);
  }
}

input_file::~input_file() {
  if (fd_ >= 0) ::close(fd_);
}

bool input_file::fill() {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      pos_ = buffer_.data();
      end_ = buffer_.data() + n;
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) throw io_error(diagnostic::read_error, unit_, path_);
  }
}

}  // namespace zorvellix
