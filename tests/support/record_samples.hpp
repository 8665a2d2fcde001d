// Sample records for tests: a combination row, an error row and a trade, each with the few
// members a test names and fixed values for the rest.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/records.hpp"
#include "format/vocabulary.hpp"

namespace fennick::testing {

// Losses and win rate are derived from the counts, so `wins` must not exceed `trades`; `roi` and
// `drawdown` are stored as given and need not fit them.
inline Row comboRow(std::string_view inst, std::string_view interval, std::string_view strategy,
                    double threshold, std::int64_t trades, std::int64_t wins, double roi,
                    double drawdown = 0, std::string_view runAt = "2026-01-02T03:04:05Z",
                    std::string_view host = "worker-a") {
  Row r;
  r.RunAt = runAt;
  r.Host = host;
  r.Provider = kProvider;
  r.InstID = inst;
  r.Interval = interval;
  r.Strategy = strategy;
  r.Threshold = threshold;
  r.Candles = 300;
  r.Metrics.Trades = trades;
  r.Metrics.Wins = wins;
  r.Metrics.Losses = trades - wins;
  // Four trades with three wins give 0.75; zero trades give 0 instead of dividing by zero.
  r.Metrics.WinRate = trades > 0 ? static_cast<double>(wins) / static_cast<double>(trades) : 0;
  r.Metrics.RealizedROI = roi;
  r.Metrics.MaxDrawdown = drawdown;
  return r;
}

// Strategy, threshold, candle count and metrics keep the defaults of Row. An empty `error` is
// stored as it is, leaving a row with neither a strategy nor an error text.
inline Row errorRow(std::string_view inst, std::string_view interval, std::string_view error,
                    std::string_view runAt = "2026-01-02T03:04:05Z",
                    std::string_view host = "worker-a") {
  Row r;
  r.RunAt = runAt;
  r.Host = host;
  r.Provider = kProvider;
  r.InstID = inst;
  r.Interval = interval;
  r.Error = error;
  return r;
}

inline Trade trade(std::string_view interval, std::string_view strategy, double threshold,
                   double roi, std::int64_t holdBars, std::int64_t tpHits,
                   std::string_view exitReason, std::string_view inst = "BTC-USDT-SWAP") {
  Trade t;
  t.RunAt = "2026-01-02T03:04:05Z";
  t.Host = "worker-a";
  t.Provider = kProvider;
  t.InstID = inst;
  t.Interval = interval;
  t.Strategy = strategy;
  t.Threshold = threshold;
  // The side follows from the strategy name alone: only an exact "strategy2_baseline" gives SHORT.
  t.Side = strategy == "strategy2_baseline" ? "SHORT" : "LONG";
  t.EntryTime = 1700000000000;
  // Each held bar counts as 60000 ms whatever `interval` says, so holdBars = 5 exits 300000 ms
  // after entry, at index 105.
  t.ExitTime = 1700000000000 + holdBars * 60000;
  t.EntryIndex = 100;
  t.ExitIndex = 100 + holdBars;
  t.HoldBars = holdBars;
  // Prices and indicator values are the same in every sample and are not tied to `roi`, so a
  // return cannot be recomputed from them.
  t.EntryPrice = 1.25;
  t.ExitPrice = 1.3;
  t.EntryRSI = 28.5;
  t.EntryHist = 0.001234;
  t.EntrySlope = -0.000012;
  t.Confidence = 0.4567;
  // One of the two takes the whole result and the other is 0: roi 5.5 gives MFE 5.5 and MAE 0, roi
  // -2 gives MFE 0 and MAE -2.
  t.MFE = roi > 0 ? roi : 0;
  t.MAE = roi < 0 ? roi : 0;
  t.RealizedROI = roi;
  t.TPHits = tpHits;
  t.ExitReason = exitReason;
  return t;
}

}  // namespace fennick::testing
