// Reference decoding of the exchange's envelopes, written plainly over a whole JSON tree, for
// the fuzz targets to hold the event-driven decoders against.
#pragma once

#include "market/candle_resp.hpp"
#include "market/instrument.hpp"
#include "support/json_tree.hpp"

namespace fennick::fuzz {

// Apply the decoding rules of the envelopes to `dst`: named fields are texts (null keeps the old
// value), other keys are ignored, a null `data` empties the list and a `data` list (of at most
// the decoders' number of entries) replaces it. False when the value breaks a rule; `dst` is
// then of no interest.
bool referenceDecode(const JsonNode& v, market::InstrumentResp& dst);
bool referenceDecode(const JsonNode& v, market::CandleResp& dst);

}  // namespace fennick::fuzz
