// Reading a file line by line through one fixed buffer: lines are found with memchr, the tail
// of a chunk moves to the front before the next read, and overlong lines are skipped.
#include "report/read/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace fennick::report {

LineReader::LineReader(const File& file, LineReaderLimits limits) : file_(file), limits_(limits) {
  if (limits_.chunkBytes == 0) limits_.chunkBytes = 1;
  buffer_.resize(limits_.chunkBytes + limits_.maxLineBytes + 1);
}

Result<bool> LineReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t room = std::min(buffer_.size() - end_, limits_.chunkBytes);
  for (;;) {
    const ssize_t n = ::read(file_.fd(), buffer_.data() + end_, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(systemError("read", file_.path(), errno));
    if (n == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    bytesRead_ += static_cast<std::uint64_t>(n);
    return true;
  }
}

Result<bool> LineReader::next(Line& line) {
  bool skipping = false;  // inside an overlong line, dropping its bytes up to the line feed
  std::size_t searched = begin_;
  for (;;) {
    const char* from = buffer_.data() + searched;
    const void* found = searched < end_ ? std::memchr(from, '\n', end_ - searched) : nullptr;
    if (found) {
      const std::size_t at =
          static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
      line.number = ++lineNumber_;
      line.overlong = skipping || at - begin_ > limits_.maxLineBytes;
      line.text = line.overlong ? std::string_view()
                                : std::string_view(buffer_.data() + begin_, at - begin_);
      begin_ = at + 1;
      return true;
    }
    if (!skipping && end_ - begin_ > limits_.maxLineBytes) {
      skipping = true;  // keep nothing of this line
    }
    if (skipping) begin_ = end_;
    searched = end_ - begin_;  // offset after the move that fill() makes
    auto more = fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      if (begin_ == end_ && !skipping) return false;
      line.number = ++lineNumber_;
      line.overlong = skipping;
      line.text =
          skipping ? std::string_view() : std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    searched = begin_ + searched;
  }
}

}  // namespace fennick::report
