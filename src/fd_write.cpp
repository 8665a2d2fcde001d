// Hands a piece of text to a file descriptor in one write(2) call, finishing a short write.
// Also formats the error texts of failed file operations.
#include "fd_write.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace fennick {

std::expected<void, int> writeWhole(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return std::unexpected(EIO);  // no progress: give up rather than spin
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string fileErrorText(std::string_view operation, std::string_view name, int errnum) {
  std::string text(operation);
  text += ' ';
  text.append(name);
  text += ": ";
  text += std::generic_category().message(errnum);
  return text;
}

}  // namespace fennick
