// Writing finished texts: whole to a descriptor (standard output, standard error), or to a file
// that is created or truncated and closed, each failure reported with the path and the reason.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace fennick::report {

// Writes all of `text` to `fd`, finishing short writes; false when a write fails.
bool writeAll(int fd, std::string_view text);

std::expected<void, std::string> writeWholeFile(const std::string& path, std::string_view text);

}  // namespace fennick::report
