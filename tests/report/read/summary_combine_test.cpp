// The combined summary of a sweep's shards, as scripts/sweep-parallel prints it: counters
// summed, the ROI rounded once more, the hosts joined, and the indented text byte for byte.
#include "report/read/summary_combine.hpp"

#include <gtest/gtest.h>

#include "format/record_json.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

// Wins and losses add up to trades for each number (40 + 60 + shard = 100 + shard), and the
// counters that differ per shard show whether all were summed: shards 0, 1 and 2 give 1 + 2 + 3 =
// 6 failed. Shards stays 3 even when a test passes only two summaries.
Summary shard(std::string runAt, std::string host, std::int64_t shard, double roi) {
  Summary s;
  s.RunAt = std::move(runAt);
  s.Host = std::move(host);
  s.Shard = shard;
  s.Shards = 3;
  s.Symbols = 2;
  s.Combos = 330;
  s.Failed = 1 + shard;
  s.Trades = 100 + shard;
  s.Wins = 40;
  s.Losses = 60 + shard;
  s.RealizedROI = roi;
  s.Output = "sweep.shard-" + std::to_string(shard) + "-of-3.jsonl";
  return s;
}

TEST(CombineSummaries, AddsTheShardsUp) {
  // The second shard started first, so run_at must come from it, while the hosts keep the order of
  // the summaries and name b&c once.
  const std::vector<Summary> shards = {shard("2026-12-15T04:00:02Z", "b&c", 0, 10.1),
                                       shard("2026-12-15T04:00:01Z", "a", 1, 0.2),
                                       shard("2026-12-15T04:00:03Z", "b&c", 2, -0.01)};
  auto all = combineSummaries(shards, std::string("sweep.jsonl"));
  ASSERT_TRUE(all) << all.error();
  // 10.1 + 0.2 - 0.01 in doubles is 10.290000000000001; rounded once more it is 10.29.
  EXPECT_EQ(*encodeSummaryIndented(*all),
            "{\n"
            "  \"run_at\": \"2026-12-15T04:00:01Z\",\n"
            "  \"host\": \"b\\u0026c,a\",\n"
            "  \"shard\": -1,\n"
            "  \"shards\": 3,\n"
            "  \"symbols\": 6,\n"
            "  \"combos\": 990,\n"
            "  \"failed\": 6,\n"
            "  \"trades\": 303,\n"
            "  \"wins\": 120,\n"
            "  \"losses\": 183,\n"
            "  \"realized_roi_pct\": 10.29,\n"
            "  \"output\": \"sweep.jsonl\"\n"
            "}");
  // Without an output name the first summary's own is kept, not that of shard 1, which started
  // earliest.
  EXPECT_EQ(combineSummaries(shards, std::nullopt)->Output, "sweep.shard-0-of-3.jsonl");
}

TEST(CombineSummaries, StartsAtTheEarliestInstantWhateverTheZone) {
  // 10:00 at +08:00 is 02:00 UTC: that shard started first, though its text sorts last.
  const std::vector<Summary> shards = {shard("2026-01-02T02:01:00Z", "a", 0, 1),
                                       shard("2026-01-02T10:00:00+08:00", "b", 1, 2),
                                       shard("2026-01-01T21:30:30-04:30", "c", 2, 3)};
  // 21:30:30 at -04:30 is 02:00:30 UTC, half a minute after b. Its text sorts first, so comparing
  // the stamps as text would pick c.
  auto all = combineSummaries(shards, std::nullopt);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->RunAt, "2026-01-02T10:00:00+08:00");
  // A stamp that names no instant never wins over one that does.
  const std::vector<Summary> odd = {shard("yesterday", "a", 0, 1),
                                    shard("2026-01-02T02:01:00Z", "b", 1, 2)};
  // The stamp without an instant comes first in the list, so merely keeping the first one would
  // fail here.
  EXPECT_EQ(combineSummaries(odd, std::nullopt)->RunAt, "2026-01-02T02:01:00Z");
}

TEST(CombineSummaries, RefusesNothingAndMixedSplits) {
  EXPECT_EQ(combineSummaries({}, std::nullopt).error().message, "no summary given");
  std::vector<Summary> mixed = {shard("t", "a", 0, 1), shard("t", "a", 1, 1)};
  // Only the second summary claims a split into four, so the message has to name both counts.
  mixed[1].Shards = 4;
  EXPECT_EQ(combineSummaries(mixed, std::nullopt).error().message,
            "summaries of different splits: shards 3 and 4");
}

TEST(CombineSummaries, ReadsPrintedSummariesAndNamesABadFile) {
  testing::ScratchDir dir;
  const std::string a =
      dir.write("a.json", *encodeSummaryIndented(shard("t1", "a", 0, 1.5)) + "\n");
  // Unlike a.json this file has no final newline; both forms must be read.
  const std::string b = dir.write("b.json", *encodeSummaryIndented(shard("t0", "b", 1, 2.25)));
  auto all = combineSummaryFiles(std::vector<std::string>{a, b}, std::nullopt);
  ASSERT_TRUE(all) << all.error();
  // Neither t1 nor t0 names an instant; t0 is expected although its file is given second.
  EXPECT_EQ(all->RunAt, "t0");
  EXPECT_EQ(all->Host, "a,b");
  EXPECT_EQ(all->RealizedROI, 3.75);

  // run_at is present, so the first field found missing is host. The good file before it does not
  // save the call: one bad file refuses the whole combination.
  const std::string bad = dir.write("bad.json", "{\"run_at\":\"t\"}\n");
  auto refused = combineSummaryFiles(std::vector<std::string>{a, bad}, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, bad + " is not a summary: missing \"host\"");
}

}  // namespace
}  // namespace fennick::report
