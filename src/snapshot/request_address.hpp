// What a request address asks the exchange for: the instrument list, the candles of one
// instrument at one bar size, or something else. Read from the address alone, so a recording
// and a replay agree on it without sharing anything else.
#pragma once

#include <string>
#include <string_view>

namespace fennick::snapshot {

enum class RequestKind { Instruments, Candles, Other };

struct RequestAddress {
  RequestKind kind = RequestKind::Other;
  std::string instId;  // candles only: the instId parameter, percent-decoded
  std::string bar;     // candles only: the bar parameter, percent-decoded
};

// `url` against the exchange's base address: base + market::kInstrumentsPath is the instrument
// list; base + market::kCandlesPath + "?" + a query holding instId and bar (each once, with a
// value; %XX decoded, '+' left as it is) is a candle download; anything else is Other.
RequestAddress classifyAddress(std::string_view url, std::string_view base);

// "instruments", "candles" or "other", as a manifest names the kinds.
std::string_view kindName(RequestKind kind);

}  // namespace fennick::snapshot
