// From a candle answer's body to a series: the quick path first, the general decoder otherwise.
#include "market/candle_answer.hpp"

#include <utility>

#include "market/envelope_decode.hpp"
#include "market/exchange_error.hpp"
#include "market/quick_series.hpp"

namespace fennick::market {

Result<CandleResult> candlesOfBody(std::string_view body, CandleResp& scratch) {
  if (auto quick = quickCandleSeries(body)) return std::move(*quick);
  if (auto decoded = decodeCandleResp(body, scratch); !decoded) {
    return std::unexpected(std::move(decoded.error()));
  }
  if (scratch.Code != "0") return fail(okxCodeError(scratch.Code, scratch.Msg));
  return seriesFromRows(scratch.Data);
}

}  // namespace fennick::market
