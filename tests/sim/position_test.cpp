// Tests of the position step: bar ROIs, the take-profit ladder, the five exits with their
// prices, the refined long lock and time stop, and the fields of the finished Trade.
#include "sim/position.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/rounding.hpp"
#include "support/series_match.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::bitsOf;

// Drives an open position through hand-made candles and checks when it closes, at what price and
// with what return. series builds the candles, opened the position, and refined the risk settings
// for the long with interval rules; run then calls stepPosition bar by bar until it reports a
// close. The position carries its state between calls (best and worst ROI, ladder level, remaining
// size, realized sum), so bars must be stepped in order and each case needs a fresh position. ROI
// is the price move times 5 times 100, so with an entry of 100 a move of 1 is worth 5 points.
constexpr std::int64_t kT0 = 1700000000000;
constexpr std::int64_t kStep = 3600000;

// High, low and close only; series sets the open equal to the close.
struct Bar {
  double h, l, c;
};

// Candle `entryIdx` is the entry bar (close = entry); the given bars follow it, then `tail`
// flat bars at the entry price so that the last given bar is not the series' last.
std::vector<Candle> series(double entry, const std::vector<Bar>& bars, std::size_t tail = 1,
                           std::size_t entryIdx = 0) {
  std::vector<Candle> out;
  // The open time comes from the index the candle is about to get, which keeps it in line with the
  // entryTime that opened computes from the same constants.
  auto add = [&](double h, double l, double c) {
    Candle k;
    k.OpenTime = kT0 + static_cast<std::int64_t>(out.size()) * kStep;
    k.Open = c;
    k.High = h;
    k.Low = l;
    k.Close = c;
    out.push_back(k);
  };
  // Adds entryIdx + 1 flat bars, the last being the entry bar, so the first given bar lands on
  // entryIdx + 1.
  for (std::size_t i = 0; i <= entryIdx; ++i) add(entry, entry, entry);
  for (const Bar& b : bars) add(b.h, b.l, b.c);
  for (std::size_t i = 0; i < tail; ++i) add(entry, entry, entry);
  return out;
}

// Everything not set here keeps its default: the full size of 1 remaining, no ladder level taken
// and a peak of 0.
Position opened(Side side, double entry, std::int64_t entryIdx = 0) {
  Position p;
  p.side = side;
  p.entryTime = kT0 + entryIdx * kStep;
  p.entryIdx = entryIdx;
  p.entry = entry;
  return p;
}

// A maxHoldBars of 0 turns the time stop off.
RiskParams refined(double stop, double arm, double floor, std::int64_t maxHoldBars) {
  RiskParams r;
  r.intervalRules = true;
  r.stop = stop;
  r.breakEvenArm = arm;
  r.breakEvenFloor = floor;
  r.maxHoldBars = maxHoldBars;
  return r;
}

// Steps from the bar after the entry to the first close or the end of the series.
std::optional<Closed> run(Position& pos, const std::vector<Candle>& c, const RiskParams& risk) {
  // The entry bar itself is skipped, as the position opens at its close and its high and low came
  // earlier.
  for (auto i = static_cast<std::size_t>(pos.entryIdx) + 1; i < c.size(); ++i) {
    if (std::optional<Closed> closed = stepPosition(pos, i, c, risk)) return closed;
  }
  return std::nullopt;
}

TEST(PositionStep, LadderLevelThenStop) {
  Position pos = opened(Side::Long, 100);
  // High 102.4 gives (1.024 - 1) * 500 = 12 and low 97.8 gives -11, so the bar reaches the first
  // ladder level at 10 and also the default stop at 10.
  const auto c = series(100, {{102.4, 97.8, 99}});  // peakROI 12, worstROI -11
  const std::optional<Closed> got = run(pos, c, RiskParams{});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->trade.ExitReason, "stop_loss");
  EXPECT_EQ(got->tradeROI, -3.2);
  // The ladder is booked before the stop: 34% leaves at +10 and the other 66% at -10, which is 3.4
  // - 6.6 = -3.2.
  EXPECT_EQ(bitsOf(got->realized), bitsOf((0 + 10 * 0.34) + (1 - 0.34) * -10.0));
  EXPECT_EQ(got->trade.RealizedROI, -3.2);
  EXPECT_EQ(got->trade.TPHits, 1);
  // The fill is at the stop level, 100 * (1 - 10 / 500), and not at the bar's low of 97.8.
  EXPECT_EQ(got->trade.ExitPrice, 98);
  EXPECT_EQ(got->trade.MFE, 12);
  EXPECT_EQ(got->trade.MAE, -11);
  EXPECT_EQ(got->trade.HoldBars, 1);
}

