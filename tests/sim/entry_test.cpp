// Tests of the entry decision of a strategy row: score, grouping, filters.
// Scores are compared as exact bits; NaN inputs must never let a bar enter.
#include "sim/entry.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/series_match.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::bitsOf;

// Checks how a bar's indicators become a score, and whether that score and the row's filter let
// the bar enter. confidence turns the RSI, two histogram values and the close into four components
// and their weighted sum. evaluateEntry returns that score when the filter holds and the sum
// reaches the threshold, and an empty optional otherwise. longCross and shortCross build bars that
// pass their own side's filter, and the filter table changes a field or two to find each boundary.
// The sums pinned by the Confidence tests return as thresholds in the EvaluateEntry tests, so they
// have to change together.
const double kNaNValue = std::nan("");

TEST(Confidence, LongExampleUsesThePrescribedGrouping) {
  const EntryScore s = confidence(30, 0.0003, -0.0002, 2, Side::Long);
  EXPECT_EQ(s.rcomp, 0.5);
  EXPECT_EQ(s.hcomp, 0.00015);
  EXPECT_EQ(s.hSlope, 0.0005);
  EXPECT_EQ(s.scomp, 0.5);
  EXPECT_EQ(s.mc, 1);
  // On paper 0.45 * 0.5 + 0.25 * 0.00015 + 0.2 * 0.5 + 0.1 * 1 is 0.4250375, but in doubles the
  // last bits depend on the order of the additions, so one order is pinned.
  EXPECT_EQ(bitsOf(s.conf), bitsOf(0.42503749999999996));
  EXPECT_NE(bitsOf(s.conf), bitsOf(0.42503750000000007));  // mc, scomp, rcomp, hcomp order
}

TEST(Confidence, ShortExample) {
  const EntryScore s = confidence(70, -0.002, 0.001, 0.5, Side::Short);
  EXPECT_EQ(s.rcomp, 0.5);
  EXPECT_EQ(s.hcomp, 0.002);  // a close below 1 counts as 1
  EXPECT_EQ(s.hSlope, -0.003);
  EXPECT_EQ(s.scomp, 1);  // capped
  EXPECT_EQ(s.mc, 1);
  EXPECT_EQ(bitsOf(s.conf), bitsOf(0.5255));
}

