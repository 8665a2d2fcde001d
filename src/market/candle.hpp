// One bar of a candle series as downloaded from the exchange.
// A series is a std::vector<Candle> in ascending OpenTime order, at least kMinCandles long.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fennick {

// The shortest series there is: a download with fewer candles fails ("candles too few"), and
// the simulator gives no trades for fewer.
inline constexpr std::size_t kMinCandles = 80;

struct Candle {
  std::int64_t OpenTime = 0;  // epoch milliseconds
  double Open = 0;
  double High = 0;
  double Low = 0;
  double Close = 0;
  double Volume = 0;

  bool operator==(const Candle&) const = default;
};

}  // namespace fennick