TEST(PositionStep, FullLadderOnOneBar) {
  struct Case {
    const char* name;
    Bar bar;
    const char* reason;
    double exitPrice;
  };
  // High 105 is an ROI of 25, past all three levels. Nothing is left for the stop in the second
  // case, yet it still names the reason and sets the exit price, so the stop is decided before
  // tp_full.
  const std::vector<Case> cases = {
      {"without the stop", {105, 100, 104}, "tp_full", 104},
      {"with the stop on the same bar", {105, 97, 104}, "stop_loss", 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(Side::Long, 100);
    const std::optional<Closed> got = stepPosition(pos, 1, series(100, {c.bar}), RiskParams{});
    ASSERT_TRUE(got.has_value());
    // Any rounding residue here would leave a sliver of the position open after the last level, so
    // the remainder must be exactly zero.
    EXPECT_EQ(bitsOf(pos.remain), 0u);  // exactly +0
    // 10 * 0.34 + 15 * 0.33 + 20 * 0.33 = 14.95, the most that the default ladder can pay.
    EXPECT_EQ(bitsOf(got->realized), bitsOf(14.95));
    EXPECT_EQ(got->tradeROI, 14.95);
    EXPECT_EQ(got->trade.TPHits, 3);
    EXPECT_EQ(got->trade.ExitReason, c.reason);
    EXPECT_EQ(got->trade.ExitPrice, c.exitPrice);
  }
}

TEST(PositionStep, LadderAcrossBars) {
  Position pos = opened(Side::Long, 100);
  const auto c = series(100, {{103.2, 100, 103}, {104.5, 102, 104}});
  EXPECT_FALSE(stepPosition(pos, 1, c, RiskParams{}).has_value());  // peakROI 16: levels 0, 1
  EXPECT_EQ(pos.nextTP, 2);
  // Shares are differences of the cumulative fractions 0.34 and 0.67, and the bits are compared,
  // so writing 0.33 instead could fail.
  EXPECT_EQ(bitsOf(pos.realized), bitsOf((0 + 10 * 0.34) + 15 * (0.67 - 0.34)));
  EXPECT_EQ(bitsOf(pos.remain), bitsOf((1 - 0.34) - (0.67 - 0.34)));
  const std::optional<Closed> got = stepPosition(pos, 2, c, RiskParams{});  // peakROI 22.5
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->trade.ExitReason, "tp_full");
  EXPECT_EQ(bitsOf(got->realized), bitsOf(14.95));
  EXPECT_EQ(got->trade.ExitPrice, 104);
  EXPECT_EQ(got->trade.HoldBars, 2);
}

TEST(PositionStep, StopPricesAndGaps) {
  struct Case {
    const char* name;
    Side side;
    Bar bar;
    double exitPrice;
  };
  // A short's ROI is entry / price - 1, so its stop price is 100 / (1 - 10 / 500) = 102.04081633
  // and not 102. In the gap cases the whole bar lies beyond the stop, and the fill is still booked
  // at the stop price.
  const std::vector<Case> cases = {
      {"long", Side::Long, {100, 97.9, 99}, 98},
      {"long gap far through the stop", Side::Long, {60, 50, 55}, 98},
      {"short", Side::Short, {102.1, 100, 101}, 102.04081633},
      {"short gap far through the stop", Side::Short, {200, 150, 180}, 102.04081633},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(c.side, 100);
    const std::optional<Closed> got = stepPosition(pos, 1, series(100, {c.bar}), RiskParams{});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.ExitReason, "stop_loss");
    EXPECT_EQ(bitsOf(got->realized), bitsOf(-10.0));
    EXPECT_EQ(got->trade.ExitPrice, c.exitPrice);
    EXPECT_EQ(got->trade.TPHits, 0);
  }
}

