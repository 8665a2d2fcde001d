// A quick decoder for the candle envelope in the plain form the exchange sends, tried before the
// general event-driven decoder, and a quick path from such a body with code "0" to its series.
#pragma once

#include <optional>
#include <string_view>

#include "market/candle_resp.hpp"
#include "market/candles.hpp"

namespace fennick::market::detail {

// Decodes `body` into `dst` and returns true when the body's first JSON value is an object whose
// members are only "code", "msg" and "data", each at most once, all strings plain (printable
// ASCII without backslash escapes), "code" and "msg" strings and "data" a list of lists of
// strings; JSON whitespace may stand between tokens and text after the object is not read.
// The record then holds exactly what the general decoder would give. For any other body it
// returns false and leaves `dst` as it was.
bool decodeCandleRespFast(std::string_view body, CandleResp& dst);

// For a body that decodeCandleRespFast takes and whose "code" is "0" and which has "data": the
// series seriesFromRows makes of its rows, read in one pass without holding the rows as texts.
// For any other body nullopt: a download then decodes it into its record as usual.
std::optional<CandleResult> quickCandleSeries(std::string_view body);

}  // namespace fennick::market::detail
