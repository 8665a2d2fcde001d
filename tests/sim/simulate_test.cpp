// Tests of a whole simulation run: guards, strategy rows, the refined gate, a real series' trades
// written down, and invariants over many generated candle series.
#include "sim/simulate.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/rounding.hpp"
#include "format/grid.hpp"
#include "indicators/macd.hpp"
#include "indicators/rsi.hpp"
#include "market/candle_answer.hpp"
#include "sim/interval.hpp"
#include "support/candle_walk.hpp"
#include "support/series_match.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::bitsOf;
using fennick::testing::candleWalk;
using fennick::testing::WalkSpec;

// Candle spacings in milliseconds, the unit of WalkSpec::spacingMs.
constexpr std::int64_t k1m = 60000;
constexpr std::int64_t k15m = 900000;
constexpr std::int64_t k1h = 3600000;
constexpr std::int64_t k2h = 7200000;

::testing::AssertionResult sameResult(const SimResult& a, const SimResult& b) {
  const Metrics& x = a.metrics;
  const Metrics& y = b.metrics;
  // Doubles are compared by their bits: a NaN then matches the same NaN, and 0.0 differs from
  // -0.0, neither of which holds with ==.
  if (x.Trades != y.Trades || x.Wins != y.Wins || x.Losses != y.Losses ||
      bitsOf(x.WinRate) != bitsOf(y.WinRate) || bitsOf(x.RealizedROI) != bitsOf(y.RealizedROI) ||
      bitsOf(x.MaxDrawdown) != bitsOf(y.MaxDrawdown)) {
    return ::testing::AssertionFailure() << "metrics differ";
  }
  // Checked before the loop, which reads b.trades by the indices of a.trades.
  if (a.trades.size() != b.trades.size()) return ::testing::AssertionFailure() << "trade count";
  for (std::size_t i = 0; i < a.trades.size(); ++i) {
    const Trade& s = a.trades[i];
    const Trade& t = b.trades[i];
    // RunAt, Host and Provider count too, so two runs over the same input match only if these
    // fields are the same in both.
    const bool same =
        s.Side == t.Side && s.EntryTime == t.EntryTime && s.ExitTime == t.ExitTime &&
        s.EntryIndex == t.EntryIndex && s.ExitIndex == t.ExitIndex && s.HoldBars == t.HoldBars &&
        bitsOf(s.EntryPrice) == bitsOf(t.EntryPrice) &&
        bitsOf(s.ExitPrice) == bitsOf(t.ExitPrice) && bitsOf(s.EntryRSI) == bitsOf(t.EntryRSI) &&
        bitsOf(s.EntryHist) == bitsOf(t.EntryHist) &&
        bitsOf(s.EntrySlope) == bitsOf(t.EntrySlope) &&
        bitsOf(s.Confidence) == bitsOf(t.Confidence) && bitsOf(s.MFE) == bitsOf(t.MFE) &&
        bitsOf(s.MAE) == bitsOf(t.MAE) && bitsOf(s.RealizedROI) == bitsOf(t.RealizedROI) &&
        s.TPHits == t.TPHits && s.ExitReason == t.ExitReason && s.RunAt == t.RunAt &&
        s.Host == t.Host && s.Provider == t.Provider && s.InstID == t.InstID &&
        s.Interval == t.Interval && s.Strategy == t.Strategy &&
        bitsOf(s.Threshold) == bitsOf(t.Threshold);
    if (!same) return ::testing::AssertionFailure() << "trade " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isZeroResult(const SimResult& r) {
  // The zero result is a value-initialized SimResult: no trades and every metric at its default.
  if (!sameResult(r, SimResult{})) {
    return ::testing::AssertionFailure() << r.metrics.Trades << " trades, not the zero result";
  }
  return ::testing::AssertionSuccess();
}

// Fields not set here keep the defaults of WalkSpec.
WalkSpec walk(std::uint64_t seed, std::size_t count, std::int64_t spacing) {
  WalkSpec s;
  s.seed = seed;
  s.count = count;
  s.spacingMs = spacing;
  return s;
}

// The first seed whose walk of `base`'s shape makes `strategy` trade at `th`.
std::optional<std::vector<Candle>> tradingWalk(WalkSpec base, Strategy strategy, double th) {
  // Tries seeds 1 to 199 and overwrites the seed that came with `base`. When none of them trades
  // the result is empty, so callers must check it before use.
  for (std::uint64_t seed = 1; seed < 200; ++seed) {
    base.seed = seed;
    std::vector<Candle> c = candleWalk(base);
    if (simulate(c, strategy, th).metrics.Trades > 0) return c;
  }
  return std::nullopt;
}

// A quiet walk with sudden moves: dips while the averages stay level suit the refined filter.
WalkSpec quietWalk(std::int64_t spacing) {
  // The seed of 1 is only a placeholder where tradingWalk receives this walk, since it sets its
  // own.
  WalkSpec w = walk(1, 300, spacing);
  w.vol = 0.001;
  w.jumpSize = 0.02;
  return w;
}

// Pins the minimum length from both sides: a series of 80 candles that trades gives the zero
// result once its last candle is dropped, for every strategy and grid threshold. An empty series
// is treated the same way.
TEST(Simulate, SeventyNineCandlesGiveTheZeroResultEightyAreSimulated) {
  const std::optional<std::vector<Candle>> c =
      tradingWalk(walk(1, 80, k1h), Strategy::BaselineLong, 0.05);
  ASSERT_TRUE(c.has_value());
  const SimResult full = simulate(*c, Strategy::BaselineLong, 0.05);
  EXPECT_GT(full.metrics.Trades, 0);
  for (const Trade& t : full.trades) {
    // A 12, 26, 9 histogram is first defined at index 33, so entries cannot come sooner; the bound
    // held here is 35. The last of 80 candles has index 79.
    EXPECT_GE(t.EntryIndex, 35);
    EXPECT_LE(t.ExitIndex, 79);
  }
  const std::vector<Candle> short79(c->begin(), c->end() - 1);
  for (const StrategyRow& s : kStrategies) {
    for (double th : kThresholds) EXPECT_TRUE(isZeroResult(simulate(short79, s.id, th)));
  }
  EXPECT_TRUE(isZeroResult(simulate(std::vector<Candle>{}, Strategy::BaselineLong, 0.05)));
}

// The gate of the refined strategy depends on interval and threshold together. 15m is refused at
// every threshold listed, 1m is refused on both sides of 0.25 and 0.3, and 2h is refused at 0.5.
TEST(Simulate, RefinedGateRefusalIsTheZeroResult) {
  struct Case {
    const char* name;
    std::int64_t spacing;
    std::vector<double> refused;
  };
  // Candles two minutes apart match no known interval and get the empty label, as in kSpacings
  // below, so every threshold listed for them is refused.
  const std::vector<Case> cases = {
      {"15m", k15m, {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5}},
      {"1m missing its second candle", 2 * k1m, {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5}},
      {"1m", k1m, {0.05, 0.1, 0.15, 0.2, 0.4, 0.5}},
      {"2h", k2h, {0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      const std::vector<Candle> candles = candleWalk(walk(seed, 300, c.spacing));
      for (double th : c.refused) {
        EXPECT_TRUE(isZeroResult(simulate(candles, Strategy::RefinedLong, th))) << th;
      }
    }
    // The same series is traded by the baseline strategies.
    const std::vector<Candle> candles = candleWalk(walk(1, 300, c.spacing));
    // Trades by the other strategies rule out a flat or unusable series as the cause of the zero
    // results above.
    EXPECT_GT(simulate(candles, Strategy::BaselineLong, 0.05).metrics.Trades, 0);
    EXPECT_GT(simulate(candles, Strategy::Short, 0.05).metrics.Trades, 0);
  }
}

// The counterpart of the refusals: 1m at 0.25 and 0.3, and 2h at 0.4, lie right beside refused
// thresholds. One trading seed is enough, because a refused pair would give no trades for any
// seed.
TEST(Simulate, RefinedRunsWhereTheGateAllows) {
  struct Case {
    const char* name;
    std::int64_t spacing;
    double th;
  };
  const std::vector<Case> cases = {
      {"1m at 0.25", k1m, 0.25}, {"1m at 0.3", k1m, 0.3},    {"1h at 0.5", k1h, 0.5},
      {"2h at 0.4", k2h, 0.4},   {"3m at 0.4", 180000, 0.4}, {"30m at 0.05", 1800000, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(tradingWalk(quietWalk(c.spacing), Strategy::RefinedLong, c.th).has_value());
  }
}

TEST(Simulate, TheRowSelectsTheSide) {
  const std::vector<Candle> c = candleWalk(walk(3, 300, k1h));
  const SimResult shortRun = simulate(c, Strategy::Short, 0.05);
  const SimResult longRun = simulate(c, Strategy::BaselineLong, 0.05);
  // Both runs must trade, or the loops over their sides would pass without checking anything.
  ASSERT_GT(shortRun.metrics.Trades, 0);
  ASSERT_GT(longRun.metrics.Trades, 0);
  for (const Trade& t : shortRun.trades) EXPECT_EQ(t.Side, "SHORT");
  for (const Trade& t : longRun.trades) EXPECT_EQ(t.Side, "LONG");
}

// A real series: BTC-USDT-SWAP at 1H, 300 bars (tests/data/golden/README.md). The trades are
// those of the golden trade file, which the Python reference replay writes as well.
struct WrittenTrade {
  // Entry and exit are zero-based positions in the candle series.
  std::int64_t entryIndex;
  std::int64_t exitIndex;
  double entryPrice;
  double exitPrice;
  std::int64_t tpHits;
  std::string_view exitReason;
  // In percent, with the price move counted five times: the stop from 37024.1 to 36283.618 is a
  // fall of 2%, written as -10.
  double roi;
};

TEST(Simulate, ARealSeriesGivesItsWrittenDownTrades) {
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty body, which
  // the checks below do not let through.
  std::ifstream in(std::string(FENNICK_TEST_DATA) + "/golden/candles-BTC-USDT-SWAP-1H.json",
                   std::ios::binary);
  const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  market::CandleResp scratch;
  const auto series = market::candlesOfBody(body, scratch);
  ASSERT_TRUE(series && !series->error);
  const std::vector<Candle>& c = series->candles;
  // The written trades index candles up to 299, so the length is settled first.
  ASSERT_EQ(c.size(), 300u);

  // The first trade loses 10 and the second gains 14.95, which gives the realized total of 4.95
  // and the win rate of 0.5 expected below.
  const WrittenTrade stopThenLadder[] = {
      // The bar after a stop-out enters again.
      {217, 220, 37024.1, 36283.618, 0, "stop_loss", -10},
      {221, 249, 36779.3, 39486.8, 3, "tp_full", 14.95},
  };
  // A short's return is measured against its exit price. The stop lies at 37961.5 / 0.98 =
  // 38736.2244898, and the last trade gives 41385.1 / 41647.9 - 1 = -0.631%, which times five
  // rounds to -3.16.
  const WrittenTrade shortStopThenEnd[] = {
      {36, 37, 37961.5, 38736.2244898, 0, "stop_loss", -10},
      {265, 299, 41385.1, 41647.9, 0, "end_of_window", -3.16},
  };
  struct Case {
    Strategy strategy;
    double threshold;
    Metrics metrics;
    // A view into the arrays above, which must outlive the cases.
    std::span<const WrittenTrade> trades;
    std::string_view side;
  };
  // A higher threshold removes entries: at 0.4 the baseline has none left, and the short run keeps
  // only its second trade, hence the subspan and the total of -3.16.
  const Case cases[] = {
      {Strategy::BaselineLong, 0.05, {2, 1, 1, 0.5, 4.95, 0}, stopThenLadder, "LONG"},
      {Strategy::BaselineLong, 0.3, {2, 1, 1, 0.5, 4.95, 0}, stopThenLadder, "LONG"},
      {Strategy::BaselineLong, 0.4, {}, {}, "LONG"},
      {Strategy::Short, 0.05, {2, 0, 2, 0, -13.16, 0}, shortStopThenEnd, "SHORT"},
      {Strategy::Short,
       0.4,
       {1, 0, 1, 0, -3.16, 0},
       std::span<const WrittenTrade>(shortStopThenEnd).subspan(1),
       "SHORT"},
      {Strategy::RefinedLong, 0.05, {}, {}, "LONG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << strategyRow(k.strategy).name << " " << k.threshold);
    const SimResult r = simulate(c, k.strategy, k.threshold);
    EXPECT_EQ(r.metrics, k.metrics);
    ASSERT_EQ(r.trades.size(), k.trades.size());
    for (std::size_t i = 0; i < k.trades.size(); ++i) {
      const Trade& t = r.trades[i];
      const WrittenTrade& w = k.trades[i];
      EXPECT_EQ(t.Side, k.side);
      EXPECT_EQ(t.EntryIndex, w.entryIndex);
      EXPECT_EQ(t.ExitIndex, w.exitIndex);
      EXPECT_EQ(t.HoldBars, w.exitIndex - w.entryIndex);
      EXPECT_EQ(t.EntryTime, c[static_cast<std::size_t>(w.entryIndex)].OpenTime);
      // Prices are compared exactly, without a tolerance. 37961.5 / 0.98 has more decimals than
      // the 38736.2244898 written above, so the trade must carry the rounded price.
      EXPECT_EQ(t.EntryPrice, w.entryPrice);
      EXPECT_EQ(t.ExitPrice, w.exitPrice);
      EXPECT_EQ(t.TPHits, w.tpHits);
      EXPECT_EQ(t.ExitReason, w.exitReason);
      EXPECT_EQ(t.RealizedROI, w.roi);
    }
  }
}

TEST(Simulate, EntryOnTheLastBarYieldsNoTrade) {
  // Every indicator value depends only on earlier closes, so cutting a series right after an
  // entry bar keeps the run identical up to that bar, where the position is left open.
  int checked = 0;
  // The seed loop ends once ten cuts are checked, though the trades of the last seed are still
  // finished.
  for (std::uint64_t seed = 1; seed <= 20 && checked < 10; ++seed) {
    const std::vector<Candle> c = candleWalk(walk(seed, 300, k1h));
    const SimResult full = simulate(c, Strategy::BaselineLong, 0.05);
    for (const Trade& entered : full.trades) {
      const auto e = static_cast<std::size_t>(entered.EntryIndex);
      // The cut series holds e + 1 candles. Below 80 it would give the zero result because of its
      // length, which says nothing about the open position.
      if (e + 1 < 80) continue;
      // Ends with the entry bar itself, so no later bar can close the trade.
      const std::vector<Candle> cut(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(e) + 1);
      const SimResult res = simulate(cut, Strategy::BaselineLong, 0.05);
      std::size_t before = 0;
      // Trades do not overlap and come in time order, so those closed before this entry form a
      // prefix of the full run, and the cut run must give exactly that many.
      while (before < full.trades.size() && full.trades[before].ExitIndex < entered.EntryIndex) {
        ++before;
      }
      ASSERT_EQ(res.trades.size(), before);
      EXPECT_EQ(res.metrics.Trades, static_cast<std::int64_t>(before));
      for (const Trade& t : res.trades) EXPECT_NE(t.EntryIndex, entered.EntryIndex);
      ++checked;
    }
  }
  // Many trades may be skipped, so the count shows that enough cuts were really tested.
  EXPECT_GE(checked, 10);
}

TEST(Simulate, BarsWithANaNCloseArePassedOver) {
  // A NaN close makes RSI and MACD NaN from there on: the open position is neither valued nor
  // closed, not even on the last bar, so it yields no trade.
  int checked = 0;
  for (std::uint64_t seed = 1; seed <= 40 && checked < 5; ++seed) {
    const std::vector<Candle> c = candleWalk(walk(seed, 300, k1h));
    const SimResult full = simulate(c, Strategy::BaselineLong, 0.05);
    // The second trade must last two bars or more, so that the bar after its entry comes before
    // its exit. The first trade is closed by then and must survive unchanged.
    if (full.trades.size() < 2 || full.trades[1].HoldBars < 2) continue;
    std::vector<Candle> broken = c;
    broken[static_cast<std::size_t>(full.trades[1].EntryIndex) + 1].Close = std::nan("");
    const SimResult res = simulate(broken, Strategy::BaselineLong, 0.05);
    // The expected result is built by hand from the first trade alone. A trade that gains nothing
    // counts as a loss, and with a single trade the win rate is 1 or 0.
    SimResult firstOnly;
    firstOnly.trades = {full.trades[0]};
    firstOnly.metrics.Trades = 1;
    firstOnly.metrics.Wins = full.trades[0].RealizedROI > 0 ? 1 : 0;
    firstOnly.metrics.Losses = 1 - firstOnly.metrics.Wins;
    firstOnly.metrics.WinRate = static_cast<double>(firstOnly.metrics.Wins);
    // Adding to 0 mirrors a running sum and turns -0.0 into 0.0, which matters because sameResult
    // compares bits.
    firstOnly.metrics.RealizedROI = round2(0 + full.trades[0].RealizedROI);
    firstOnly.metrics.MaxDrawdown = 0;
    EXPECT_TRUE(sameResult(res, firstOnly)) << "seed " << seed;
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

TEST(Simulate, BarsWithAnUndefinedHistogramArePassedOver) {
  // An infinite close leaves the RSI of its bar defined (100) but makes the histogram NaN: that
  // bar is passed over as well, even though its low lies far below the stop.
  int checked = 0;
  for (std::uint64_t seed = 1; seed <= 40 && checked < 5; ++seed) {
    const std::vector<Candle> c = candleWalk(walk(seed, 300, k1h));
    const SimResult full = simulate(c, Strategy::BaselineLong, 0.05);
    // With two bars or more held, bar j lies after the entry and before the exit, so the trade is
    // still open there.
    if (full.trades.empty() || full.trades[0].HoldBars < 2) continue;
    const auto j = static_cast<std::size_t>(full.trades[0].EntryIndex) + 1;
    std::vector<Candle> broken = c;
    // Both averages of the MACD line become infinite, and infinity minus infinity is NaN. An
    // infinite gain over a finite loss still gives an RSI of 100.
    broken[j].Close = std::numeric_limits<double>::infinity();
    // If the bar were valued, this low would close the trade at its stop and the result would no
    // longer be zero.
    broken[j].Low = broken[j].Low / 2;
    std::vector<double> closes;
    for (const Candle& k : broken) closes.push_back(k.Close);
    // Confirms the premise with the indicator functions: RSI is defined at j, so only the
    // histogram can cause the bar to be passed over.
    ASSERT_FALSE(std::isnan(indicators::rsi(closes, 14)[j]));
    ASSERT_TRUE(std::isnan(indicators::macd(closes, 12, 26, 9).hist[j]));
    // The histogram stays NaN after bar j as well, so the first trade never closes and no other
    // follows.
    EXPECT_TRUE(isZeroResult(simulate(broken, Strategy::BaselineLong, 0.05))) << "seed " << seed;
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

// Pairs a candle spacing with the interval label the rules are expected to see for it; 120000 ms
// has none.
struct Spacing {
  std::int64_t ms;
  std::string_view label;
};

const std::vector<Spacing> kSpacings = {
    {60000, "1m"},    {180000, "3m"},  {300000, "5m"},  {900000, "15m"},
    {1800000, "30m"}, {3600000, "1h"}, {7200000, "2h"}, {120000, ""},
};

// Four shapes with four seeds each make 16 walks. The seed is raised before use, so they run from
// 101 to 116, and the period grows by 3 within a shape, for example 30, 33, 36, 39.
std::vector<WalkSpec> invariantWalks() {
  struct Shape {
    double vol, swing, period, jumpChance, jumpSize;
  };
  const std::vector<Shape> shapes = {
      {0.0005, 0.003, 30, 0, 0},       // quiet: positions last until the time stop
      {0.001, 0, 40, 0.04, 0.02},      // dips on level averages: refined entries, locks
      {0.002, 0.003, 30, 0.03, 0.04},  // sudden moves: take-profit ladders and stops
      {0.006, 0.02, 40, 0.02, 0.06},   // volatile swings
  };
  std::vector<WalkSpec> out;
  std::uint64_t seed = 100;
  for (const Shape& s : shapes) {
    for (int k = 0; k < 4; ++k) {
      WalkSpec w;
      w.seed = ++seed;
      w.vol = s.vol;
      w.swing = s.swing;
      w.period = s.period + 3 * k;
      w.jumpChance = s.jumpChance;
      w.jumpSize = s.jumpSize;
      out.push_back(w);
    }
  }
  return out;
}

// Runs every walk at every spacing through all strategies and grid thresholds, and checks each
// trade against the rules of its strategy and the metrics against totals rebuilt from the trades.
// The reasons and sides collected on the way show at the end that every branch was reached.
TEST(Simulate, InvariantsOverGeneratedSeries) {
  std::set<std::string> reasons;
  std::set<std::string> sides;
  std::int64_t totalTrades = 0;
  // Taken by value, because the spacing is changed for each run.
  for (WalkSpec w : invariantWalks()) {
    for (const Spacing& sp : kSpacings) {
      w.spacingMs = sp.ms;
      const std::vector<Candle> c = candleWalk(w);
      const std::vector<Candle> copy = c;
      for (const StrategyRow& row : kStrategies) {
        const Strategy strategy = row.id;
        const bool refinedRun = row.intervalRules;
        const bool shortRun = row.side == Side::Short;
        for (double th : kThresholds) {
          SCOPED_TRACE(::testing::Message() << "seed " << w.seed << " spacing " << sp.ms << " "
                                            << row.name << " th " << th);
          const SimResult res = simulate(c, strategy, th);
          const Metrics& m = res.metrics;
          ASSERT_EQ(m.Trades, static_cast<std::int64_t>(res.trades.size()));
          ASSERT_EQ(m.Wins + m.Losses, m.Trades);
          // A refused pair must give the zero result, and the stop and holding rules below do not
          // apply to it.
          if (refinedRun && !allowStrategy1Refined(sp.label, th)) {
            ASSERT_TRUE(isZeroResult(res));
            continue;
          }
          // The refined strategy takes its stop from the interval, the others from their row.
          const double stop = refinedRun ? refinedStop(sp.label) : row.risk.stop;
          const std::int64_t maxHold = refinedRun ? deriveMaxHoldBars(c, sp.label) : 0;
          std::int64_t wins = 0;
          double sum = 0;
          // Starts below every index, so the first entry passes the order check.
          std::int64_t lastExit = -1;
          for (const Trade& t : res.trades) {
            reasons.insert(t.ExitReason);
            sides.insert(t.Side);
            EXPECT_EQ(t.Side, shortRun ? "SHORT" : "LONG");
            // 49 is the first index at which a 50-period EMA is defined.
            EXPECT_GE(t.EntryIndex, refinedRun ? 49 : 35);
            // Strictly later: a new entry may follow on the bar after an exit, as 221 follows 220
            // in the real series, but not on the exit bar.
            EXPECT_GT(t.EntryIndex, lastExit);
            // No trade closes on the bar that opened it.
            EXPECT_GE(t.HoldBars, 1);
            EXPECT_EQ(t.HoldBars, t.ExitIndex - t.EntryIndex);
            EXPECT_LT(t.ExitIndex, static_cast<std::int64_t>(c.size()));
            EXPECT_EQ(t.ExitTime, c[static_cast<std::size_t>(t.ExitIndex)].OpenTime);
            EXPECT_GE(t.TPHits, 0);
            EXPECT_LE(t.TPHits, 3);
            EXPECT_GE(t.MFE, 0.0);
            EXPECT_LE(t.MAE, 0.0);
            // The confidence is allowed to fall short of the threshold by half a unit of the
            // fourth decimal, the most that rounding to four places can take away.
            EXPECT_GE(t.Confidence, round4(th) - 0.00005);
            // These fields are left empty by simulate.
            EXPECT_TRUE(t.Interval.empty() && t.Strategy.empty() && t.InstID.empty());
            if (t.ExitReason == "stop_loss") {
              EXPECT_LE(t.MAE, round2(-stop));
              // Before any take-profit the whole position is lost at the stop, so the result is
              // exact. After one, gains already taken are mixed in and no fixed figure holds.
              if (t.TPHits == 0) {
                EXPECT_EQ(t.RealizedROI, -stop);
              }
            } else if (t.ExitReason == "tp_full") {
              EXPECT_EQ(t.TPHits, 3);
              // 10 x 0.34 + 15 x 0.33 + 20 x 0.33 at the standard levels.
              if (row.risk.tp == kStandardRisk.tp && row.risk.cum == kStandardRisk.cum) {
                EXPECT_EQ(t.RealizedROI, 14.95);
              } else {
                // With other levels the exact sum differs, but a full ladder must still end in
                // profit.
                EXPECT_GT(t.RealizedROI, 0.0);
              }
            } else if (t.ExitReason == "end_of_window") {
              // Only the last candle of the series can close a trade this way.
              EXPECT_EQ(t.ExitIndex, static_cast<std::int64_t>(c.size()) - 1);
            } else if (t.ExitReason == "time_stop") {
              EXPECT_TRUE(refinedRun);
              // The time stop acts exactly at the limit, neither earlier nor later.
              EXPECT_EQ(t.HoldBars, maxHold);
            } else if (t.ExitReason == "break_even_lock") {
              EXPECT_TRUE(refinedRun);
            } else {
              // A new exit reason fails here until its own rules are added to this chain.
              ADD_FAILURE() << "unknown exit reason " << t.ExitReason;
            }
            // A result of exactly zero is not a win; since wins and losses add up to the trades,
            // it counts as a loss.
            if (t.RealizedROI > 0) ++wins;
            sum += t.RealizedROI;
            lastExit = t.ExitIndex;
          }
          EXPECT_EQ(m.Wins, wins);
          // The total adds the trades' own rounded results in trade order and rounds once more, so
          // -10 and 14.95 give 4.95.
          EXPECT_EQ(m.RealizedROI, round2(sum));
          // Without trades the rate is 0, which avoids dividing zero by zero; one win in three
          // gives 0.3333.
          EXPECT_EQ(m.WinRate, m.Trades == 0 ? 0.0
                                             : round4(static_cast<double>(wins) /
                                                      static_cast<double>(m.Trades)));
          EXPECT_GE(m.MaxDrawdown, 0.0);
          totalTrades += m.Trades;

          // A repeated call must match bit for bit, so nothing may carry over from one run to the
          // next.
          EXPECT_TRUE(sameResult(simulate(c, strategy, th), res)) << "second call differs";
        }
      }
      ASSERT_TRUE(c == copy) << "input series was modified";
    }
  }
  EXPECT_GT(totalTrades, 1000);
  EXPECT_EQ(sides, (std::set<std::string>{"LONG", "SHORT"}));
  // Each reason must occur at least once, or its branch above would have checked nothing.
  EXPECT_EQ(reasons, (std::set<std::string>{"stop_loss", "break_even_lock", "time_stop", "tp_full",
                                            "end_of_window"}));
}

}  // namespace
}  // namespace fennick::sim
