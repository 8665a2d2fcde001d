// Writes the candle store the history benchmark (scripts/bench-history) sweeps with -offline:
// N symbols × 7 bar sizes × C candles of generated prices, each series in one transaction, as a
// history run would have stored them.
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "format/grid.hpp"
#include "store/candle_store.hpp"
#include "support/history_market.hpp"

namespace {

using namespace fennick;

constexpr const char* kUsage =
    "usage: fennick_bench_store --symbols N --candles C --out FILE\n"
    "Writes a new candle store FILE holding N symbols × 7 bar sizes × C generated candles.\n";
// The value divides evenly by 7,200,000 ms: 245,250 steps of two hours.
constexpr std::int64_t kNewest = 1'765'800'000'000;  // a whole 2 h

// Takes the text only if from_chars consumes all of it, so "12x", "" and an overflowing value all
// give -1; "-5" comes back as -5, which main's range checks refuse too.
int number(std::string_view s) {
  int v = -1;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int symbols = -1;
  int candles = -1;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--symbols") symbols = number(argv[i + 1]);
    if (flag == "--candles") candles = number(argv[i + 1]);
    if (flag == "--out") out = argv[i + 1];
  }
  // Seven arguments are the program name and three pairs, so a repeated or unknown flag leaves
  // another unset and is refused here. At least one candle is needed because rows.begin() is
  // dereferenced below.
  if (symbols < 0 || candles < 1 || out.empty() || argc != 7) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto store = store::CandleStore::open(out, false);
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().message.c_str());
    return 2;
  }
  std::uint64_t seed = 1;
  for (int s = 0; s < symbols; ++s) {
    const std::string inst = fmt::format("S{:04d}-USDT-SWAP", s);
    for (const IntervalBar& iv : kIntervals) {
      market::CandleTexts rows;
      // Each series takes the next seed, so equal arguments ask for the same series: with seven
      // bar sizes, S0000 uses 1 to 7 and S0001 starts at 8.
      for (auto& r : testing::generatedSeries(seed++, iv.ms, candles, kNewest)) {
        rows.emplace_hint(rows.end(), r.openTime, market::CandleText{std::move(r.values)});
      }
      auto added = store->add(inst, iv.bar, rows, rows.begin()->first, true);
      if (!added) {
        std::fprintf(stderr, "%s\n", added.error().message.c_str());
        return 1;
      }
    }
  }
  return 0;
}
