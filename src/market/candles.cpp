// Download of one candle series from the exchange: the request, its retries, and the answer
// turned into candles, by the quick path when the answer is a good plain one.
#include "market/candles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "market/candle_address.hpp"
#include "market/candle_answer.hpp"

namespace fennick::market {

CandleResult fetchOKXCandles(Env& env, std::string_view base, std::string_view inst,
                             std::string_view bar, int limit) {
  const std::string url = candlesUrl(base, inst, bar, limit);
  GetOptions opts;
  opts.maxBodyBytes = kMaxCandleBodyBytes;
  CandleResp resp;
  Error last;
  for (int attempt = 1; attempt <= kCandleAttempts; ++attempt) {
    auto got = env.exchange().get(url, opts);
    if (!got) {
      last = std::move(got.error());
    } else if (auto series = candlesOfBody(got->body, resp)) {
      return std::move(*series);
    } else {
      last = std::move(series.error());
    }
    env.sleep(attempt * kCandlePauseStep);
  }
  return CandleResult{{}, std::move(last)};
}

}  // namespace fennick::market
