// One pass over an input file: every line is parsed as a row (main files) or a trade (trade
// files) and added to its aggregator; lines that are neither are logged as bad lines.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "bad_lines.hpp"
#include "line_reader.hpp"
#include "row_aggregator.hpp"
#include "trade_aggregator.hpp"

namespace fennick::report {

struct FileStats {
  std::string path;
  std::int64_t lines = 0;
  std::int64_t badLines = 0;
  std::uint64_t bytes = 0;
};

// A read error stops the pass; its text names the path and the reason.
std::expected<FileStats, std::string> readMainFile(const InputFile& file, RowAggregator& rows,
                                                   BadLineLog& bad, LineReaderLimits limits = {});
std::expected<FileStats, std::string> readTradeFile(const InputFile& file, TradeAggregator& trades,
                                                    BadLineLog& bad, LineReaderLimits limits = {});

}  // namespace fennick::report
