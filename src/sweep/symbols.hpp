// This worker's share of the exchange's swap instruments: live USDT-settled swaps,
// split over shards by list position, sorted byte-wise and capped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "market/instrument.hpp"

namespace fennick {

// Instrument ids of the entries that are live, settle in USDT and end in "-USDT-SWAP", in list
// order. With shards > 1 only entries whose position in the full list (filtered-out entries
// count too) modulo shards equals shard are kept; otherwise shard is ignored. The result is
// sorted by byte order and, when maxSymbols > 0, cut to its first maxSymbols entries.
// Duplicates are kept.
std::vector<std::string> selectSymbols(std::span<const market::Instrument> list, std::int64_t shard,
                                       std::int64_t shards, std::int64_t maxSymbols);

}  // namespace fennick