TEST(PositionStep, WorstROIExactlyMinusStopTriggers) {
  // 60 / 64 = 0.9375 and 64 / 60 the mirror: (0.9375 - 1) * 5 * 100 is exactly -31.25.
  RiskParams risk;
  // Chosen because both 60 / 64 and the resulting ROI are exact in binary, so the case sits on the
  // limit itself and shows that equality triggers the stop.
  risk.stop = 31.25;
  struct Case {
    const char* name;
    Side side;
    double entry;
    Bar bar;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"long at the level", Side::Long, 64, {64, 60, 62}, true},
      {"long one ulp above", Side::Long, 64, {64, std::nextafter(60.0, 64.0), 62}, false},
      {"short at the level", Side::Short, 60, {64, 60, 62}, true},
      {"short one ulp below", Side::Short, 60, {std::nextafter(64.0, 60.0), 60, 62}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(c.side, c.entry);
    const std::optional<Closed> got = stepPosition(pos, 1, series(c.entry, {c.bar}), risk);
    EXPECT_EQ(got.has_value(), c.closes);
    if (got) {
      EXPECT_EQ(got->trade.ExitReason, "stop_loss");
      EXPECT_EQ(got->tradeROI, -31.25);
    }
  }
}

TEST(PositionStep, ShortROIsMeasureAgainstTheCurrentPrice) {
  Position pos = opened(Side::Short, 100);
  const std::optional<Closed> got =
      stepPosition(pos, 1, series(100, {{200, 50, 120}}), RiskParams{});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(pos.peak, 500);  // price halved
  EXPECT_EQ(pos.mae, -250);  // price doubled
  EXPECT_EQ(got->trade.MFE, 500);
  EXPECT_EQ(got->trade.MAE, -250);
  EXPECT_EQ(got->trade.TPHits, 3);
  EXPECT_EQ(got->trade.ExitReason, "stop_loss");  // ladder complete, nothing left for the stop
  EXPECT_EQ(got->tradeROI, 14.95);
}

TEST(PositionStep, BreakEvenLock) {
  struct Case {
    const char* name;
    std::vector<Bar> bars;
    const char* reason;
    double tradeROI;
    double exitPrice;
    std::int64_t holdBars;
    std::int64_t tpHits;
  };
  // With arm 5 and floor 0.8, the lock closes once the peak has reached 5 and a bar's worst ROI is
  // at or below 0.8. It fills at the floor, 100 * (1 + 0.8 / 500) = 100.16, even when the low went
  // further. The stop at 9 is tested first and fills at 98.2.
  const std::vector<Case> cases = {
      {"peak 6, worst 0.5 on one bar",
       {{101.2, 100.1, 100.5}},
       "break_even_lock",
       0.8,
       100.16,
       1,
       0},
      {"stop on the same bar wins", {{101.2, 98, 100.5}}, "stop_loss", -9, 98.2, 1, 0},
      {"armed by an earlier bar's peak",
       {{101.2, 100.5, 101}, {100.6, 100.1, 100.3}},
       "break_even_lock",
       0.8,
       100.16,
       2,
       0},
      {"after a take-profit level",
       {{102.2, 101, 102}, {101, 100.1, 100.5}},
       "break_even_lock",
       round2(10 * 0.34 + (1 - 0.34) * 0.8),
       100.16,
       2,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(Side::Long, 100);
    const std::optional<Closed> got = run(pos, series(100, c.bars), refined(9, 5, 0.8, 0));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.ExitReason, c.reason);
    EXPECT_EQ(got->tradeROI, c.tradeROI);
    EXPECT_EQ(got->trade.ExitPrice, c.exitPrice);
    EXPECT_EQ(got->trade.HoldBars, c.holdBars);
    EXPECT_EQ(got->trade.TPHits, c.tpHits);
  }
  // Armed, but the worst ROI (1) stays above the floor: the position stays open.
  Position pos = opened(Side::Long, 100);
  // Low 100.2 is an ROI of 1, just above the floor of 0.8.
  EXPECT_FALSE(
      stepPosition(pos, 1, series(100, {{101.2, 100.2, 101}}), refined(9, 5, 0.8, 0)).has_value());
}

