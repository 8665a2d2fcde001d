// Prints the run summary: its indented JSON text and a newline, in one write.
// A summary that cannot be encoded leaves only the newline.
#pragma once

#include <expected>
#include <string>

#include "records.hpp"

namespace fennick {

// Writes the indented summary followed by "\n" to `fd` in one write. When the summary cannot be
// encoded (its realized ROI is not finite) writes "\n" alone and returns the encoding error.
std::expected<void, std::string> printSummary(const Summary& summary, int fd);

}  // namespace fennick
