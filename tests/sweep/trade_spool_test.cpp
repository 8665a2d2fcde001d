// The trade spool gives each run's trades back in closing order, field for field and bit for
// bit, whether they stayed in memory or went to the run's temporary file, however they came.
#include "sweep/trade_spool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/sim_cases.hpp"

namespace fennick {
namespace {

// Trade k of run r, every field set and told apart.
Trade tradeOf(std::size_t r, std::size_t k) {
  Trade t;
  t.Side = k % 2 == 0 ? "long" : "short";
  t.EntryTime = static_cast<std::int64_t>(1'700'000'000'000 + k);
  t.ExitTime = t.EntryTime + 60'000;
  t.EntryIndex = static_cast<std::int64_t>(k);
  t.ExitIndex = static_cast<std::int64_t>(k + r);
  t.HoldBars = static_cast<std::int64_t>(r);
  t.EntryPrice = 0.1 * static_cast<double>(k);
  t.ExitPrice = -0.0;
  t.EntryRSI = std::numeric_limits<double>::denorm_min();
  t.EntryHist = 1e308;
  t.EntrySlope = -1.0 / 3;
  t.Confidence = std::nextafter(0.5, 1.0);
  t.MFE = static_cast<double>(r);
  t.MAE = -static_cast<double>(k);
  t.RealizedROI = 0.01;
  t.TPHits = static_cast<std::int64_t>(k % 4);
  t.ExitReason = std::string(k % 7, 'x');  // empty for some
  return t;
}

TEST(TradeSpool, GivesEveryRunItsTradesBackInClosingOrder) {
  struct Case {
    const char* name;
    std::size_t trades;  // per run
    std::size_t batch;   // trades handed in at a time
  };
  const std::vector<Case> cases = {
      {"none", 0, 1},
      {"one", 1, 1},
      {"held", 255, 10},
      {"spilled", 256, 256},
      {"spilled twice", 1000, 7},
      {"one batch", 3000, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::size_t kRuns = 3;
    TradeSpool spool(kRuns);
    for (std::size_t from = 0; from < c.trades; from += c.batch) {
      for (std::size_t r = 0; r < kRuns; ++r) {
        std::vector<Trade> batch;
        for (std::size_t k = from; k < std::min(c.trades, from + c.batch); ++k) {
          batch.push_back(tradeOf(r, k));
        }
        ASSERT_TRUE(spool.add(r, std::move(batch)));
      }
    }
    for (int pass = 0; pass < 2; ++pass) {  // drained once: the second pass gives nothing
      for (std::size_t r = 0; r < kRuns; ++r) {
        std::size_t k = 0;
        ASSERT_TRUE(spool.drain(r, [&](Trade& t) {
          EXPECT_TRUE(testing::sameRecord(t, tradeOf(r, k))) << "run " << r << " trade " << k;
          ++k;
        }));
        EXPECT_EQ(k, pass == 0 ? c.trades : 0);
      }
    }
  }
}

}  // namespace
}  // namespace fennick
