// scripts/sweep-parallel: three shards under GNU parallel against a fake exchange give the rows
// of one unsplit run, and a combined summary whose counters are the shards' sums.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/rounding.hpp"
#include "format/grid.hpp"
#include "support/candle_body.hpp"
#include "support/child_process.hpp"
#include "support/fake_exchange.hpp"
#include "support/missing_tool.hpp"
#include "support/scratch_dir.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick {
namespace {

using testing::Reply;

// The lines of a file with their run timestamp taken out: each process stamps its own.
std::multiset<std::string> linesOf(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::multiset<std::string> lines;
  const std::string stamp = R"({"run_at":")";
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.rfind(stamp, 0), 0u);
    lines.insert(line.substr(line.find('"', stamp.size())));
  }
  return lines;
}

TEST(SweepParallel, MergedShardsEqualOneUnsplitRunAndSummariesAdd) {
  if (testing::runChild("/bin/sh", {"-c", "command -v parallel"}).exitCode != 0) {
    FENNICK_SKIP_WITHOUT_TOOL("GNU parallel is not installed (scripts/bootstrap installs it)");
  }
  testing::FakeExchange ex;
  const auto list = testing::instrumentList(7, 99);
  ex.onInstruments(std::vector<Reply>{Reply(200, testing::instrumentEnvelope(list))});
  ex.onCandles([](const std::string& inst, const std::string& bar) {
    if (inst.starts_with("ETH") && bar == "5m") return Reply(503, "<html>busy</html>");
    return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
  });

  const testing::ScratchDir tmp;
  const std::filesystem::path& dir = tmp.path();
  const std::map<std::string, std::string> env = {{"FENNICK_TEST_REST_BASE", ex.base()},
                                                  {"FENNICK_TEST_PAUSE_SCALE", "0"},
                                                  {"FENNICK_BIN", FENNICK_UNDER_TEST},
                                                  {"FENNICK_REPORT_BIN", FENNICK_REPORT_EXE}};

  const auto whole = testing::runChild(FENNICK_UNDER_TEST,
                                       {"-out", (dir / "whole.jsonl").string(), "-trades-out",
                                        (dir / "whole-trades.jsonl").string()},
                                       env);
  ASSERT_EQ(whole.exitCode, 0) << whole.err;

  const std::string script = std::string(FENNICK_SOURCE_DIR) + "/scripts/sweep-parallel";
  const auto merged = testing::runChild(script,
                                        {"-j", "3", "-out", (dir / "merged.jsonl").string(),
                                         "--trades-out", (dir / "merged-trades.jsonl").string()},
                                        env);
  ASSERT_EQ(merged.exitCode, 0) << merged.err;

  const auto wholeRows = linesOf(dir / "whole.jsonl");
  // ETH's one failed bar size is one error row instead of its combinations.
  EXPECT_EQ(wholeRows.size(), 7u * kComboCount - (kStrategyCount * kThresholdCount - 1));
  EXPECT_TRUE(linesOf(dir / "merged.jsonl") == wholeRows);
  EXPECT_TRUE(linesOf(dir / "merged-trades.jsonl") == linesOf(dir / "whole-trades.jsonl"));
  // The parts are gone once merged.
  EXPECT_FALSE(std::filesystem::exists(dir / "merged.shard-0-of-3.jsonl"));
  EXPECT_FALSE(std::filesystem::exists(dir / "merged-trades.shard-2-of-3.jsonl"));

  const auto one = nlohmann::json::parse(whole.out);
  const auto all = nlohmann::json::parse(merged.out);
  for (const char* key : {"symbols", "combos", "failed", "trades", "wins", "losses"})
    EXPECT_EQ(all[key], one[key]) << key;
  EXPECT_EQ(all["failed"], 1);  // ETH-USDT-SWAP 5m, retried and failed
  EXPECT_EQ(all["shard"], -1);
  EXPECT_EQ(all["shards"], 3);
  EXPECT_EQ(all["output"], (dir / "merged.jsonl").string());
  // The merged ROI is the rounded sum of the shards' rounded totals: within a cent per shard of
  // the unsplit total.
  const double roi = all["realized_roi_pct"].get<double>();
  EXPECT_EQ(roi, round2(roi));
  EXPECT_NEAR(roi, one["realized_roi_pct"].get<double>(), 0.03);

  // fennick's flags pass through whatever their order: a snapshot to replay first, and outputs
  // given twice (the last wins, in the script as in fennick). Each shard writes its own part.
  const auto recorded = testing::runChild(
      FENNICK_UNDER_TEST,
      {"-snapshot-out", (dir / "snap").string(), "-out", (dir / "recorded.jsonl").string()}, env);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const auto replayed = testing::runChild(
      script,
      {"-j", "2", "-snapshot-in", (dir / "snap").string(), "-out", (dir / "early.jsonl").string(),
       "-max-symbols", "0", "-out", (dir / "replayed.jsonl").string(),
       "-trades-out=" + (dir / "replayed-trades.jsonl").string()},
      env);
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_TRUE(linesOf(dir / "replayed.jsonl") == linesOf(dir / "recorded.jsonl"));
  EXPECT_TRUE(linesOf(dir / "replayed-trades.jsonl") == linesOf(dir / "whole-trades.jsonl"));
  EXPECT_FALSE(std::filesystem::exists(dir / "early.jsonl"));
  EXPECT_EQ(nlohmann::json::parse(replayed.out)["combos"], one["combos"]);
}

}  // namespace
}  // namespace fennick
