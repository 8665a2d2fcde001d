// Prints the run summary: its indented JSON text and a newline, in one write.
// The encoding error wins over a write error when both happen.
#include "summary_printer.hpp"

#include <utility>

#include "fd_write.hpp"
#include "record_json.hpp"

namespace fennick {

std::expected<void, std::string> printSummary(const Summary& summary, int fd) {
  auto text = encodeSummaryIndented(summary);
  if (!text) {
    (void)writeWhole(fd, "\n");
    return std::unexpected(std::move(text.error()));
  }
  *text += '\n';
  if (auto written = writeWhole(fd, *text); !written) {
    return std::unexpected(fileErrorText("write", "summary", written.error()));
  }
  return {};
}

}  // namespace fennick
