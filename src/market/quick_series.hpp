// The quick path of a candle download: a good answer in the plain form the exchange sends goes
// from its text straight to the series, without holding its rows as texts. Anything else is
// left to the download's record (envelope_decode.hpp).
#pragma once

#include <optional>
#include <string_view>

#include "market/candle_series.hpp"

namespace fennick::market {

// For a body whose first JSON value is an object whose members are only "code", "msg" and
// "data", each at most once, all strings plain (printable ASCII without backslash escapes),
// "data" a list of lists of strings, "code" exactly "0" and "data" present: the series
// seriesFromRows makes of those rows. JSON whitespace may stand between tokens and text after
// the object is not read. For any other body nullopt.
std::optional<CandleResult> quickCandleSeries(std::string_view body);

}  // namespace fennick::market
