// Where records go: encode, append the newline, one write per record; the first failed write
// is kept and returned for every later record. The summary goes out in one piece.
#include "format/record_output.hpp"

#include <utility>

#include "base/file.hpp"
#include "format/record_json.hpp"

namespace fennick {

JsonlWriter::JsonlWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

Result<void> JsonlWriter::write(const Row& row) {
  if (failure_) return std::unexpected(*failure_);
  return writeLine(encodeRow(row));
}

Result<void> JsonlWriter::write(const Trade& trade) {
  if (failure_) return std::unexpected(*failure_);
  return writeLine(encodeTrade(trade));
}

Result<void> JsonlWriter::writeLine(Result<std::string> encoded) {
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  std::string& line = *encoded;
  line += '\n';
  if (auto written = writeWhole(fd_, line, path_); !written) {
    failure_ = written.error();
    return written;
  }
  return {};
}

Result<void> printSummary(const Summary& summary, int fd) {
  auto text = encodeSummaryIndented(summary);
  if (!text) {
    (void)writeWhole(fd, "\n", "summary");
    return std::unexpected(std::move(text.error()));
  }
  *text += '\n';
  return writeWhole(fd, *text, "summary");
}

}  // namespace fennick
