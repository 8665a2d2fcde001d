// Tests of the RSI series: worked values, NaN layout, seed edge cases and the rounding order.
// Expected values are exact bits; NaN positions must be NaN.
#include "indicators/rsi.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "indicators/nan_math.hpp"
#include "support/series_match.hpp"

namespace fennick::indicators {
namespace {

using fennick::testing::bitsOf;
using fennick::testing::definedFrom;
using fennick::testing::seriesMatch;

// Marks a slot in a wanted series where no value is defined yet.
const double N = kNaN;

// A textbook closing-price sample; long enough for period 14 plus five smoothing steps.
const std::vector<double> kSample = {44.34, 44.09, 44.15, 43.61, 44.33, 44.83, 45.10,
                                     45.42, 45.84, 46.08, 45.89, 46.03, 45.61, 46.28,
                                     46.28, 46.00, 46.03, 46.41, 46.22, 45.64};

// Equality is exact. With gain 3 and loss 1 the answer is 75, the gain's share of the total, 3 /
// 4, in percent. The 0, 0 row needs a rule of its own, since that share would be 0 / 0, which is
// NaN.
TEST(RsiVal, Table) {
  struct Case {
    double g, l, want;
  };
  const std::vector<Case> cases = {
      {0, 0, 100},  // no change at all counts as 100, not 50
      {1, 0, 100}, {1, 1, 50}, {0, 1, 0}, {3, 1, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "g=" << c.g << " l=" << c.l);
    EXPECT_EQ(rsiVal(c.g, c.l), c.want);
  }
  // NaN equals nothing, itself included, so these two rows cannot sit in the table above with its
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(rsiVal(1, kNaN)));
  EXPECT_TRUE(std::isnan(rsiVal(kNaN, 1)));
}

TEST(Rsi, WorkedValues) {
  struct Case {
    const char* name;
    std::vector<double> in;
    int period;
    std::vector<double> want;
  };
  // In "worked", period 2 sees the changes +1, +1, -1. The seed averages the first two, gain 1 and
  // loss 0, giving 100 at index 2. The next step gives gain (1 * 1 + 0) / 2 = 0.5 and loss (0 * 1
  // + 1) / 2 = 0.5, hence 50. A period needs one price more than its length, so three prices at
  // period 3 yield no value.
  const std::vector<Case> cases = {
      {"worked", {1, 2, 3, 2}, 2, {N, N, 100, 50}},
      {"empty", {}, 2, {}},
      {"exactly period values", {1, 2, 3}, 3, {N, N, N}},
      {"period plus one values", {1, 2, 3, 2}, 3, {N, N, N, 66.66666666666666}},
      {"constant", {5, 5, 5, 5, 5, 5}, 3, {N, N, N, 100, 100, 100}},
      {"rising", {1, 2, 4, 7, 11, 16}, 2, {N, N, 100, 100, 100, 100}},
      {"falling", {16, 11, 7, 4, 2, 1}, 2, {N, N, 0, 0, 0, 0}},
      // Each smoothing step is (ag * 13 + gain) / 14, rounded product, sum, quotient in turn;
      // index 19 differs in the last bit when the step is regrouped.
      {"textbook sample",
       kSample,
       14,
       {N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        70.46413502109705,
        66.24961855355505,
        66.48094183471265,
        69.34685316290866,
        66.29471265892624,
        57.91502067008556}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(seriesMatch(rsi(c.in, c.period), c.want));
  }
}

TEST(Rsi, FillsWithThePlaceholderNaN) {
  const std::vector<double> out = rsi(kSample, 14);
  // Fourteen changes need fifteen prices, so index 14 is the first with a value. Comparing bits
  // pins the placeholder, where isnan would accept a NaN of another pattern.
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(bitsOf(out[i]), 0x7ff8000000000001u) << i;
  const std::vector<double> shortOut = rsi(std::vector<double>{1.0, 2.0}, 14);
  for (double x : shortOut) EXPECT_EQ(bitsOf(x), 0x7ff8000000000001u);
}

TEST(Rsi, NaNInputMakesEverythingFromItsIndexNaN) {
  const std::vector<double> clean = rsi(kSample, 14);
  for (std::size_t j : {0u, 1u, 5u, 13u, 14u, 15u, 19u}) {
    SCOPED_TRACE(::testing::Message() << "NaN at " << j);
    std::vector<double> in = kSample;
    // Uses a NaN from the library, not the placeholder, as bad input would bring.
    in[j] = std::nan("");
    const std::vector<double> out = rsi(in, 14);
    // No value exists before index 14, so a NaN at 5 spoils everything from 14 on, through the
    // seed. A NaN at 19 leaves 14 to 18 bit for bit as in the clean run. Each smoothed average
    // feeds the next, so once NaN it stays NaN.
    const std::size_t from = j > 14 ? j : 14;
    EXPECT_TRUE(definedFrom(std::span(out).first(from), 14));
    for (std::size_t i = from; i < out.size(); ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
    for (std::size_t i = 14; i < from; ++i) EXPECT_EQ(bitsOf(out[i]), bitsOf(clean[i])) << i;
  }
}

TEST(Rsi, StaysWithinZeroAndHundred) {
  std::vector<double> in;
  double x = 50;
  for (int i = 0; i < 300; ++i) {
    // 7919 leaves 2 when divided by 13, so the step is (2 * i mod 13) - 6: -6, -4, -2, 0, 2, 4, 6,
    // then -5 up to 5. Thirteen steps add up to zero, which keeps the price between 38 and 50 with
    // both gains and losses in each window.
    x += (i * 7919 % 13) - 6.0;
    in.push_back(x);
  }
  const std::vector<double> out = rsi(in, 14);
  EXPECT_TRUE(definedFrom(out, 14));
  for (std::size_t i = 14; i < out.size(); ++i) {
    EXPECT_GE(out[i], 0.0);
    EXPECT_LE(out[i], 100.0);
  }
}

TEST(Rsi, NonPositivePeriodGivesNaNThroughout) {
  for (int p : {0, -3}) {
    const std::vector<double> out = rsi(kSample, p);
    // The size is asserted first because the loop below would pass on an empty result.
    ASSERT_EQ(out.size(), kSample.size());
    for (double v : out) EXPECT_TRUE(std::isnan(v));
  }
}

}  // namespace
}  // namespace fennick::indicators
