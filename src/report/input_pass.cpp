// Reading main files and trade files line by line into their aggregators.
// Nothing of a line outlives its turn; bad lines are logged with their file and number.
#include "input_pass.hpp"

#include <fmt/format.h>

namespace fennick::report {

namespace {

// Walks the lines of `file`, handing each non-overlong line to `parseAndAdd`, which returns
// an empty text for a good line and the reason otherwise.
template <class ParseAndAdd>
std::expected<FileStats, std::string> readLines(const InputFile& file, BadLineLog& bad,
                                                LineReaderLimits limits,
                                                ParseAndAdd&& parseAndAdd) {
  FileStats stats;
  stats.path = file.path();
  LineReader reader(file, limits);
  Line line;
  for (;;) {
    auto more = reader.next(line);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    ++stats.lines;
    std::string reason;
    if (line.overlong) {
      reason = fmt::format("line longer than {} bytes", limits.maxLineBytes);
    } else if (line.text.find_first_not_of(" \t\r") == std::string_view::npos) {
      reason = "empty line";
    } else {
      reason = parseAndAdd(line.text);
    }
    if (!reason.empty()) {
      ++stats.badLines;
      bad.add(file.path(), line.number, std::move(reason));
    }
  }
  stats.bytes = reader.bytesRead();
  return stats;
}

}  // namespace

std::expected<FileStats, std::string> readMainFile(const InputFile& file, RowAggregator& rows,
                                                   BadLineLog& bad, LineReaderLimits limits) {
  RowLineParser parser;
  return readLines(file, bad, limits, [&](std::string_view text) -> std::string {
    auto row = parser.parse(text);
    if (!row) return row.error();
    rows.add(**row, file.path());
    return {};
  });
}

std::expected<FileStats, std::string> readTradeFile(const InputFile& file, TradeAggregator& trades,
                                                    BadLineLog& bad, LineReaderLimits limits) {
  TradeLineParser parser;
  return readLines(file, bad, limits, [&](std::string_view text) -> std::string {
    auto trade = parser.parse(text);
    if (!trade) return trade.error();
    trades.add(*trade);
    return {};
  });
}

}  // namespace fennick::report
