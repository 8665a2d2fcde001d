// The position step: bar ROIs, excursions, the take-profit ladder, the exits and the Trade.
// Every expression keeps the written order: (price / entry - 1) * leverage * 100, and so on.
#include "sim/position.hpp"

#include "base/rounding.hpp"

namespace fennick::sim {

namespace {

struct BarROI {
  double peakROI;
  double worstROI;
  double closeROI;
};

// Long: (price / entry - 1) * leverage * 100. Short: (entry / price - 1) * leverage * 100,
// with the low giving the best and the high the worst ROI.
BarROI barROIs(const Position& pos, const Candle& bar, double leverage) {
  if (pos.side == Side::Long) {
    return {(bar.High / pos.entry - 1) * leverage * 100, (bar.Low / pos.entry - 1) * leverage * 100,
            (bar.Close / pos.entry - 1) * leverage * 100};
  }
  // Entry divides by the bar price here, so with entry 100, low 98 and leverage 5 the peak is
  // about 10.2, not 10.
  return {(pos.entry / bar.Low - 1) * leverage * 100, (pos.entry / bar.High - 1) * leverage * 100,
          (pos.entry / bar.Close - 1) * leverage * 100};
}

// Books every level that this bar's best ROI reaches; each level books exactly its own ROI.
void takeProfit(Position& pos, double peakROI, const RiskParams& risk) {
  // One bar can book several levels. The index test must come first, since nextTP equals the array
  // size once the last level is hit.
  while (pos.nextTP < kTakeProfitLevels &&
         peakROI >= risk.tp[static_cast<std::size_t>(pos.nextTP)]) {
    const auto k = static_cast<std::size_t>(pos.nextTP);
    // cum holds running totals, so a level closes only its increase: totals of 0.5 and 0.8 make
    // the second level close 0.3.
    double frac = k == 0 ? risk.cum[0] : risk.cum[k] - risk.cum[k - 1];
    // The cap keeps remain from falling below zero.
    if (frac > pos.remain) frac = pos.remain;
    pos.realized = pos.realized + risk.tp[k] * frac;
    pos.remain = pos.remain - frac;
    pos.nextTP = static_cast<int>(k) + 1;
  }
}

// Repeated subtraction of fractions can leave a tiny residue, so a remainder this small counts as
// fully closed.
constexpr double kRemainEpsilon = 0.000001;

}  // namespace

std::optional<Closed> stepPosition(Position& pos, std::size_t i, std::span<const Candle> c,
                                   const RiskParams& risk) {
  // This test also keeps c.size() - 1 from wrapping around on an empty series.
  if (i >= c.size()) return std::nullopt;
  return stepPosition(pos, i, c[i], i == c.size() - 1, risk);
}

std::optional<Closed> stepPosition(Position& pos, std::size_t i, const Candle& bar, bool lastBar,
                                   const RiskParams& risk) {
  const BarROI roi = barROIs(pos, bar, risk.leverage);

  // Updated before the exits are tested, so one bar can both arm the break-even lock and trigger
  // it.
  if (roi.peakROI > pos.peak) pos.peak = roi.peakROI;
  if (roi.worstROI < pos.mae) pos.mae = roi.worstROI;

  // Profit is booked before the stop is tested: when a bar reaches both, the levels keep their ROI
  // and only the remainder takes the loss.
  takeProfit(pos, roi.peakROI, risk);

  const auto held = static_cast<std::int64_t>(i) - pos.entryIdx;
  bool shouldBreakEven = false;
  bool shouldTimeExit = false;
  if (risk.intervalRules && pos.side == Side::Long) {
    shouldBreakEven = pos.peak >= risk.breakEvenArm && roi.worstROI <= risk.breakEvenFloor;
    shouldTimeExit = risk.maxHoldBars >= 1 && held >= risk.maxHoldBars;
  }

  const bool stopHit = roi.worstROI <= -risk.stop;
  const bool emptied = pos.remain <= kRemainEpsilon;
  if (!stopHit && !shouldBreakEven && !shouldTimeExit && !emptied && !lastBar) {
    return std::nullopt;
  }

  // The order of the branches decides which reason is recorded when several exits hold on one bar;
  // the stop comes first.
  Exit exitReason = Exit::EndOfWindow;
  double exit = roi.closeROI;
  double exitPrice = bar.Close;
  if (stopHit) {
    exitReason = Exit::StopLoss;
    exit = -risk.stop;
    // Inverts barROIs for a leverage of 5 (500 = 5 * 100): entry 100 and stop 9 give 98.2 for a
    // long and about 101.83 for a short.
    exitPrice = pos.side == Side::Long ? pos.entry * (1 - risk.stop / 500)
                                       : pos.entry / (1 - risk.stop / 500);
  } else if (shouldBreakEven) {
    exitReason = Exit::BreakEvenLock;
    exit = risk.breakEvenFloor;
    exitPrice = pos.entry * (1 + risk.breakEvenFloor / 500);
  } else if (shouldTimeExit) {
    // The exit ROI and price stay those of the bar's close.
    exitReason = Exit::TimeStop;
  } else if (emptied) {
    exitReason = Exit::TpFull;
    // Any residue within kRemainEpsilon adds nothing to the result.
    exit = 0;
  }

  // With 4 already booked, 0.6 still open and a stop of 9, the trade ends at 4 - 5.4 = -1.4.
  pos.realized = pos.realized + pos.remain * exit;

  Closed closed;
  closed.realized = pos.realized;
  closed.tradeROI = round2(pos.realized);
  Trade& t = closed.trade;
  t.Side = sideText(pos.side);
  t.EntryTime = pos.entryTime;
  t.ExitTime = bar.OpenTime;
  t.EntryIndex = pos.entryIdx;
  t.ExitIndex = static_cast<std::int64_t>(i);
  t.HoldBars = held;
  t.EntryPrice = roundPrice(pos.entry);
  t.ExitPrice = roundPrice(exitPrice);
  t.EntryRSI = round4(pos.entryRSI);
  t.EntryHist = round6(pos.entryHist);
  t.EntrySlope = round6(pos.entrySlope);
  t.Confidence = round4(pos.conf);
  t.MFE = round2(pos.peak);
  t.MAE = round2(pos.mae);
  t.RealizedROI = closed.tradeROI;
  // Levels are booked strictly in order, so the next index is also the number hit.
  t.TPHits = pos.nextTP;
  t.ExitReason = exitReasonText(exitReason);
  return closed;
}

}  // namespace fennick::sim
