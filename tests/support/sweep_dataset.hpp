// A small deterministic market for sweep tests: seeded random-walk candles per symbol and bar,
// and a shuffled instrument list that mixes symbols a sweep selects with ones it must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "market/candle.hpp"

namespace fennick::testing {

// Oldest-first candles for one symbol and bar code; the walk swings enough to open and close
// positions in every strategy.
std::vector<Candle> walkCandles(std::string_view symbol, std::string_view bar, int count);

struct InstrumentEntry {
  std::string instId;
  std::string state;
  std::string settleCcy;
  bool selectable = false;  // what an unsplit sweep must keep
};

// `liveSymbols` selectable entries plus refused ones (suspended, other settlement, inverse,
// lower case), shuffled with `seed`.
std::vector<InstrumentEntry> instrumentList(int liveSymbols, std::uint64_t seed);
std::string instrumentEnvelope(const std::vector<InstrumentEntry>& list);

}  // namespace fennick::testing