// hcomp is the size of the histogram over the close, with a divisor of at least 1 and a result of
// at most 1: 0.5 / 100 gives 0.005, 5 / 2 is cut to 1, and 0.25 with a close of -4 stays 0.25. mc
// needs no fresh cross, as the long rows with a previous histogram of 0.1 still get 1.
TEST(Confidence, ComponentTable) {
  struct Case {
    const char* name;
    double rsi, hist, histPrev, close;
    Side side;
    double rcomp, hcomp, scomp, mc;
  };
  const std::vector<Case> cases = {
      {"long rcomp capped at 1", 10, 0.5, 0.1, 100, Side::Long, 1, 0.005, 1, 1},
      {"long rcomp floored at 0", 50, 0.5, 0.1, 100, Side::Long, 0, 0.005, 1, 1},
      {"long falling slope", 30, -0.5, 0.1, 100, Side::Long, 0.5, 0.005, 0, 0},
      {"long hcomp capped at 1", 30, 5, 0, 2, Side::Long, 0.5, 1, 1, 1},
      {"long zero histogram", 30, 0, 0, 10, Side::Long, 0.5, 0, 0, 0},
      {"short rcomp capped at 1", 90, -0.5, 0.1, 100, Side::Short, 1, 0.005, 1, 1},
      {"short rcomp floored at 0", 50, -0.5, 0.1, 100, Side::Short, 0, 0.005, 1, 1},
      {"short rising slope", 70, 0.5, 0.1, 100, Side::Short, 0.5, 0.005, 0, 0},
      {"short negative close counts as 1", 70, -0.25, 0, -4, Side::Short, 0.5, 0.25, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryScore s = confidence(c.rsi, c.hist, c.histPrev, c.close, c.side);
    EXPECT_EQ(s.rcomp, c.rcomp);
    EXPECT_EQ(s.hcomp, c.hcomp);
    EXPECT_EQ(s.scomp, c.scomp);
    EXPECT_EQ(s.mc, c.mc);
    // Uses the same grouping as the long example, because a regrouped sum can differ in the last
    // bit and fail this comparison.
    EXPECT_EQ(bitsOf(s.conf),
              bitsOf(((0.45 * c.rcomp + 0.25 * c.hcomp) + 0.2 * c.scomp) + 0.1 * c.mc));
  }
}

// NaN has to survive the caps and floors; if a clamp turned it into 0 or 1, the score would be an
// ordinary number that could pass a threshold.
TEST(Confidence, NaNInputsGiveNaNScore) {
  EXPECT_TRUE(std::isnan(confidence(kNaNValue, 0.1, -0.1, 10, Side::Long).conf));
  EXPECT_TRUE(std::isnan(confidence(30, 0.1, -0.1, kNaNValue, Side::Long).hcomp));
  EXPECT_TRUE(std::isnan(confidence(30, 0.1, -0.1, kNaNValue, Side::Long).conf));
  EXPECT_TRUE(std::isnan(confidence(70, -0.1, kNaNValue, 10, Side::Short).scomp));
}

// Equal EMAs also satisfy the refined trend rule, since 100 is above 0.995 * 100, so one bar
// serves both long rows. The values repeat the long example and therefore score
// 0.42503749999999996.
EntryInputs longCross() {
  EntryInputs in;
  in.rsi = 30;
  in.hist = 0.0003;
  in.histPrev = -0.0002;
  in.close = 2;
  in.ema20 = 100;
  in.ema50 = 100;
  return in;
}

// Repeats the short example, so it scores 0.5255. The EMAs keep their defaults, which means the
// short cases pass only while the short filter does not depend on a trend.
EntryInputs shortCross() {
  EntryInputs in;
  in.rsi = 70;
  in.hist = -0.002;
  in.histPrev = 0.001;
  in.close = 0.5;
  return in;
}

TEST(EvaluateEntry, ConfEqualToThresholdEnters) {
  const StrategyRow& baseline = strategyRow(Strategy::BaselineLong);
  const std::optional<EntryScore> at = evaluateEntry(longCross(), baseline, 0.42503749999999996);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(bitsOf(at->conf), bitsOf(0.42503749999999996));
  // The threshold is the sum from the other grouping, a hair above the real score, so a regrouped
  // confidence would wrongly enter here.
  EXPECT_FALSE(evaluateEntry(longCross(), baseline, 0.42503750000000007).has_value());
  EXPECT_FALSE(
      evaluateEntry(longCross(), baseline, std::nextafter(0.42503749999999996, 1.0)).has_value());

  const StrategyRow& shortRow = strategyRow(Strategy::Short);
  EXPECT_TRUE(evaluateEntry(shortCross(), shortRow, 0.5255).has_value());
  EXPECT_FALSE(evaluateEntry(shortCross(), shortRow, std::nextafter(0.5255, 1.0)).has_value());
}

TEST(EvaluateEntry, FilterTable) {
  const StrategyRow& baseline = strategyRow(Strategy::BaselineLong);
  const StrategyRow& refined = strategyRow(Strategy::RefinedLong);
  const StrategyRow& shortRow = strategyRow(Strategy::Short);
  struct Case {
    const char* name;
    EntryInputs in;
    // A reference, so the rows bound above must outlive the table.
    const StrategyRow& row;
    bool enters;
  };
  // Edits a fresh copy of the passing bar, so a refused case can be blamed on the edited fields
  // alone.
  auto withLong = [](auto edit) {
    EntryInputs in = longCross();
    edit(in);
    return in;
  };
  auto withShort = [](auto edit) {
    EntryInputs in = shortCross();
    edit(in);
    return in;
  };
  const std::vector<Case> cases = {
      {"long cross", longCross(), baseline, true},
      {"long rsi exactly 40", withLong([](EntryInputs& e) { e.rsi = 40; }), baseline, true},
      {"long rsi above 40", withLong([](EntryInputs& e) { e.rsi = 40.0001; }), baseline, false},
      {"long prev hist exactly 0", withLong([](EntryInputs& e) { e.histPrev = 0; }), baseline,
       true},
      {"long prev hist above 0", withLong([](EntryInputs& e) { e.histPrev = 1e-9; }), baseline,
       false},
      {"long hist exactly 0", withLong([](EntryInputs& e) { e.hist = 0; }), baseline, false},
      {"long ignores the trend", withLong([](EntryInputs& e) { e.ema20 = 1; }), baseline, true},
      {"refined in trend", longCross(), refined, true},
      {"refined ema20 at 0.995 ema50", withLong([](EntryInputs& e) {
         e.ema50 = 200;
         // Written as the same product the limit is expected to form, so the case sits exactly on
         // the boundary and the next one a single double below it.
         e.ema20 = 0.995 * 200;
       }),
       refined, true},
      {"refined ema20 just below", withLong([](EntryInputs& e) {
         e.ema50 = 200;
         e.ema20 = std::nextafter(0.995 * 200, 0.0);
       }),
       refined, false},
      {"refined NaN ema50", withLong([](EntryInputs& e) { e.ema50 = std::nan(""); }), refined,
       false},
      {"refined NaN ema20", withLong([](EntryInputs& e) { e.ema20 = std::nan(""); }), refined,
       false},
      {"refined rsi above 40", withLong([](EntryInputs& e) { e.rsi = 41; }), refined, false},
      {"short cross", shortCross(), shortRow, true},
      {"short rsi exactly 60", withShort([](EntryInputs& e) { e.rsi = 60; }), shortRow, true},
      {"short rsi below 60", withShort([](EntryInputs& e) { e.rsi = 59.99; }), shortRow, false},
      {"short prev hist exactly 0", withShort([](EntryInputs& e) { e.histPrev = 0; }), shortRow,
       true},
      {"short prev hist below 0", withShort([](EntryInputs& e) { e.histPrev = -1e-9; }), shortRow,
       false},
      {"short hist exactly 0", withShort([](EntryInputs& e) { e.hist = 0; }), shortRow, false},
      {"short side never takes a long cross", longCross(), shortRow, false},
      {"long side never takes a short cross", shortCross(), baseline, false},
      {"NaN close gives a NaN score", withLong([](EntryInputs& e) { e.close = std::nan(""); }),
       baseline, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The threshold of 0.05 lies under the 0.1 that mc alone adds, so the filter decides these
    // cases; the exception is the NaN close, which passes the filter and fails on its score.
    EXPECT_EQ(evaluateEntry(c.in, c.row, 0.05).has_value(), c.enters);
  }
}

TEST(EvaluateEntry, EveryFilteredBarScoresAtLeastPointOne) {
  // mc is 1 whenever the filter holds, so thresholds 0.05 and 0.1 admit every such bar.
  EntryInputs weak = longCross();
  weak.rsi = 40;      // rcomp 0
  weak.hist = 1e-12;  // hcomp ~0
  weak.histPrev = 0;  // scomp ~0
  // The threshold equals the weight of mc, so the bar enters only because the comparison includes
  // equality and the other components never subtract.
  const std::optional<EntryScore> s = evaluateEntry(weak, strategyRow(Strategy::BaselineLong), 0.1);
  ASSERT_TRUE(s.has_value());
  EXPECT_GE(s->conf, 0.1);
}

}  // namespace
}  // namespace fennick::sim
