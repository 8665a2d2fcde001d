// The simulation run: the strategy's row, risk parameters and the bar loop over the indicator
// series.
// At most one position is open; a bar that carries a position never opens another.
#include "sim/simulate.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "indicators/nan_math.hpp"
#include "sim/entry.hpp"
#include "sim/interval.hpp"
#include "sim/ledger.hpp"
#include "sim/position.hpp"

namespace fennick::sim {

RiskParams runRisk(const StrategyRow& row, std::span<const Candle> c,
                   std::string_view intervalLabel) {
  RiskParams risk;
  risk.stop = row.risk.stop;
  risk.tp = row.risk.tp;
  risk.cum = row.risk.cum;
  risk.intervalRules = row.intervalRules;
  if (row.intervalRules) {
    risk.stop = refinedStop(intervalLabel);
    risk.maxHoldBars = deriveMaxHoldBars(c, intervalLabel);
    const BreakEven be = refinedBreakEven(intervalLabel);
    risk.breakEvenArm = be.breakEvenArm;
    risk.breakEvenFloor = be.breakEvenFloor;
  }
  return risk;
}

SimResult simulate(std::span<const Candle> c, Strategy strategy, double th) {
  if (c.size() < kMinCandles) return {};
  // A run on its own computes only what it reads, and nothing for a run its gate refuses.
  const StrategyRow& row = strategyRow(strategy);
  if (row.intervalRules && !allowStrategy1Refined(detectInterval(c), th)) return {};
  return simulate(c, seriesIndicators(c, readsTrend(row)), strategy, th);
}

SimResult simulate(std::span<const Candle> c, const SeriesIndicators& ind, Strategy strategy,
                   double th) {
  const std::size_t n = c.size();
  if (n < kMinCandles) return {};
  const std::string_view intervalLabel = ind.intervalLabel;

  const StrategyRow& row = strategyRow(strategy);
  const bool trend = readsTrend(row);
  if (row.intervalRules && !allowStrategy1Refined(intervalLabel, th)) return {};
  const RiskParams risk = runRisk(row, c, intervalLabel);

  const std::vector<double>& closes = ind.closes;
  const std::vector<double>& rsis = ind.rsi;
  const std::vector<double>& sig = ind.macd.sig;
  const std::vector<double>& hist = ind.macd.hist;
  // Only a filter with the trend test reads the trend averages.
  const std::vector<double>& ema20 = ind.ema20;
  const std::vector<double>& ema50 = ind.ema50;

  Ledger ledger;
  std::optional<Position> pos;
  for (std::size_t i = kFirstSimBar; i < n; ++i) {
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
    in.ema20 = trend ? ema20[i] : indicators::kNaN;
    in.ema50 = trend ? ema50[i] : indicators::kNaN;
    if (std::optional<EntryScore> s = evaluateEntry(in, row, th)) {
      Position p;
      p.side = row.side;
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