TEST(PositionStep, TimeStop) {
  // Entered on bar 40, flat until bar 76 whose close is 100.4 (closeROI 2).
  std::vector<Bar> bars(36, Bar{100, 100, 100});
  bars.back() = Bar{100.4, 100, 100.4};
  // The three tail bars keep 76 and 77 from being the last candle, which would allow end_of_window
  // as a reason.
  const auto c = series(100, bars, 3, 40);
  {
    Position pos = opened(Side::Long, 100, 40);
    // Holds of 1 to 35 bars must leave the position open.
    for (std::size_t i = 41; i < 76; ++i) {
      ASSERT_FALSE(stepPosition(pos, i, c, refined(9, 5, 0.8, 36)).has_value()) << i;
    }
    const std::optional<Closed> got = stepPosition(pos, 76, c, refined(9, 5, 0.8, 36));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.ExitReason, "time_stop");
    EXPECT_EQ(got->trade.HoldBars, 36);
    EXPECT_EQ(got->trade.EntryIndex, 40);
    EXPECT_EQ(got->trade.ExitIndex, 76);
    EXPECT_EQ(got->trade.ExitPrice, 100.4);
    EXPECT_EQ(bitsOf(got->realized), bitsOf((100.4 / 100 - 1) * 5 * 100));
  }
  // HoldBars counts every bar since entry, also bars the run passed over.
  {
    Position pos = opened(Side::Long, 100, 40);
    // Jumps straight to bar 77 on a fresh position: the hold is 77 - 40 = 37, taken from the
    // indices and not from the number of calls, and passing the limit counts as well as meeting
    // it.
    const std::optional<Closed> got = stepPosition(pos, 77, c, refined(9, 5, 0.8, 36));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.ExitReason, "time_stop");
    EXPECT_EQ(got->trade.HoldBars, 37);
  }
}

