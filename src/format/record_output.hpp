// Where records go: JSON Lines writers over the output files, one record per line in one write,
// and the summary printer for standard output.
#pragma once

#include <optional>
#include <string>

#include "base/error.hpp"
#include "format/records.hpp"

namespace fennick {

class JsonlWriter {
 public:
  // Writes to `fd`, which stays owned by the caller; `path` only names the file in error texts.
  JsonlWriter(int fd, std::string path);

  // A record that cannot be encoded is refused before anything is written; the writer stays
  // usable. After a failed write every call returns that write's error and writes nothing; the
  // failed line itself is cut back out of a regular file, which keeps whole lines only.
  Result<void> write(const Row& row);
  Result<void> write(const Trade& trade);

  // The write error that stopped this writer, if any.
  const std::optional<Error>& failure() const { return failure_; }

 private:
  Result<void> writeLine(Result<std::string> encoded);

  int fd_;
  std::string path_;
  std::optional<Error> failure_;
};

// Writes the indented summary followed by "\n" to `fd` in one write. When the summary cannot be
// encoded (its realized ROI is not finite) writes "\n" alone and returns the encoding error.
Result<void> printSummary(const Summary& summary, int fd);

}  // namespace fennick
