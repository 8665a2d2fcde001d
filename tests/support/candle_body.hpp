// Candle response bodies for market tests: the exchange's envelope with rows of nine texts,
// newest first, and the oldest-first candles such a body stands for.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "market/candle.hpp"

namespace fennick {

// Readable candles in test failure messages.
inline void PrintTo(const Candle& c, std::ostream* os) {
  *os << "{" << c.OpenTime << " o=" << c.Open << " h=" << c.High << " l=" << c.Low
      << " c=" << c.Close << " v=" << c.Volume << "}";
}

}  // namespace fennick

namespace fennick::testing {

inline constexpr std::int64_t kNewestOpenTime = 1700000040000;  // on a whole minute
inline constexpr std::int64_t kMinuteMs = 60000;

// `n` candles, oldest first, `stepMs` apart, the last one opening at `newestOpenTime`; prices
// and volumes vary with the index and print exactly in shortest form.
std::vector<Candle> makeCandles(int n, std::int64_t newestOpenTime = kNewestOpenTime,
                                std::int64_t stepMs = kMinuteMs);

// One row as the exchange writes it: [ts,o,h,l,c,vol,volCcy,volCcyQuote,confirm], all texts.
std::string candleRowJson(const Candle& c);

// {"code":…,"msg":…,"data":[rows]} with `rowsJson` as the text inside the data list.
std::string envelopeWithRows(std::string_view code, std::string_view msg,
                             std::string_view rowsJson);

// The envelope around `oldestFirst`, written newest first.
std::string candleBodyOf(const std::vector<Candle>& oldestFirst, std::string_view code = "0",
                         std::string_view msg = "");

// candleBodyOf(makeCandles(n)).
std::string makeCandleBody(int n, std::string_view code = "0", std::string_view msg = "");

}  // namespace fennick::testing
