// An output file opened for the run: created or truncated, owned through its descriptor.
// The descriptor is closed exactly once, by close() or by the destructor.
#include "output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fd_write.hpp"

namespace fennick {

std::expected<OutputFile, std::string> OutputFile::create(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(fileErrorText("open", path, errno));
  return OutputFile(fd, path);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  (void)close();
}

std::expected<void, std::string> OutputFile::close() {
  if (fd_ < 0) return {};
  // The descriptor is released whatever close(2) reports; retrying could close a reused one.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return std::unexpected(fileErrorText("close", path_, errno));
  return {};
}

}  // namespace fennick
