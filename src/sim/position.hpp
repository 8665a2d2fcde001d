// The open position of a simulation run and the step that carries it through one bar.
// A step values the position, takes profit, tests the exits and, on a close, builds the Trade.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/records.hpp"
#include "format/strategies.hpp"
#include "format/vocabulary.hpp"
#include "market/candle.hpp"

namespace fennick::sim {

// The run sets the first eight fields at entry; the step changes only the last five.
struct Position {
  Side side = Side::Long;
  std::int64_t entryTime = 0;  // open time of the entry bar
  std::int64_t entryIdx = 0;   // index of the entry bar
  double entry = 0;            // close of the entry bar
  double conf = 0;             // confidence at entry, unrounded
  double entryRSI = 0;
  double entryHist = 0;
  double entrySlope = 0;
  double remain = 1;    // fraction still open
  double realized = 0;  // ROI booked so far, weighted by fraction
  double peak = 0;      // best bar ROI since entry
  double mae = 0;       // worst bar ROI since entry
  int nextTP = 0;       // take-profit levels hit, 0..3
};

// Fixed for one run. The break-even lock and the time stop act only for a long position of a
// run under the refined long rules of its bar size (intervalRules).
struct RiskParams {
  double leverage = kLeverage;
  double stop = kStandardRisk.stop;
  std::array<double, kTakeProfitLevels> tp = kStandardRisk.tp;
  std::array<double, kTakeProfitLevels> cum = kStandardRisk.cum;
  std::int64_t maxHoldBars = 0;  // 0: no time stop
  double breakEvenArm = 0;
  double breakEvenFloor = 0;
  bool intervalRules = false;
};

// What a closing step hands to the run: the unrounded realized ROI, its round2 and the record.
struct Closed {
  double realized = 0;
  double tradeROI = 0;
  Trade trade;
};

// Carries pos through bar i of c (i must lie after the entry bar and inside c). Returns the
// close when the position closes on this bar; otherwise pos is updated and nothing returned.
std::optional<Closed> stepPosition(Position& pos, std::size_t i, std::span<const Candle> c,
                                   const RiskParams& risk);

// The same step for `bar`, bar i of a series whose last bar it is when `lastBar`: for a series
// read a piece at a time.
std::optional<Closed> stepPosition(Position& pos, std::size_t i, const Candle& bar, bool lastBar,
                                   const RiskParams& risk);

}  // namespace fennick::sim
