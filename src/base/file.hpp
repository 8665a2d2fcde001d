// Files as fennick uses them: one owner per descriptor, whole-text writes that never leave a
// piece of a text behind in a regular file, and whole-file reads and writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace fennick {

// An open descriptor and the path it was opened under; closed by close() or the destructor.
class File {
 public:
  // For reading. The error reads like "open x.jsonl: No such file or directory".
  static Result<File> openForReading(const std::string& path);
  // Created (mode 0666 less the umask) or truncated, for writing only: nothing reads an output
  // file back, and a pipe opened this way is not held open for reading by fennick itself.
  static Result<File> createForWriting(const std::string& path);
  // Created like createForWriting but not yet truncated, so that the caller can first learn
  // which file it got (fstat) and refuse one it must not overwrite; truncate() empties it.
  static Result<File> openForWritingKept(const std::string& path);

  File() = default;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // The descriptor, or -1 once closed.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Empties a regular file; a pipe, a terminal or another device is left as it is. The error
  // reads like "truncate x.jsonl: ...".
  Result<void> truncate();

  // Closes the descriptor; later calls do nothing. The error reads like "close x.jsonl: ...".
  Result<void> close();

 private:
  int fd_ = -1;
  std::string path_;
};

// Hands all of `text` to `fd`: one write(2) call, repeated only to finish a short write or after
// an interruption. The error reads "write <name>: <reason>". When `fd` is a regular file and the
// failure comes after part of `text` was written, the file is cut back to where `text` began (if
// nothing else has written to it since), so a file written one record per call only ever holds
// whole records.
Result<void> writeWhole(int fd, std::string_view text, std::string_view name);

// Whether two output paths would write into one regular file through two descriptors, each with
// its own offset, so that the lines of one overwrite those of the other: the same path once made
// absolute and normalised with the links of its existing part followed, or the same device and
// inode for a file that exists. A terminal, a pipe or another device taking both is not such a
// file: whole lines written to it one by one do not overwrite each other.
bool sameRegularFile(const std::string& a, const std::string& b);

// The whole file at `path`, created or truncated, written and closed.
Result<void> writeFile(const std::string& path, std::string_view text);

// The whole file at `path`, written so that `path` never holds a part of it: a regular file (or
// one to be made) is replaced by a new file written whole beside it and renamed into place, so a
// reader never sees half of it and a failure leaves the old file as it was; anything else (a
// pipe, a terminal) is written as writeFile does.
Result<void> replaceFile(const std::string& path, std::string_view text);

// The whole file at `path`; a file larger than `maxBytes` is refused, so a mistaken path cannot
// fill the memory. The error reads like "read x.json: Is a directory".
Result<std::string> readFile(const std::string& path, std::size_t maxBytes);

}  // namespace fennick
