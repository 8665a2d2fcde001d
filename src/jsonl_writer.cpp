// JSON Lines writer over an open file: encode, append the newline, one write per record.
// The first failed write is kept and returned for every later record.
#include "jsonl_writer.hpp"

#include <utility>

#include "fd_write.hpp"
#include "record_json.hpp"

namespace fennick {

JsonlWriter::JsonlWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

std::expected<void, std::string> JsonlWriter::write(const Row& row) {
  if (failure_) return std::unexpected(*failure_);
  return writeLine(encodeRow(row));
}

std::expected<void, std::string> JsonlWriter::write(const Trade& trade) {
  if (failure_) return std::unexpected(*failure_);
  return writeLine(encodeTrade(trade));
}

std::expected<void, std::string> JsonlWriter::writeLine(
    std::expected<std::string, std::string> encoded) {
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  std::string& line = *encoded;
  line += '\n';
  if (auto written = writeWhole(fd_, line); !written) {
    failure_ = fileErrorText("write", path_, written.error());
    return std::unexpected(*failure_);
  }
  return {};
}

}  // namespace fennick
