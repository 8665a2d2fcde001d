// Fuzz target: decoding a candle body, parsing its rows and ordering the candles. Each step is
// held against a plain reference (the envelope rules, strtoll/strtod for the row texts, a sorted
// multiset of the candles), the decoded rows must take memory in proportion to the body, and the
// download's quick path must agree with the slow one.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "market/candle_parse.hpp"
#include "market/candle_series.hpp"
#include "market/envelope_decode.hpp"
#include "market/quick_series.hpp"
#include "support/check.hpp"
#include "support/decode_compare.hpp"
#include "support/heap_use.hpp"
#include "support/number_reference.hpp"

namespace fennick::fuzz {
namespace {

auto sortKey(const Candle& c) {
  return std::make_tuple(c.OpenTime, std::bit_cast<std::uint64_t>(c.Open),
                         std::bit_cast<std::uint64_t>(c.High), std::bit_cast<std::uint64_t>(c.Low),
                         std::bit_cast<std::uint64_t>(c.Close),
                         std::bit_cast<std::uint64_t>(c.Volume));
}

void checkSeries(const std::vector<market::CandleRow>& rows) {
  std::vector<Candle> want;
  for (const market::CandleRow& row : rows) {
    if (row.size() < market::kMinCandleRowLength) continue;
    const auto got = market::parseCandle(row);
    const auto ref = referenceCandle(row);
    check(got.has_value() == ref.has_value(), "parseCandle takes exactly the rows the rules take",
          fmt::format("{}", fmt::join(row, "|")));
    if (!ref) continue;
    check(sameCandle(*got, *ref), "parseCandle reads the row as the reference does",
          fmt::format("{}", fmt::join(row, "|")));
    want.push_back(*ref);
  }

  const market::CandleResult series = market::seriesFromRows(rows);
  check(std::ranges::is_sorted(series.candles, {}, &Candle::OpenTime),
        "candles in open-time order");
  check(series.candles.size() == want.size(), "every parsed row becomes one candle");
  std::vector<Candle> got = series.candles;
  const auto less = [](const Candle& a, const Candle& b) { return sortKey(a) < sortKey(b); };
  std::ranges::sort(got, less);
  std::ranges::sort(want, less);
  for (std::size_t i = 0; i < want.size(); ++i) {
    check(sameCandle(got[i], want[i]), "the series holds the parsed candles, none changed");
  }
  if (want.size() >= kMinCandles) {
    check(!series.error.has_value(), "80 candles or more come without error");
  } else {
    check(series.error && series.error->message == fmt::format("candles too few: {}", want.size()),
          "fewer than 80 candles come with the count",
          series.error ? series.error->message : "(none)");
  }
}

// The quick path of a download must give what decoding the record and building the series give,
// and only for a body with code "0".
void checkQuickSeries(std::string_view body) {
  const auto quick = market::quickCandleSeries(body);
  if (!quick) return;
  market::CandleResp fresh;
  check(market::decodeCandleResp(body, fresh) && fresh.Code == "0",
        "the quick series is given only for a body that decodes with code 0");
  const market::CandleResult slow = market::seriesFromRows(fresh.Data);
  check(quick->error == slow.error, "the quick series has the same error");
  check(quick->candles.size() == slow.candles.size(), "the quick series has the same length");
  for (std::size_t i = 0; i < slow.candles.size(); ++i) {
    check(sameCandle(quick->candles[i], slow.candles[i]), "the quick series, candle by candle");
  }
}

// A decoded record may hold a bounded multiple of the body: the cheapest rows, "[]" and "[\"\"]",
// cost a list header and a text header (24 and 32 bytes) for 3 to 5 body bytes, and the list of
// rows may keep up to as much room again for growth.
constexpr std::size_t kHeapPerBodyByte = 32;

}  // namespace
}  // namespace fennick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // A record left over from an earlier attempt, as the download's retries see it.
  market::CandleResp resp{"old-code", "old-msg", {{"1", "2", "3", "4", "5", "6"}}};
  if (fuzz::decodeAndCompare(body, resp, market::decodeCandleResp)) {
    fuzz::checkSeries(resp.Data);
    fuzz::checkHeapUse<market::CandleResp>(body, market::decodeCandleResp, fuzz::kHeapPerBodyByte);
  }
  fuzz::checkQuickSeries(body);
  return 0;
}
