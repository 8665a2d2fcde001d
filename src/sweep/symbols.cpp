// Selection of this worker's symbols from the instrument list.
// A pure function of the list and the shard flags, so workers agree without talking.
#include "sweep/symbols.hpp"

#include <algorithm>
#include <string_view>

namespace fennick {
namespace {

bool isCandidate(const market::Instrument& in) {
  return in.State == "live" && in.SettleCcy == "USDT" &&
         std::string_view(in.InstID).ends_with("-USDT-SWAP");
}

}  // namespace

std::vector<std::string> selectSymbols(std::span<const market::Instrument> list, std::int64_t shard,
                                       std::int64_t shards, std::int64_t maxSymbols) {
  std::vector<std::string> symbols;
  std::int64_t position = 0;
  for (const market::Instrument& in : list) {
    const std::int64_t i = position++;
    if (!isCandidate(in)) continue;
    if (shards > 1 && i % shards != shard) continue;
    symbols.push_back(in.InstID);
  }
  // std::string compares with char_traits<char>, which orders as unsigned bytes.
  std::ranges::sort(symbols);
  if (maxSymbols > 0 && static_cast<std::uint64_t>(maxSymbols) < symbols.size()) {
    symbols.resize(static_cast<std::size_t>(maxSymbols));
  }
  return symbols;
}

}  // namespace fennick
