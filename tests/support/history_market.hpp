// Long candle series served as the exchange serves them, for tests of history mode: the candles
// endpoint (newest first, `after`/`before`/`limit`, no deeper than the newest 1,440 candles) and
// the history endpoint (`after`/`before`/`limit`, pages of at most `historyPageSize` rows).
// Series are real (tests/data/history) or generated.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_exchange.hpp"

namespace fennick::testing {

// One row as the exchange sends it.
struct MarketRow {
  std::int64_t openTime = 0;
  std::array<std::string, 5> values;  // open, high, low, close, volume texts
  bool confirmed = true;
};

class HistoryMarket {
 public:
  // Oldest first; replaces what the market held for the instrument and bar code.
  void set(const std::string& instId, const std::string& bar, std::vector<MarketRow> rows);
  // Serves both endpoints, and the instrument list of every instrument set, on `exchange`.
  void install(FakeExchange& exchange);

  // Rows of one history page at most (the exchange sent 100; its current documents say 300).
  int historyPageSize = 100;
  // Deepest the candles endpoint reaches back.
  int candlesDepth = 1440;

  // The bodies the two endpoints answer with, for a request's parameters.
  std::string candlesBody(const std::map<std::string, std::string>& params) const;
  std::string historyBody(const std::map<std::string, std::string>& params) const;

 private:
  std::string page(const std::vector<MarketRow>& rows, std::size_t from,
                   const std::map<std::string, std::string>& params, int maxLimit) const;

  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::vector<MarketRow>> series_;
};

// A real series of tests/data/history, e.g. realSeries("BTC_USDT-1h.json").
std::vector<MarketRow> realSeries(std::string_view file);

// `count` bars of `barMs`, the newest opening at `newestOpen`, prices on a seeded walk written
// with up to four decimals.
std::vector<MarketRow> generatedSeries(std::uint64_t seed, std::int64_t barMs, int count,
                                       std::int64_t newestOpen);

// The envelope of rows, newest first, each of nine texts ending in its confirm flag.
std::string marketBody(const std::vector<MarketRow>& newestFirst);

}  // namespace fennick::testing
