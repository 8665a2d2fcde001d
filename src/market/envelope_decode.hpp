// Decoding of the exchange's answer envelopes from a body, without any HTTP: the instrument
// list and the candle rows. Only the first JSON value of the body is read.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.hpp"
#include "market/candle_resp.hpp"
#include "market/instrument.hpp"

namespace fennick::market {

// Objects and lists nested deeper than this fail the decoding.
inline constexpr int kMaxJsonDepth = 256;
// The exchange lists a few hundred swaps and sends at most 300 candles; a list longer than
// these fails the decoding, so a hostile answer cannot fill the memory with empty entries.
inline constexpr std::size_t kMaxInstrumentEntries = 20000;
inline constexpr std::size_t kMaxCandleRows = 10000;
// A candle row keeps its first nine elements (the exchange's row; the series reads six); the
// rest are checked like the others and passed over.
inline constexpr std::size_t kMaxCandleRowElements = 9;

// Both decoders follow the same rules. Keys the record does not name are ignored at every level;
// a missing key leaves its field as it was; a named field must be a JSON string, and null leaves
// it unchanged; a null `data` is an empty list, and a `data` list replaces the old one only once
// it has been read whole. Text after the first JSON value is ignored; an empty body fails.
// A failure leaves in `dst` what was decoded before it; its text is the JSON reader's.
Result<void> decodeInstrumentResp(std::string_view body, InstrumentResp& dst);

// A candle row is a list whose elements are all strings (null reads as empty text); an element
// of any other kind fails the whole decoding. A row keeps at most its first nine elements.
Result<void> decodeCandleResp(std::string_view body, CandleResp& dst);

}  // namespace fennick::market
