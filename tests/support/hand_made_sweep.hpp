// A small hand-made sweep with exact numbers, shared by the report tests: rows of three symbols
// with failed downloads, and trade lines that match the rows' trade counts.
#pragma once

#include <string>
#include <vector>

#include "support/report_fixtures.hpp"

namespace fennick::report::testing {

inline constexpr std::string_view kS1b = "strategy1_baseline";
inline constexpr std::string_view kS1r = "strategy1_refined";
inline constexpr std::string_view kS2b = "strategy2_baseline";

inline std::vector<Row> handMadeRowRecords() {
  return {
      comboRow("BTC-USDT-SWAP", "1m", kS1b, 0.05, 4, 3, 10.5, 3),
      comboRow("BTC-USDT-SWAP", "1m", kS2b, 0.5, 1, 1, 20, 0),
      errorRow("BTC-USDT-SWAP", "5m", ""),
      comboRow("BTC-USDT-SWAP", "2h", kS1b, 0.4, 0, 0, 0, 0),
      comboRow("BTC-USDT-SWAP", "2h", kS1r, 0.1, 3, 1, -1.5, 2.25),
      comboRow("ETH-USDT-SWAP", "1m", kS1b, 0.05, 2, 0, -4.25, 6.5),
      errorRow("ETH-USDT-SWAP", "3m", "http 429 Too Many Requests"),
      comboRow("ETH-USDT-SWAP", "2h", kS1r, 0.1, 1, 1, 1.5, 0),
      comboRow("SOL-USDT-SWAP", "1m", kS1b, 0.05, 0, 0, 0, 0),
      errorRow("SOL-USDT-SWAP", "3m", "http 429 Too Many Requests"),
      errorRow("SOL-USDT-SWAP", "2h", "candles too few: 12"),
  };
}

inline std::vector<Trade> handMadeTradeRecords() {
  return {
      trade("1m", kS1b, 0.05, 5.5, 3, 1, "tp_full"),
      trade("1m", kS1b, 0.05, 5.0, 10, 2, "tp_full"),
      trade("1m", kS1b, 0.05, 2.0, 1, 0, "end_of_window"),
      trade("1m", kS1b, 0.05, -2.0, 4, 0, "stop_loss"),
      trade("1m", kS2b, 0.5, 20, 40, 3, "tp_full"),
      trade("2h", kS1r, 0.1, 1.0, 5, 1, "break_even_lock"),
      trade("2h", kS1r, 0.1, -1.25, 5, 0, "time_stop"),
      trade("2h", kS1r, 0.1, -1.25, 5, 0, "time_stop"),
      trade("1m", kS1b, 0.05, -2.0, 2, 0, "stop_loss", "ETH-USDT-SWAP"),
      trade("1m", kS1b, 0.05, -2.25, 6, 0, "stop_loss", "ETH-USDT-SWAP"),
      trade("2h", kS1r, 0.1, 1.5, 5, 0, "end_of_window", "ETH-USDT-SWAP"),
  };
}

// A steady loser to add to the sweep: strategy1_refined 1h 0.2 on two symbols, every trade a
// loss. Each row's own drawdown counts only below a positive peak, so it is 0, while the pooled
// book of its four trades falls by their whole sum: 8 over 2 slices is 4 % of the book (5 % net
// of 0.5 per trade).
inline std::vector<Row> steadyLoserRowRecords() {
  return {
      comboRow("BTC-USDT-SWAP", "1h", kS1r, 0.2, 2, 0, -3, 0),
      comboRow("ETH-USDT-SWAP", "1h", kS1r, 0.2, 2, 0, -5, 0),
  };
}

inline std::vector<Trade> steadyLoserTradeRecords() {
  return {
      trade("1h", kS1r, 0.2, -1, 1, 0, "stop_loss"),
      trade("1h", kS1r, 0.2, -2, 3, 0, "stop_loss"),
      trade("1h", kS1r, 0.2, -2.5, 2, 0, "stop_loss", "ETH-USDT-SWAP"),
      trade("1h", kS1r, 0.2, -2.5, 4, 0, "time_stop", "ETH-USDT-SWAP"),
  };
}

inline std::string handMadeRows() {
  return lines(handMadeRowRecords());
}
inline std::string handMadeTrades() {
  return lines(handMadeTradeRecords());
}

}  // namespace fennick::report::testing
