// Download of one candle series from the exchange: the request, its retries, and the answer
// turned into candles, by the quick path when the answer is a good plain one.
#include "market/candles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "market/envelope_decode.hpp"
#include "market/exchange_error.hpp"
#include "market/quick_series.hpp"

namespace fennick::market {

std::string queryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string candlesUrl(std::string_view base, std::string_view inst, std::string_view bar,
                       int limit) {
  return fmt::format("{}{}?instId={}&bar={}&limit={}", base, kCandlesPath, queryEscape(inst),
                     queryEscape(bar), queryEscape(std::to_string(limit)));
}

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
    } else if (auto quick = quickCandleSeries(got->body)) {
      return std::move(*quick);  // the usual good answer, read without holding its rows
    } else if (auto decoded = decodeCandleResp(got->body, resp); !decoded) {
      last = std::move(decoded.error());
    } else if (resp.Code == "0") {
      return seriesFromRows(resp.Data);
    } else {
      last = Error{okxCodeError(resp.Code, resp.Msg)};
    }
    env.sleep(attempt * kCandlePauseStep);
  }
  return CandleResult{{}, std::move(last)};
}

}  // namespace fennick::market
