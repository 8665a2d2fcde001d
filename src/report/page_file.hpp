// Writing a finished page to its file: created or truncated, written whole, closed, with every
// failure reported as a text that names the path and the reason.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace fennick::report {

std::expected<void, std::string> writeWholeFile(const std::string& path, std::string_view text);

}  // namespace fennick::report
