// Writing a whole text to a file descriptor (standard output, standard error) in one piece.
// Short writes and interruptions are finished; the result says whether all of it went out.
#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace fennick {

inline bool writeText(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace fennick
