// One candle answer's body turned into a series, as the sweep reads every download and the
// report reads a snapshot's: a good plain answer by the quick path, any other through the
// answer's record. Knows nothing of how the body arrived.
#pragma once

#include <string_view>

#include "base/error.hpp"
#include "market/candle_resp.hpp"
#include "market/candle_series.hpp"

namespace fennick::market {

// The series of an answer with code "0" (which carries its own error when it is too short), or
// the error that makes a download worth another attempt: a body that does not decode, or a code
// other than "0" (`okx code=<code> msg=<msg>`, market/exchange_error.hpp). `scratch` keeps its room
// between calls.
Result<CandleResult> candlesOfBody(std::string_view body, CandleResp& scratch);

}  // namespace fennick::market
