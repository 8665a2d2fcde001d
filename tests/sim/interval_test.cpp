// Tests of interval detection and the refined long gate and parameters per interval label.
// The gate is checked for every label at each of the sweep's eight thresholds.
#include "sim/interval.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "format/grid.hpp"

namespace fennick::sim {
namespace {

// Checks how the spacing of a candle series becomes an interval label, and what that label then
// decides. detectInterval compares the first two open times with a fixed set of spacings and
// returns an empty label when none matches. The label goes to allowStrategy1Refined, which accepts
// or refuses a threshold, and to refinedStop, refinedBreakEven and deriveMaxHoldBars, which give
// the exit parameters. deriveMaxHoldBars also reads the candles, because it turns a holding time
// into a number of bars. Two candles are enough for these tests, and only their open times matter.
std::vector<Candle> twoCandles(std::int64_t first, std::int64_t second) {
  Candle a;
  a.OpenTime = first;
  Candle b;
  b.OpenTime = second;
  return {a, b};
}

TEST(DetectInterval, SpacingTable) {
  struct Case {
    std::int64_t spacing;
    std::string_view label;
  };
  // The match is exact: one millisecond either side of 60000 gives no label, and neither do
  // plausible spacings such as two minutes or one day.
  const std::vector<Case> cases = {
      {60000, "1m"},    {180000, "3m"},  {300000, "5m"},  {900000, "15m"},
      {1800000, "30m"}, {3600000, "1h"}, {7200000, "2h"}, {120000, ""},
      {0, ""},          {-60000, ""},    {59999, ""},     {60001, ""},
      {240000, ""},     {420000, ""},    {86400000, ""},  {1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "spacing " << c.spacing);
    EXPECT_EQ(detectInterval(twoCandles(1700000000000, 1700000000000 + c.spacing)), c.label);
  }
}

TEST(DetectInterval, OnlyTheFirstTwoCandlesCount) {
  std::vector<Candle> c = twoCandles(0, 3600000);
  Candle third;
  third.OpenTime = 3600000 + 60000;  // a gap or a different spacing later on changes nothing
  c.push_back(third);
  EXPECT_EQ(detectInterval(c), "1h");
}

TEST(DetectInterval, MissingCandlesShiftTheLabel) {
  // A "15m" series missing its second candle, a "1h" missing its second, a "1m" missing two.
  EXPECT_EQ(detectInterval(twoCandles(0, 2 * 900000)), "30m");
  EXPECT_EQ(detectInterval(twoCandles(0, 2 * 3600000)), "2h");
  EXPECT_EQ(detectInterval(twoCandles(0, 3 * 60000)), "3m");
  // Two minutes is not a known spacing, so here the gap gives an empty label, while the gaps above
  // give a wrong but valid one.
  EXPECT_EQ(detectInterval(twoCandles(0, 2 * 60000)), "");
}

TEST(DetectInterval, FewerThanTwoCandlesAndExtremeTimes) {
  EXPECT_EQ(detectInterval(std::vector<Candle>{}), "");
  EXPECT_EQ(detectInterval(std::vector<Candle>(1)), "");
  // The difference of these two does not fit in 64 signed bits, so a plain subtraction would
  // overflow; the label must still come out empty in both directions.
  const std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  const std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(detectInterval(twoCandles(lo, hi)), "");
  EXPECT_EQ(detectInterval(twoCandles(hi, lo)), "");
}

TEST(AllowStrategy1Refined, EveryLabelAtEverySweepThreshold) {
  // Per label, whether it runs at 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5 in turn.
  struct Case {
    std::string_view label;
    std::vector<bool> runs;
  };
  // 3m, 5m, 30m and 2h run up to and including 0.4, 1m runs at 0.25 and 0.3 only, and 1h runs at
  // every threshold. 15m, the empty label and unknown labels never run, and "1H" shows that case
  // matters.
  const std::vector<Case> cases = {
      {"1m", {false, false, false, false, true, true, false, false}},
      {"3m", {true, true, true, true, true, true, true, false}},
      {"5m", {true, true, true, true, true, true, true, false}},
      {"15m", {false, false, false, false, false, false, false, false}},
      {"30m", {true, true, true, true, true, true, true, false}},
      {"1h", {true, true, true, true, true, true, true, true}},
      {"2h", {true, true, true, true, true, true, true, false}},
      {"", {false, false, false, false, false, false, false, false}},
      {"1H", {false, false, false, false, false, false, false, false}},
      {"7m", {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // Stops before the loop would index past a row that is shorter than the sweep.
    ASSERT_EQ(c.runs.size(), kThresholds.size());
    for (std::size_t t = 0; t < kThresholds.size(); ++t) {
      SCOPED_TRACE(::testing::Message() << "label '" << c.label << "' th " << kThresholds[t]);
      EXPECT_EQ(allowStrategy1Refined(c.label, kThresholds[t]), c.runs[t]);
    }
  }
}

TEST(AllowStrategy1Refined, OneMinuteIsExactEqualityAndNaNIsRefused) {
  // 0.27 lies between the two accepted values and is still refused, so 1m is a pair of values and
  // not a range.
  EXPECT_FALSE(allowStrategy1Refined("1m", 0.27));
  EXPECT_FALSE(allowStrategy1Refined("1m", std::nextafter(0.25, 1.0)));
  EXPECT_FALSE(allowStrategy1Refined("1m", std::nextafter(0.3, 0.0)));
  EXPECT_FALSE(allowStrategy1Refined("2h", std::nextafter(0.4, 1.0)));
  // There is no lower bound, even for a negative threshold.
  EXPECT_TRUE(allowStrategy1Refined("2h", -1));
  const double nan = std::nan("");
  for (std::string_view label : {"1m", "3m", "5m", "15m", "30m", "2h", ""}) {
    EXPECT_FALSE(allowStrategy1Refined(label, nan)) << label;
  }
  // 1h is accepted without looking at the threshold, so NaN passes here although it fails every
  // comparison made for the other labels.
  EXPECT_TRUE(allowStrategy1Refined("1h", nan));
}

TEST(RefinedParams, Table) {
  struct Case {
    std::string_view label;
    double stop, arm, floor;
    std::int64_t spacing;
    std::int64_t bars;
  };
  // Bars times spacing gives the holding time per label: 8 hours for 1m, 18 for 3m and 5m, 48 for
  // 30m, 72 for 1h and 2h, and 24 for 15m and the empty label. For 1m that is 480 * 60000 ms.
  const std::vector<Case> cases = {
      {"1m", 7.5, 2.5, 0.2, 60000, 480}, {"3m", 8, 3.8, 0.4, 180000, 360},
      {"5m", 8, 3.4, 0.3, 300000, 216},  {"30m", 8.5, 4.5, 0.6, 1800000, 96},
      {"1h", 9, 5, 0.8, 3600000, 72},    {"2h", 9, 5, 0.8, 7200000, 36},
      {"15m", 9, 4.5, 0.5, 900000, 96},  {"", 9, 4.5, 0.5, 3600000, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "label '" << c.label << "'");
    EXPECT_EQ(refinedStop(c.label), c.stop);
    const BreakEven be = refinedBreakEven(c.label);
    EXPECT_EQ(be.breakEvenArm, c.arm);
    EXPECT_EQ(be.breakEvenFloor, c.floor);
    EXPECT_EQ(deriveMaxHoldBars(twoCandles(1700000000000, 1700000000000 + c.spacing), c.label),
              c.bars);
  }
}

TEST(DeriveMaxHoldBars, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<Candle> candles;
    std::string_view label;
    std::int64_t want;
  };
  // The label picks the holding time and the candles give the divisor: 72 hours over a measured 30
  // minutes is 144 bars. Results below 12 are raised to 12, but a missing, zero or negative
  // spacing gives 0. The huge spacings would change sign if the subtraction wrapped, swapping the
  // 12 and the 0.
  const std::vector<Case> cases = {
      {"no candles", {}, "1h", 0},
      {"one candle", std::vector<Candle>(1), "1h", 0},
      {"equal open times", twoCandles(5000, 5000), "1h", 0},
      {"second before first", twoCandles(5000, 4000), "1h", 0},
      {"one day, empty label: 1 bar raised to 12", twoCandles(0, 86400000), "", 12},
      {"measured spacing wins over the label", twoCandles(0, 1800000), "1h", 144},
      {"truncates toward zero", twoCandles(0, 7000000), "2h", 37},  // 37.02...
      {"one millisecond", twoCandles(0, 1), "1m", 28800000},
      {"huge spacing",
       twoCandles(std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::int64_t>::max()),
       "1h", 12},
      {"huge negative spacing",
       twoCandles(std::numeric_limits<std::int64_t>::max(),
                  std::numeric_limits<std::int64_t>::min()),
       "1h", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deriveMaxHoldBars(c.candles, c.label), c.want);
  }
}

}  // namespace
}  // namespace fennick::sim
