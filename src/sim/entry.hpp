// Strategy selection by name and the entry signal of a bar: confidence score and filter.
// The score weights RSI, histogram size, histogram slope and histogram sign for one side.
#pragma once

#include <optional>
#include <string_view>

namespace fennick::sim {

struct StrategyFlags {
  bool isShort = false;        // "strategy2_baseline", "strategy2", "strategy_2"
  bool isRefinedLong = false;  // "strategy1_refined"
};

// Whole-text, case-sensitive match; every other name is the baseline long strategy.
StrategyFlags classifyStrategy(std::string_view strategy);

// The indicator values of bar i that an entry decision reads.
struct EntryInputs {
  double rsi = 0;       // rsis[i]
  double hist = 0;      // hist[i]
  double histPrev = 0;  // hist[i-1]
  double close = 0;     // closes[i]
  double ema20 = 0;     // read by the refined long filter only
  double ema50 = 0;     // read by the refined long filter only
};

struct EntryScore {
  double hSlope = 0;  // hist[i] - hist[i-1]
  double rcomp = 0;
  double hcomp = 0;
  double scomp = 0;
  double mc = 0;
  double conf = 0;  // ((0.45 rcomp + 0.25 hcomp) + 0.2 scomp) + 0.1 mc
};

// The score of one bar for the long side, or the short side when isShort.
EntryScore confidence(double rsi, double hist, double histPrev, double close, bool isShort);

// The strategy's filter: histogram crossing zero at an extreme RSI, plus the trend test of
// the refined long strategy.
bool passesFilter(const EntryInputs& in, const StrategyFlags& flags);

// The score when the bar enters (conf >= th and the filter holds), nothing otherwise.
std::optional<EntryScore> evaluateEntry(const EntryInputs& in, const StrategyFlags& flags,
                                        double th);

}  // namespace fennick::sim
