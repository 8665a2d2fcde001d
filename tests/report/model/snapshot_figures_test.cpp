// The report over the shipped snapshot's replay with --snapshot: each interval's window from the
// candles, and the market's own move per symbol, against figures worked out from the candle
// answers themselves (first open and last close, by hand).
#include <gtest/gtest.h>

#include <string>

#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

const std::string kData = std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022";
const std::string kGolden = std::string(FENNICK_SOURCE_DIR) + "/tests/data/golden/snapshot-2022";

TEST(SnapshotFigures, WindowFromTheCandlesAndTheMarketsMove) {
  const ReportOutcome r = testing::report(
      {"--snapshot", kData, "--combo", "strategy2_baseline/1h/0.2", kGolden + "/rows.jsonl"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 300 bars of each interval, the last opening just before 2022-02-06 18:00 UTC.
  for (const char* line : {
           "  1m   2022-02-06 13:00 to 2022-02-06 17:59    4 h 59 min  first to last candle\n",
           "  1h   2022-01-25 06:00 to 2022-02-06 17:00     12 d 11 h  first to last candle\n",
           "  2h   2022-01-12 18:00 to 2022-02-06 16:00     24 d 22 h  first to last candle\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  // BTC-USDT-SWAP at 1h: bought at the first candle's open, 36052.4, sold at the last candle's
  // close, 41647.9: (41647.9 / 36052.4 - 1) x 5 x 100 = 77.60.
  EXPECT_NE(r.out.find("The market's own move: buy and hold over the window at leverage 5"),
            std::string::npos)
      << r.out;
  const auto market = r.out.find("The market's own move");
  const auto btc = r.out.find("BTC-USDT-SWAP", market);
  ASSERT_NE(btc, std::string::npos);
  EXPECT_EQ(r.out.substr(btc, r.out.find('\n', btc) - btc),
            "BTC-USDT-SWAP            0.49       1.41       4.42      70.27      58.69      77.60"
            "     -24.98");
}

TEST(SnapshotFigures, AnUnusableSnapshotStopsTheReport) {
  testing::ScratchDir dir;
  const ReportOutcome r =
      testing::report({"--snapshot", dir.path().string(), kGolden + "/rows.jsonl"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("incomplete"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace fennick::report
