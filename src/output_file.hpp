// An output file opened for the run: created or truncated, owned through its descriptor,
// closed explicitly at the end of the run or by the destructor.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace fennick {

class OutputFile {
 public:
  // Opens `path` for reading and writing, creating it (mode 0666 less the umask) or truncating it.
  // The error reads like "open sweep.jsonl: No such file or directory".
  static std::expected<OutputFile, std::string> create(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // The descriptor, or -1 once closed.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes the descriptor; later calls do nothing. The error reads like "close out.jsonl: ...".
  std::expected<void, std::string> close();

 private:
  OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
};

}  // namespace fennick
