// Messages for standard output and standard error: the whole text in one piece, success or not.
// For callers that have nothing to do about a failed write but report it in their status.
#pragma once

#include <string_view>

#include "fd_write.hpp"

namespace fennick {

inline bool writeText(int fd, std::string_view text) {
  return writeWhole(fd, text).has_value();
}

}  // namespace fennick
