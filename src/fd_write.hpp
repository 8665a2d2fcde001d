// Hands a piece of text to a file descriptor in one write(2) call, finishing a short write.
// Used for every output line so that each record reaches its file whole or not at all.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace fennick {

// Writes all of `data` to `fd`: one write(2) call, repeated only to finish a short write or after
// an interruption. On failure returns the errno value (bytes written before it stay written).
std::expected<void, int> writeWhole(int fd, std::string_view data);

// "<operation> <name>: <reason for errnum>", the form of every file error fennick reports.
std::string fileErrorText(std::string_view operation, std::string_view name, int errnum);

}  // namespace fennick
