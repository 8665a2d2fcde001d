// The report over the shipped snapshot's replay with --snapshot: each interval's window from the
// candles, and the market's own move per symbol, against figures worked out from the candle
// answers themselves (first open and last close, by hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "report/model/snapshot_figures.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

const std::string kData = std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022";
const std::string kGolden = std::string(FENNICK_SOURCE_DIR) + "/tests/data/golden/snapshot-2022";

// The cells of the table row of `out` that starts at `at`.
std::vector<std::string> cellsAt(const std::string& out, std::size_t at) {
  return testing::wordsOf(std::string_view(out).substr(at, out.find('\n', at) - at));
}

TEST(SnapshotFigures, WindowFromTheCandlesAndTheMarketsMove) {
  const ReportOutcome r = testing::report(
      {"--snapshot", kData, "--combo", "strategy1_baseline/1h/0.2", kGolden + "/rows.jsonl"});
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
  // close, 41647.9: (41647.9 / 36052.4 - 1) x 5 x 100 = 77.60. At 2h it opened at 43838.4 and
  // closed 24.98 lower in ROI, but its low of 32928.1 is -124.44 at leverage 5: the margin was
  // gone on the way, so -100.
  EXPECT_NE(r.out.find("The market's own move: buy and hold over the window at leverage 5"),
            std::string::npos)
      << r.out;
  const auto market = r.out.find("The market's own move");
  const auto btc = r.out.find("BTC-USDT-SWAP", market);
  ASSERT_NE(btc, std::string::npos);
  EXPECT_TRUE(testing::beginsWith(cellsAt(r.out, btc), {"BTC-USDT-SWAP", "0.49", "1.41", "4.42",
                                                        "70.27", "58.69", "77.60", "-100.00"}))
      << r.out;

  // A short strategy's table sells and holds: ETH-USDT-SWAP at 1h opened at 2393.35 and
  // closed at 3002.04, -101.38; its high of 3060 is -108.93, liquidated first: -100. At 2h it
  // opened at 3380.34, rose no higher than 3412.81 (-4.76) and closed at 3002.04: +63.01.
  const ReportOutcome s = testing::report(
      {"--snapshot", kData, "--combo", "strategy2_baseline/1h/0.2", kGolden + "/rows.jsonl"});
  const auto sold = s.out.find("The market's own move: sell and hold");
  ASSERT_NE(sold, std::string::npos) << s.out;
  const auto eth = s.out.find("ETH-USDT-SWAP", sold);
  ASSERT_NE(eth, std::string::npos);
  const std::vector<std::string> ethCells = cellsAt(s.out, eth);
  ASSERT_GE(ethCells.size(), 8u) << s.out;
  EXPECT_EQ(ethCells[6], "-100.00") << s.out;
  EXPECT_EQ(ethCells[7], "63.01") << s.out;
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

TEST(SnapshotFigures, ABarSizeTheSnapshotLacksIsNamed) {
  // The shipped snapshot without LTC's 2H answer, next to rows that have LTC at 2h.
  testing::ScratchDir dir;
  const std::filesystem::path cut = dir.path() / "snapshot";
  std::filesystem::copy(kData, cut, std::filesystem::copy_options::recursive);
  std::filesystem::remove(cut / "candles" / "LTC-USDT-SWAP.2H.gz");
  std::string manifest = testing::slurp(cut / "manifest.json");
  const auto entry = manifest.find("LTC-USDT-SWAP.2H.gz");
  ASSERT_NE(entry, std::string::npos);
  const auto from = manifest.rfind(",\n{", entry);
  const auto to = manifest.find('}', entry);
  manifest.erase(from, to + 1 - from);
  std::ofstream(cut / "manifest.json", std::ios::binary | std::ios::trunc) << manifest;

  const ReportOutcome r = testing::report({"--snapshot", cut.string(), kGolden + "/rows.jsonl"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string joined = r.out;
  for (auto at = joined.find("\n         "); at != std::string::npos;
       at = joined.find("\n         ", at)) {
    joined.replace(at, 10, " ");
  }
  const std::string text =
      "It has no candles for 1 symbol and bar size with rows of symbols it has at other bar sizes "
      "(the first: LTC-USDT-SWAP 2h).";
  EXPECT_NE(joined.find(text), std::string::npos) << joined;
}

TEST(SnapshotFigures, ResultsAgainstHoldingTheMarket) {
  const ReportOutcome r =
      testing::report({"--snapshot", kData, "--min-trades", "4", kGolden + "/rows.jsonl"});
  // At 2h every symbol fell at least 20 % below its first open at some point (BTC to 32928.1
  // from 43838.4): holding long lost the whole margin in all four, while the result's rows
  // made 8.71 per symbol.
  for (const char* text : {
           "Against holding the market: mean realized ROI per symbol next to holding its symbols\n"
           "  # strategy           int thr         ROI/sym      hold    liq.    margin\n",
           "  2 strategy1_baseline 2h  0.05-0.3       8.71   -100.00     4/4    108.71\n",
       }) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
  }
}

TEST(SnapshotFigures, HoldingIsLiquidatedWhenTheMarginIsGone) {
  auto candle = [](double open, double high, double low, double close) {
    return Candle{0, open, high, low, close, 1};
  };
  struct Case {
    std::vector<Candle> candles;
    bool isShort;
    std::optional<double> roi;
  };
  const Case cases[] = {
      // Up 10 %: +50 long, short (100 / 110 - 1) x 500 = -45.45.
      {{candle(100, 112, 99, 104), candle(104, 111, 103, 110)}, false, 50},
      {{candle(100, 112, 99, 104), candle(104, 111, 103, 110)}, true, 500.0 / 1.1 - 500},
      // A low of 80 is -100 exactly: liquidated although the close is back at 100.
      {{candle(100, 101, 80, 95), candle(95, 101, 94, 100)}, false, -100},
      {{candle(100, 101, 80.01, 95), candle(95, 101, 94, 100)}, false, 0},
      // Short: a high of 125 is (100 / 125 - 1) x 500 = -100.
      {{candle(100, 125, 99, 101)}, true, -100},
      {{}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto roi = holdRoi(c.candles, c.isShort);
    ASSERT_EQ(roi.has_value(), c.roi.has_value());
    if (roi) {
      EXPECT_NEAR(*roi, *c.roi, 1e-9);
    }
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
