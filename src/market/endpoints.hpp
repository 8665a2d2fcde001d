// The exchange's REST endpoints as fennick uses them: their paths and the largest answer
// body each may send. Constants only, so readers of recorded answers need no network library.
#pragma once

#include <cstddef>

namespace fennick::market {

inline constexpr const char* kInstrumentsPath = "/api/v5/public/instruments?instType=SWAP";
// The exchange's swap list is well under 1 MB; a body beyond this is refused.
inline constexpr std::size_t kMaxInstrumentBodyBytes = std::size_t{8} << 20;

inline constexpr const char* kCandlesPath = "/api/v5/market/candles";
// A 300-candle answer is about 31 KB; a body beyond this is refused.
inline constexpr std::size_t kMaxCandleBodyBytes = std::size_t{1} << 20;

// Older candles, paged back with `after`; answers are as large as those of kCandlesPath.
inline constexpr const char* kHistoryCandlesPath = "/api/v5/market/history-candles";

}  // namespace fennick::market
