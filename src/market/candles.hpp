// Download of one candle series from the exchange: the request, its retries, and the rows
// turned into candles in ascending open-time order.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/candle.hpp"
#include "market/candle_parse.hpp"
#include "market/candle_resp.hpp"
#include "market/http_client.hpp"
#include "pause.hpp"

namespace fennick::market {

inline constexpr int kCandleAttempts = 3;
inline constexpr std::chrono::milliseconds kCandlePauseStep{500};  // n × step after attempt n
inline constexpr std::size_t kMinCandleRowLength = 6;
inline constexpr std::size_t kMinCandles = 80;
inline constexpr const char* kCandlesPath = "/api/v5/market/candles";

struct CandleResult {
  std::vector<Candle> candles;
  std::optional<std::string> error;  // set on failure; "candles too few: %d" keeps the candles
};

// `base` + "/api/v5/market/candles?instId=…&bar=…&limit=…", each value percent-encoded.
std::string candlesUrl(std::string_view base, std::string_view inst, std::string_view bar,
                       int limit);

// Percent-encoding of a query component: letters, digits and "-._~" stay, every other byte
// becomes %XX.
std::string queryEscape(std::string_view s);

// Up to three attempts with `client`, whatever the status of a response; a body that does not
// decode and a code other than "0" ("okx code=%s msg=%s") are retried with a pause of
// n × 0.5 s after failed attempt n, the last included.
CandleResult fetchOKXCandles(HttpClient& client, const std::string& base, std::string_view inst,
                             std::string_view bar, int limit, const Sleeper& sleep);

// Rows of a decoded response into a series: rows of fewer than 6 elements are skipped, rows
// that do not parse are dropped, the rest sorted by OpenTime (equal open times keep response
// order); fewer than 80 candles come with the error "candles too few: %d".
CandleResult seriesFromRows(const std::vector<CandleRow>& rows);

// The last step of both: parsed candles in response order sorted by OpenTime (stable), with the
// "candles too few: %d" error below 80.
CandleResult finishSeries(std::vector<Candle> candles);

}  // namespace fennick::market
