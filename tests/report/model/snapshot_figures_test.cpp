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
  // 300 bars of each interval, the last closing at 2022-02-06 18:00 UTC: the window runs to the
  // last candle's close, 300 bars in all.
  for (const char* line : {
           "  1m   2022-02-06 13:00 to 2022-02-06 18:00     5 h 0 min  first open to last close\n",
           "  1h   2022-01-25 06:00 to 2022-02-06 18:00     12 d 12 h  first open to last close\n",
           "  2h   2022-01-12 18:00 to 2022-02-06 18:00      25 d 0 h  first open to last close\n",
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

// Rows and trades the snapshot cannot have given are named in a warning: a symbol it has no
// candles for, trades outside its candles, no row of the run that recorded it.
TEST(SnapshotFigures, ASnapshotOfAnotherRunIsNamed) {
  testing::ScratchDir dir;
  const std::string runAt = "1970-01-01T00:00:00Z";
  const std::string rows = dir.write(
      "rows.jsonl",
      testing::lines(std::vector<Row>{testing::comboRow("ZZZ-USDT-SWAP", "1m", "strategy1_baseline",
                                                        0.05, 1, 1, 5, 0, runAt, "test-host")}));
  Trade t = testing::trade("1m", "strategy1_baseline", 0.05, 5, 3, 0, "tp_full", "ZZZ-USDT-SWAP");
  t.RunAt = runAt;
  t.Host = "test-host";
  const std::string trades = dir.write("trades.jsonl", testing::lines(std::vector<Trade>{t}));
  const ReportOutcome r =
      testing::report({"--snapshot", kData, "--trades", trades, kGolden + "/rows.jsonl", rows});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string joined = r.out;
  for (auto at = joined.find("\n         "); at != std::string::npos;
       at = joined.find("\n         ", at)) {
    joined.replace(at, 10, " ");
  }
  for (const char* text : {
           "Warning: The snapshot does not match the rows: it has no candles for 1 of the 5 "
           "symbols with rows (the first: ZZZ-USDT-SWAP).",
           "At 1m the trades run from 2023-11-14 22:13 to 2023-11-14 22:16, outside its candles "
           "from 2022-02-06 13:00 to 2022-02-06 18:00.",
           "It was recorded by the run of 2026-12-15T11:55:37Z and no row is of that run",
       }) {
    EXPECT_NE(joined.find(text), std::string::npos) << text << "\n" << joined;
  }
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
