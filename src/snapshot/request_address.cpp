// Classification of request addresses: the two endpoints' paths after the base address, and the
// candle download's query as market/candle_address.hpp reads it.
#include "snapshot/request_address.hpp"

#include "market/candle_address.hpp"
#include "market/endpoints.hpp"

namespace fennick::snapshot {

RequestAddress classifyAddress(std::string_view url, std::string_view base) {
  RequestAddress other;
  if (!url.starts_with(base)) return other;
  const std::string_view rest = url.substr(base.size());
  if (rest == market::kInstrumentsPath) return {RequestKind::Instruments, {}, {}};
  const std::string_view candles = market::kCandlesPath;
  if (!rest.starts_with(candles) || rest.size() == candles.size() || rest[candles.size()] != '?') {
    return other;
  }
  auto query = market::readCandleQuery(rest.substr(candles.size() + 1));
  if (!query) return other;
  return {RequestKind::Candles, std::move(query->instId), std::move(query->bar)};
}

std::string_view kindName(RequestKind kind) {
  switch (kind) {
    case RequestKind::Instruments:
      return "instruments";
    case RequestKind::Candles:
      return "candles";
    case RequestKind::Other:
      break;
  }
  return "other";
}

}  // namespace fennick::snapshot
