// Reading main files and trade files line by line into their aggregators.
// Nothing of a line outlives its turn; bad lines are logged with their file and number.
#include "report/read/input_pass.hpp"

#include <fmt/format.h>

namespace fennick::report {

void BadLineLog::add(std::string_view file, std::int64_t line, std::string reason) {
  ++count_;
  if (kept_.size() < kKept) kept_.push_back(BadLine{std::string(file), line, std::move(reason)});
}

namespace {

// Walks the lines of `file`, handing each non-overlong line to `parseAndAdd`, which returns
// an empty text for a good line and the reason otherwise.
template <class ParseAndAdd>
Result<FileStats> readLines(const File& file, BadLineLog& bad, LineReaderLimits limits,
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

Result<FileStats> readMainFile(const File& file, RowAggregator& rows, BadLineLog& bad,
                               LineReaderLimits limits) {
  RowLineParser parser;
  return readLines(file, bad, limits, [&](std::string_view text) -> std::string {
    auto row = parser.parse(text);
    if (!row) return row.error().message;
    rows.add(**row, file.path());
    return {};
  });
}

Result<FileStats> readTradeFile(const File& file, TradeAggregator& trades, BadLineLog& bad,
                                LineReaderLimits limits) {
  TradeLineParser parser;
  trades.startFile();
  auto stats = readLines(file, bad, limits, [&](std::string_view text) -> std::string {
    auto trade = parser.parse(text);
    if (!trade) return trade.error().message;
    trades.add(*trade);
    return {};
  });
  trades.finishFile();
  return stats;
}

}  // namespace fennick::report
