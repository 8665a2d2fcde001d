// Download of one candle series from the exchange: the request, its retries, and the answer
// turned into candles in ascending open-time order.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/env.hpp"
#include "market/candle_address.hpp"
#include "market/candle_series.hpp"
#include "market/endpoints.hpp"

namespace fennick::market {

inline constexpr int kCandleAttempts = 3;
inline constexpr std::chrono::milliseconds kCandlePauseStep{500};  // n × step after attempt n

// Up to three attempts through the environment's exchange, whatever the status of a response;
// a body that does not decode and a code other than "0" ("okx code=%s msg=%s") are retried with
// a pause of n × 0.5 s after failed attempt n, the last included.
CandleResult fetchOKXCandles(Env& env, std::string_view base, std::string_view inst,
                             std::string_view bar, int limit);

}  // namespace fennick::market
