// The lines of the input files, read through the output schema and checked as the report needs
// them: a main file's combination and error rows, and a trade file's trades, with their grid
// positions. The parsers keep their records between lines, so reading does not allocate per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "format/records.hpp"

namespace fennick::report {

struct RowLine {
  std::string_view runAt;
  std::string_view host;
  std::string_view instId;
  int interval = 0;        // position in the grid
  bool isError = false;    // a failed download: no strategy, no threshold, no metrics
  int strategy = 0;        // position in the grid; meaningless in an error row
  int threshold = 0;       // position in the grid; meaningless in an error row
  Metrics metrics;         // as written; zero in an error row
  std::string_view error;  // the download's error text; empty in a combination row
};

class RowLineParser {
 public:
  // Reads one line. A line is a row when it is a Row as the schema has it, its interval,
  // strategy and threshold come from the sweep grid (an error row has an empty strategy), and
  // its metrics add up (wins + losses = trades, none negative). The returned row is valid until
  // the next call.
  Result<const RowLine*> parse(std::string_view line);

 private:
  Row record_;
  RowLine row_;
};

struct TradeLine {
  std::string_view runAt;  // texts valid until the parser's next call
  std::string_view host;
  std::string_view instId;
  int strategy = 0;  // positions in the sweep grid
  int interval = 0;
  int threshold = 0;
  bool isLong = true;
  std::int64_t holdBars = 0;
  std::int64_t entryTime = 0;  // epoch milliseconds
  std::int64_t exitTime = 0;
  double realizedRoi = 0;
  int tpHits = 0;      // 0 to 3
  int exitReason = 0;  // position in kExitReasons
};

class TradeLineParser {
 public:
  // Reads one line. A line is a trade when it is a Trade as the schema has it, its interval,
  // strategy and threshold come from the sweep grid, its side is "LONG" or "SHORT", its exit
  // reason is known, "tp_hits" is 0 to 3 and "hold_bars" is not negative.
  Result<TradeLine> parse(std::string_view line);

 private:
  Trade record_;
};

// A text from a line, quoted and cut to a few dozen bytes, for the reason of a bad line.
std::string shortQuote(std::string_view text);

}  // namespace fennick::report
