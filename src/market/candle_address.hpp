// The address of a candle download, in one place: built for a request and read back from a
// recorded request. Only this module knows the query's parameter names and how their values are
// escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "market/endpoints.hpp"

namespace fennick::market {

// `base` + "/api/v5/market/candles?instId=…&bar=…&limit=…", each value percent-encoded.
std::string candlesUrl(std::string_view base, std::string_view inst, std::string_view bar,
                       int limit);

// Percent-encoding of a query component: letters, digits and "-._~" stay, every other byte
// becomes %XX.
std::string queryEscape(std::string_view s);

struct CandleQuery {
  std::string instId;  // percent-decoded
  std::string bar;     // percent-decoded
};

// The query after kCandlesPath's "?" read back: it must hold instId and bar, each once with a
// value (%XX decoded, '+' left as it is); other parameters are ignored. None otherwise.
std::optional<CandleQuery> readCandleQuery(std::string_view query);

}  // namespace fennick::market
