// JSON Lines writer over an open file: each record is encoded, then handed to the file with its
// newline in one write. A failed write sticks: the writer writes nothing more.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "records.hpp"

namespace fennick {

class JsonlWriter {
 public:
  // Writes to `fd`, which stays owned by the caller; `path` only names the file in error texts.
  JsonlWriter(int fd, std::string path);

  // A record that cannot be encoded is refused before anything is written; the writer stays
  // usable. After a failed write every call returns that write's error and writes nothing.
  std::expected<void, std::string> write(const Row& row);
  std::expected<void, std::string> write(const Trade& trade);

  // The write error that stopped this writer, if any.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::expected<void, std::string> writeLine(std::expected<std::string, std::string> encoded);

  int fd_;
  std::string path_;
  std::optional<std::string> failure_;
};

}  // namespace fennick