TEST(PositionStep, OnlyTheRefinedLongLocksOrTimesOut) {
  struct Case {
    const char* name;
    Side side;
    RiskParams risk;
  };
  // Arm 0, floor 0 and a limit of one bar would close on the very first bar if the step read them,
  // so clearing intervalRules is what keeps this position open.
  RiskParams baselineWithLevels = refined(10, 0, 0, 1);
  baselineWithLevels.intervalRules = false;
  const std::vector<Case> cases = {
      {"baseline defaults", Side::Long, RiskParams{}},
      {"baseline with lock and time levels", Side::Long, baselineWithLevels},
      {"short with the refined flag", Side::Short, refined(10, 0, 0, 1)},
      {"refined without a time stop", Side::Long, refined(10, 50, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(c.side, 100);
    // Worst ROI at or below 0 on every bar, far from the stop, for many bars.
    const auto candles = series(100, std::vector<Bar>(100, Bar{100, 99.9, 99.95}), 0);
    const std::optional<Closed> got = run(pos, candles, c.risk);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.ExitReason, "end_of_window");
    EXPECT_EQ(got->trade.ExitIndex, 100);
  }
}

TEST(PositionStep, EndOfWindow) {
  struct Case {
    const char* name;
    Side side;
    Bar last;
    const char* reason;
    double realized;
    double exitPrice;
  };
  // Spelled out in the order the step multiplies, because realized is compared by bits.
  const double close101 = (101.0 / 100 - 1) * 5 * 100;
  // Each case has one bar that is also the last candle. What the ladder left over is closed at the
  // bar's close: in the partial case 34% at 10 plus 66% at 5 gives 6.7. When the ladder took
  // everything, tp_full is reported although the series ends too.
  const std::vector<Case> cases = {
      {"long remainder at the close", Side::Long, {101, 100, 101}, "end_of_window", close101, 101},
      {"short remainder at the close",
       Side::Short,
       {101, 100, 101},
       "end_of_window",
       (100 / 101.0 - 1) * 5 * 100,
       101},
      {"partial ladder then the close",
       Side::Long,
       {102.4, 101, 101},
       "end_of_window",
       (0 + 10 * 0.34) + (1 - 0.34) * close101,
       101},
      {"nothing left", Side::Long, {105, 101, 101}, "tp_full", 14.95, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(c.side, 100);
    const std::optional<Closed> got = stepPosition(pos, 1, series(100, {c.last}, 0), RiskParams{});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.ExitReason, c.reason);
    EXPECT_EQ(bitsOf(got->realized), bitsOf(c.realized));
    EXPECT_EQ(got->tradeROI, round2(c.realized));
    EXPECT_EQ(got->trade.ExitPrice, c.exitPrice);
  }
}

TEST(PositionStep, Excursions) {
  struct Case {
    const char* name;
    Side side;
    std::vector<Bar> bars;
    double mfe, mae;
  };
  // Both extremes start from 0, so a long that never trades above its entry reports an MFE of 0
  // and not its least bad loss. Later bars only widen them: after a low of 99 (-5), a low of 99.2
  // changes nothing.
  const std::vector<Case> cases = {
      {"long never in gain", Side::Long, {{100, 99, 99.5}, {99.8, 99.2, 99.4}}, 0, -5},
      {"long never in loss", Side::Long, {{101, 100, 100.5}, {100.8, 100.2, 100.4}}, 5, 0},
      {"short never in gain",
       Side::Short,
       {{101, 100, 100.5}},
       0,
       round2((100 / 101.0 - 1) * 5 * 100)},
      {"best and worst over several bars",
       Side::Long,
       {{101, 99.5, 100}, {101.5, 99, 100}},
       7.5,
       -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos = opened(c.side, 100);
    const std::optional<Closed> got = run(pos, series(100, c.bars, 0), RiskParams{});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->trade.MFE, c.mfe);
    EXPECT_EQ(got->trade.MAE, c.mae);
    // Rules out a negative zero, which EXPECT_EQ cannot tell from 0.
    EXPECT_FALSE(std::signbit(pos.peak));
    EXPECT_LE(pos.mae, 0.0);
  }
}

TEST(PositionStep, RoiMultipliesByLeverageThenByHundred) {
  // (140.41 / 100 - 1) * 5 * 100 and (140.41 / 100 - 1) * 500 differ in the last bit.
  Position pos = opened(Side::Long, 100);
  // The position closes here because the peak of about 202 completes the ladder; the test itself
  // is about the bits of that peak.
  ASSERT_TRUE(stepPosition(pos, 1, series(100, {{140.41, 100, 120}}), RiskParams{}).has_value());
  EXPECT_EQ(bitsOf(pos.peak), bitsOf(202.04999999999993));
  EXPECT_NE(bitsOf(pos.peak), bitsOf((140.41 / 100 - 1) * 500));
}

TEST(PositionStep, TradeRecordFields) {
  // Entry values with many digits show the rounding in the record: prices keep 8 decimals, the RSI
  // 4, the histogram and slope 6. The position itself holds the unrounded values.
  Position pos = opened(Side::Short, 123.456789012345, 2);
  pos.conf = 0.42503749999999996;
  pos.entryRSI = 66.666666666;
  pos.entryHist = -0.0001234567;
  pos.entrySlope = -0.00098765432;
  // High 124 is an ROI of only about -2.2 for this short and low 123 about 1.9, so neither stop
  // nor ladder acts and the end of the series closes it.
  const auto c = series(123.456789012345, {{124, 123, 123.5}}, 0, 2);
  const std::optional<Closed> got = stepPosition(pos, 3, c, RiskParams{});
  ASSERT_TRUE(got.has_value());
  const Trade& t = got->trade;
  EXPECT_EQ(t.Side, "SHORT");
  EXPECT_EQ(t.EntryTime, kT0 + 2 * kStep);
  EXPECT_EQ(t.ExitTime, kT0 + 3 * kStep);
  EXPECT_EQ(t.EntryIndex, 2);
  EXPECT_EQ(t.ExitIndex, 3);
  EXPECT_EQ(t.HoldBars, 1);
  EXPECT_EQ(t.EntryPrice, 123.45678901);
  EXPECT_EQ(t.ExitPrice, 123.5);
  EXPECT_EQ(t.EntryRSI, 66.6667);
  EXPECT_EQ(t.EntryHist, -0.000123);
  EXPECT_EQ(t.EntrySlope, -0.000988);
  EXPECT_EQ(t.Confidence, 0.425);
  EXPECT_EQ(t.RealizedROI, got->tradeROI);
  EXPECT_EQ(t.ExitReason, "end_of_window");
  // The step does not fill the fields that describe the run, so they stay empty and the threshold
  // stays 0.
  EXPECT_TRUE(t.RunAt.empty());
  EXPECT_TRUE(t.Host.empty());
  EXPECT_TRUE(t.Provider.empty());
  EXPECT_TRUE(t.InstID.empty());
  EXPECT_TRUE(t.Interval.empty());
  EXPECT_TRUE(t.Strategy.empty());
  EXPECT_EQ(t.Threshold, 0);
}

TEST(PositionStep, IndexOutsideTheSeriesChangesNothing) {
  Position pos = opened(Side::Long, 100);
  // Bar 1 would complete the ladder and hit the stop, so any state change after the call with
  // index 2 would show that the step had read a candle before checking the index.
  const auto c = series(100, {{105, 90, 100}}, 0);
  EXPECT_FALSE(stepPosition(pos, c.size(), c, RiskParams{}).has_value());
  EXPECT_EQ(pos.nextTP, 0);
  EXPECT_EQ(pos.remain, 1);
  EXPECT_EQ(pos.peak, 0);
}

}  // namespace
}  // namespace fennick::sim
