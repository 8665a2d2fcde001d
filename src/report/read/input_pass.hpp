// One pass over an input file: every line is parsed as a row (main files) or a trade (trade
// files) and added to its aggregator; lines that are neither are counted and the first few
// logged with their file, line number and reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "report/read/line_reader.hpp"
#include "report/read/row_aggregator.hpp"
#include "report/read/trade_aggregator.hpp"

namespace fennick::report {

struct BadLine {
  std::string file;
  std::int64_t line = 0;
  std::string reason;
};

class BadLineLog {
 public:
  static constexpr std::size_t kKept = 20;

  void add(std::string_view file, std::int64_t line, std::string reason);

  std::int64_t count() const { return count_; }
  // The first kKept bad lines, in reading order.
  const std::vector<BadLine>& kept() const { return kept_; }

 private:
  std::int64_t count_ = 0;
  std::vector<BadLine> kept_;
};

struct FileStats {
  std::string path;
  std::int64_t lines = 0;
  std::int64_t badLines = 0;
  std::uint64_t bytes = 0;
};

// A read error stops the pass; its text names the path and the reason.
Result<FileStats> readMainFile(const File& file, RowAggregator& rows, BadLineLog& bad,
                               LineReaderLimits limits = {});
Result<FileStats> readTradeFile(const File& file, TradeAggregator& trades, BadLineLog& bad,
                                LineReaderLimits limits = {});

}  // namespace fennick::report
