// The shared simulations of one series: the usable bars and each strategy's scored entries found
// once, each entry's trade walked once (by the same position step as simulate), and a threshold's
// run reduced to picking entries and booking their trades in order.
#include "sim/series_runs.hpp"

#include <cmath>

#include "indicators/nan_math.hpp"
#include "sim/entry.hpp"
#include "sim/interval.hpp"
#include "sim/ledger.hpp"

namespace fennick::sim {

SeriesRuns::SeriesRuns(std::span<const Candle> c) : c_(c) {
  if (c.size() < kMinCandles) return;
  ind_ = seriesIndicators(c);
  const std::vector<double>& rsi = ind_.rsi;
  const std::vector<double>& sig = ind_.macd.sig;
  const std::vector<double>& hist = ind_.macd.hist;
  usable_.reserve(c.size());
  for (std::size_t i = kFirstSimBar; i < c.size(); ++i) {
    if (std::isnan(rsi[i]) || std::isnan(hist[i]) || std::isnan(hist[i - 1]) ||
        std::isnan(sig[i])) {
      continue;
    }
    usable_.push_back(i);
  }
}

SeriesRuns::Book& SeriesRuns::book(const StrategyRow& row) {
  Book& b = books_[static_cast<std::size_t>(strategyIndex(row.id))];
  if (b.ready) return b;
  b.ready = true;
  b.risk = runRisk(row, c_, ind_.intervalLabel);
  const bool trend = readsTrend(row);
  for (std::size_t u = 0; u < usable_.size(); ++u) {
    const std::size_t i = usable_[u];
    EntryInputs in;
    in.rsi = ind_.rsi[i];
    in.hist = ind_.macd.hist[i];
    in.histPrev = ind_.macd.hist[i - 1];
    in.close = ind_.closes[i];
    in.ema20 = trend ? ind_.ema20[i] : indicators::kNaN;
    in.ema50 = trend ? ind_.ema50[i] : indicators::kNaN;
    // The filter first: the score is worked out only for the bars it lets through.
    if (!passesFilter(in, row)) continue;
    const EntryScore s = confidence(in.rsi, in.hist, in.histPrev, in.close, row.side);
    b.candidates.push_back({u, s.conf, s.hSlope});
  }
  b.outcomes.resize(b.candidates.size());
  return b;
}

const SeriesRuns::Outcome& SeriesRuns::outcome(Book& b, std::size_t k, Side side) {
  Outcome& o = b.outcomes[k];
  if (o.known) return o;
  o.known = true;
  const Candidate& cand = b.candidates[k];
  const std::size_t i = usable_[cand.usable];
  Position p;
  p.side = side;
  p.entryTime = c_[i].OpenTime;
  p.entryIdx = static_cast<std::int64_t>(i);
  p.entry = c_[i].Close;
  p.conf = cand.conf;
  p.entryRSI = ind_.rsi[i];
  p.entryHist = ind_.macd.hist[i];
  p.entrySlope = cand.slope;
  for (std::size_t u = cand.usable + 1; u < usable_.size(); ++u) {
    if (std::optional<Closed> closed = stepPosition(p, usable_[u], c_, b.risk)) {
      o.closed = std::move(closed);
      o.exitBar = usable_[u];
      break;
    }
  }
  return o;
}

SimResult SeriesRuns::run(Strategy strategy, double th) {
  if (c_.size() < kMinCandles) return {};
  const StrategyRow& row = strategyRow(strategy);
  if (row.intervalRules && !allowStrategy1Refined(ind_.intervalLabel, th)) return {};
  Book& b = book(row);

  Ledger ledger;
  std::size_t from = 0;  // the first bar a new position may open on
  for (std::size_t k = 0; k < b.candidates.size(); ++k) {
    if (usable_[b.candidates[k].usable] < from || !(b.candidates[k].conf >= th)) continue;
    const Outcome& o = outcome(b, k, row.side);
    if (!o.closed) break;  // open to the end: nothing more is booked
    ledger.book(o.closed->realized, o.closed->tradeROI, o.closed->trade);
    from = o.exitBar + 1;
  }
  SimResult res;
  res.metrics = ledger.metrics();
  res.trades = ledger.releaseTrades();
  return res;
}

}  // namespace fennick::sim
