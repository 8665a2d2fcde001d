// Download of one candle series from the exchange: the request, its retries, and the rows
// turned into candles in ascending open-time order.
#include "market/candles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "market/attempt_pause.hpp"
#include "market/candle_fast_decode.hpp"
#include "market/envelope_decode.hpp"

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

CandleResult seriesFromRows(const std::vector<CandleRow>& rows) {
  std::vector<Candle> candles;
  candles.reserve(rows.size());
  for (const CandleRow& row : rows) {
    if (row.size() < kMinCandleRowLength) continue;
    if (auto c = parseCandle(row)) candles.push_back(*c);
  }
  return finishSeries(std::move(candles));
}

CandleResult finishSeries(std::vector<Candle> candles) {
  CandleResult out;
  out.candles = std::move(candles);
  std::stable_sort(out.candles.begin(), out.candles.end(),
                   [](const Candle& a, const Candle& b) { return a.OpenTime < b.OpenTime; });
  if (out.candles.size() < kMinCandles) {
    out.error = fmt::format("candles too few: {}", out.candles.size());
  }
  return out;
}

CandleResult fetchOKXCandles(HttpClient& client, const std::string& base, std::string_view inst,
                             std::string_view bar, int limit, const Sleeper& sleep) {
  const std::string url = candlesUrl(base, inst, bar, limit);
  CandleResp resp;
  std::optional<std::string> lastErr;
  bool ok = false;
  for (int attempt = 1; attempt <= kCandleAttempts; ++attempt) {
    auto got = client.get(url);
    if (!got) {
      lastErr = std::move(got.error());
    } else if (auto quick = detail::quickCandleSeries(got->body)) {
      return std::move(*quick);  // the usual good answer, read without holding its rows
    } else if (auto err = decodeCandleResp(got->body, resp)) {
      lastErr = std::move(err);
    } else if (resp.Code == "0") {
      ok = true;
      break;
    } else {
      lastErr = fmt::format("okx code={} msg={}", resp.Code, resp.Msg);
    }
    pauseFor(sleep, attempt * kCandlePauseStep);
  }
  if (!ok) return CandleResult{{}, std::move(lastErr)};
  return seriesFromRows(resp.Data);
}

}  // namespace fennick::market
