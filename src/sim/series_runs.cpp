// The lockstep simulations of one series: the indicator states take each close in turn, with
// the arithmetic of their series functions; on every usable bar each strategy first carries its
// open positions through the bar (by the same position step as simulate), then lets the runs
// that held nothing at the start of the bar enter where the filter passes and the score reaches
// their threshold.
#include "sim/series_runs.hpp"

#include <bit>
#include <cmath>
#include <utility>

#include "indicators/nan_math.hpp"
#include "sim/entry.hpp"
#include "sim/interval.hpp"
#include "sim/series_indicators.hpp"

namespace fennick::sim {

SeriesRuns::SeriesRuns(std::span<const double> thresholds)
    : thresholds_(thresholds.begin(), thresholds.end()),
      ledgers_(kStrategies.size() * thresholds.size()),
      rsi_(kRsiPeriod),
      fast_(kMacdFast),
      slow_(kMacdSlow),
      signal_(kMacdSignal),
      trendFast_(kTrendFast),
      trendSlow_(kTrendSlow) {
  head_.reserve(kMinCandles);
}

SeriesRuns::SeriesRuns(std::span<const Candle> c, std::span<const double> thresholds)
    : SeriesRuns(thresholds) {
  add(c);
  finish();
}

std::size_t SeriesRuns::runIndex(Strategy strategy, std::size_t threshold) const {
  return static_cast<std::size_t>(strategyIndex(strategy)) * thresholds_.size() + threshold;
}

void SeriesRuns::add(std::span<const Candle> piece) {
  added_ += piece.size();
  for (const Candle& c : piece) {
    if (started_) {
      feed(c);
      continue;
    }
    head_.push_back(c);
    if (head_.size() == kMinCandles) start();
  }
}

void SeriesRuns::finish() {
  if (finished_) return;
  finished_ = true;
  // Fewer than kMinCandles candles: nothing was stepped, every run is the all-zero result.
  if (started_ && pending_) step(*pending_, true);
  pending_.reset();
}

// The series is long enough: the risk levels and gates (they read only the first two candles),
// then the head's candles.
void SeriesRuns::start() {
  started_ = true;
  const std::string_view label = detectInterval(head_);
  for (const StrategyRow& row : kStrategies) {
    StrategyState& st = strategies_[static_cast<std::size_t>(strategyIndex(row.id))];
    st.risk = runRisk(row, head_, label);
    for (std::size_t k = 0; k < thresholds_.size(); ++k) {
      if (!row.intervalRules || allowStrategy1Refined(label, thresholds_[k])) {
        st.allowed |= std::uint64_t{1} << k;
      }
    }
  }
  for (const Candle& c : head_) feed(c);
  head_ = {};
}

// A bar is stepped once the next one shows it is not the last.
void SeriesRuns::feed(const Candle& c) {
  if (pending_) step(*pending_, false);
  pending_ = c;
}

void SeriesRuns::step(const Candle& bar, bool lastBar) {
  const std::size_t i = index_++;
  const double close = bar.Close;
  const double rsi = rsi_.next(close);
  const double line = indicators::definedDifference(fast_.next(close), slow_.next(close));
  const double sig = signal_.next(line);
  const double hist = indicators::definedDifference(line, sig);
  const double ema20 = trendFast_.next(close);
  const double ema50 = trendSlow_.next(close);
  const double histPrev = std::exchange(prevHist_, hist);
  if (i < kFirstSimBar || std::isnan(rsi) || std::isnan(hist) || std::isnan(histPrev) ||
      std::isnan(sig)) {
    return;
  }

  const std::size_t perStrategy = thresholds_.size();
  for (const StrategyRow& row : kStrategies) {
    const auto s = static_cast<std::size_t>(strategyIndex(row.id));
    StrategyState& st = strategies_[s];
    // A bar that carries a position never opens another, even when the position closes on it.
    const std::uint64_t idle = st.allowed & ~st.holding;

    for (std::size_t p = 0; p < st.open.size();) {
      std::optional<Closed> closed = stepPosition(st.open[p].pos, i, bar, lastBar, st.risk);
      if (!closed) {
        ++p;
        continue;
      }
      for (std::uint64_t m = st.open[p].members; m != 0; m &= m - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(m));
        ledgers_[s * perStrategy + k].book(closed->realized, closed->tradeROI, closed->trade);
      }
      st.holding &= ~st.open[p].members;
      st.open[p] = std::move(st.open.back());
      st.open.pop_back();
    }

    if (idle == 0) continue;
    const bool trend = readsTrend(row);
    EntryInputs in;
    in.rsi = rsi;
    in.hist = hist;
    in.histPrev = histPrev;
    in.close = close;
    in.ema20 = trend ? ema20 : indicators::kNaN;
    in.ema50 = trend ? ema50 : indicators::kNaN;
    if (!passesFilter(in, row)) continue;
    const EntryScore score = confidence(in.rsi, in.hist, in.histPrev, in.close, row.side);
    std::uint64_t entering = 0;
    for (std::uint64_t m = idle; m != 0; m &= m - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(m));
      if (score.conf >= thresholds_[k]) entering |= std::uint64_t{1} << k;
    }
    if (entering == 0) continue;
    Shared& sh = st.open.emplace_back();
    sh.members = entering;
    sh.pos.side = row.side;
    sh.pos.entryTime = bar.OpenTime;
    sh.pos.entryIdx = static_cast<std::int64_t>(i);
    sh.pos.entry = close;
    sh.pos.conf = score.conf;
    sh.pos.entryRSI = rsi;
    sh.pos.entryHist = hist;
    sh.pos.entrySlope = score.hSlope;
    st.holding |= entering;
  }
}

SimResult SeriesRuns::run(Strategy strategy, double th) const {
  for (std::size_t k = 0; k < thresholds_.size(); ++k) {
    // Bit for bit, as the threshold was given.
    if (std::bit_cast<std::uint64_t>(thresholds_[k]) != std::bit_cast<std::uint64_t>(th)) continue;
    const Ledger& l = ledgers_[runIndex(strategy, k)];
    return {l.metrics(), l.trades()};
  }
  return {};
}

}  // namespace fennick::sim
