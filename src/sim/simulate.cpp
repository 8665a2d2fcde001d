// The simulation run: strategy flags, risk parameters, indicator series and the bar loop.
// At most one position is open; a bar that carries a position never opens another.
#include "sim/simulate.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "indicators/ema.hpp"
#include "indicators/macd.hpp"
#include "indicators/nan_math.hpp"
#include "indicators/rsi.hpp"
#include "sim/entry.hpp"
#include "sim/interval.hpp"
#include "sim/ledger.hpp"
#include "sim/position.hpp"

namespace fennick::sim {

namespace {

constexpr std::size_t kMinCandles = 80;
constexpr std::size_t kFirstBar = 35;

}  // namespace

SimResult simulate(std::span<const Candle> c, std::string_view strategy, double th) {
  const std::size_t n = c.size();
  if (n < kMinCandles) return {};
  const std::string_view intervalLabel = detectInterval(c);

  const StrategyFlags flags = classifyStrategy(strategy);
  RiskParams risk;
  risk.isRefinedLong = flags.isRefinedLong;
  if (flags.isRefinedLong) {
    if (!allowStrategy1Refined(intervalLabel, th)) return {};
    risk.stop = refinedStop(intervalLabel);
    risk.maxHoldBars = deriveMaxHoldBars(c, intervalLabel);
    const BreakEven be = refinedBreakEven(intervalLabel);
    risk.breakEvenArm = be.breakEvenArm;
    risk.breakEvenFloor = be.breakEvenFloor;
  }

  std::vector<double> closes(n);
  for (std::size_t i = 0; i < n; ++i) closes[i] = c[i].Close;
  const std::vector<double> rsis = indicators::rsi(closes, 14);
  const indicators::MacdSeries m = indicators::macd(closes, 12, 26, 9);
  const std::vector<double>& sig = m.sig;
  const std::vector<double>& hist = m.hist;
  // Only the refined long filter reads the trend averages, so the other runs skip them.
  std::vector<double> ema20;
  std::vector<double> ema50;
  if (flags.isRefinedLong) {
    ema20 = indicators::ema(closes, 20);
    ema50 = indicators::ema(closes, 50);
  }

  Ledger ledger;
  std::optional<Position> pos;
  for (std::size_t i = kFirstBar; i < n; ++i) {
    if (std::isnan(rsis[i]) || std::isnan(hist[i]) || std::isnan(hist[i - 1]) ||
        std::isnan(sig[i])) {
      continue;
    }
    if (pos) {
      if (std::optional<Closed> closed = stepPosition(*pos, i, c, risk)) {
        ledger.book(closed->realized, closed->tradeROI, std::move(closed->trade));
        pos.reset();
      }
      continue;
    }

    EntryInputs in;
    in.rsi = rsis[i];
    in.hist = hist[i];
    in.histPrev = hist[i - 1];
    in.close = closes[i];
    in.ema20 = flags.isRefinedLong ? ema20[i] : indicators::kNaN;
    in.ema50 = flags.isRefinedLong ? ema50[i] : indicators::kNaN;
    if (std::optional<EntryScore> s = evaluateEntry(in, flags, th)) {
      Position p;
      p.side = flags.isShort ? Side::Short : Side::Long;
      p.entryTime = c[i].OpenTime;
      p.entryIdx = static_cast<std::int64_t>(i);
      p.entry = c[i].Close;
      p.conf = s->conf;
      p.entryRSI = rsis[i];
      p.entryHist = hist[i];
      p.entrySlope = s->hSlope;
      pos = p;
    }
  }

  SimResult res;
  res.metrics = ledger.metrics();
  res.trades = ledger.releaseTrades();
  return res;
}

}  // namespace fennick::sim
