// Tests of booking closed trades: wins on rounded ROIs, the rounded sum, the win rate and the
// drawdown from the unrounded running sum below a positive peak.
#include "sim/ledger.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/rounding.hpp"
#include "support/series_match.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::bitsOf;

Metrics bookAll(const std::vector<double>& realized) {
  Ledger l;
  for (double r : realized) {
    Trade t;
    t.RealizedROI = round2(r);
    l.book(r, round2(r), t);
  }
  return l.metrics();
}

TEST(Ledger, MetricsTable) {
  struct Case {
    const char* name;
    std::vector<double> realized;
    Metrics want;
  };
  const std::vector<Case> cases = {
      {"no trades", {}, Metrics{}},
      {"+5 then -5", {5, -5}, {2, 1, 1, 0.5, 0, 5}},
      {"-5 then +5: peak never above 0", {-5, 5}, {2, 1, 1, 0.5, 0, 0}},
      {"0.004 rounds to 0 and counts as a loss", {0.004}, {1, 0, 1, 0, 0, 0}},
      {"2 wins of 3", {1, 2, -1}, {3, 2, 1, 0.6667, 2, 1}},
      {"drawdown from the highest peak", {3, -1, 4, -2.5, -1, 2}, {6, 3, 3, 0.5, 4.5, 3.5}},
      {"losses only", {-1, -2, -3}, {3, 0, 3, 0, -6, 0}},
      {"sum of rounded values", {0.333, 0.333, 0.333}, {3, 3, 0, 1, 0.99, 0}},
      // The drawdown uses the unrounded sum: 0.006 + 0.006 then -0.009 drops 0.009 (0.01).
      {"unrounded drawdown", {0.006, 0.006, -0.009}, {3, 2, 1, 0.6667, 0.01, 0.01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Metrics m = bookAll(c.realized);
    EXPECT_EQ(m.Trades, c.want.Trades);
    EXPECT_EQ(m.Wins, c.want.Wins);
    EXPECT_EQ(m.Losses, c.want.Losses);
    EXPECT_EQ(m.WinRate, c.want.WinRate);
    EXPECT_EQ(m.RealizedROI, c.want.RealizedROI);
    EXPECT_EQ(m.MaxDrawdown, c.want.MaxDrawdown);
  }
}

TEST(Ledger, EquityAddsTheUnroundedValue) {
  // 0.004 books 0 into the rounded sum but 0.004 into the equity: ten of them make a peak of
  // 0.04, and a later -0.04 (rounded -0.04) then gives a drawdown of 0.04, not 0.
  std::vector<double> r(10, 0.004);
  r.push_back(-0.04);
  const Metrics m = bookAll(r);
  EXPECT_EQ(m.Wins, 0);
  EXPECT_EQ(m.Losses, 11);
  EXPECT_EQ(m.RealizedROI, -0.04);
  EXPECT_EQ(m.MaxDrawdown, 0.04);
}

TEST(Ledger, KeepsTradesInClosingOrder) {
  Ledger l;
  for (int i = 0; i < 3; ++i) {
    Trade t;
    t.ExitIndex = 40 + i;
    l.book(1, 1, t);
  }
  ASSERT_EQ(l.trades().size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.trades()[static_cast<std::size_t>(i)].ExitIndex, 40 + i);
  const std::vector<Trade> taken = l.releaseTrades();
  EXPECT_EQ(taken.size(), 3u);
}

TEST(Ledger, NoTradesIsTheAllZeroRecordWithPositiveZeros) {
  const Metrics m = Ledger{}.metrics();
  EXPECT_EQ(m, Metrics{});
  EXPECT_EQ(bitsOf(m.WinRate), 0u);
  EXPECT_EQ(bitsOf(m.RealizedROI), 0u);
  EXPECT_EQ(bitsOf(m.MaxDrawdown), 0u);
}

}  // namespace
}  // namespace fennick::sim
