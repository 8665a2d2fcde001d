// Reads a file line by line in large chunks; only the current chunk is kept in memory, so the
// memory used does not grow with the file. Lines longer than a limit are reported, not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/file.hpp"

namespace fennick::report {

struct Line {
  std::string_view text;    // without the line feed; empty for an overlong line
  std::int64_t number = 0;  // 1 for the first line
  bool overlong = false;    // longer than the reader's limit; its text was dropped
};

struct LineReaderLimits {
  std::size_t chunkBytes = std::size_t{4} << 20;  // bytes asked for per read
  std::size_t maxLineBytes = std::size_t{1} << 20;
};

class LineReader {
 public:
  explicit LineReader(const File& file, LineReaderLimits limits = {});

  // Fills `line` with the next line and returns true, or returns false at the end of the file.
  // A last line without a line feed is still a line. A read error reads like "read x.jsonl: Is a
  // directory". The line's text is valid until the next call.
  Result<bool> next(Line& line);

  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  Result<bool> fill();  // false at the end of the file

  const File& file_;
  LineReaderLimits limits_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unconsumed bytes are [begin_, end_)
  std::size_t end_ = 0;
  bool eof_ = false;
  std::int64_t lineNumber_ = 0;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace fennick::report
