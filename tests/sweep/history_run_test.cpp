// Whole runs in history mode, in-process against a fake exchange serving long series: the
// summary's "history_days", the candle store topped up incrementally (request counts, and rows
// equal to those of a run without it), -offline from the store alone, a corrupt or foreign store
// refused and left as it was, and a recorded history run replayed byte for byte.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "format/grid.hpp"
#include "market/history.hpp"
#include "support/fake_exchange.hpp"
#include "support/history_market.hpp"
#include "support/no_network.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_env.hpp"
#include "sweep/app.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;
using testing::FakeExchange;
using testing::HistoryMarket;
using testing::NoNetwork;

constexpr std::int64_t kNewest = 1'644'163'200'000;  // on a whole 2 h

// The first line where two outputs differ, for a failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
  return a.substr(from, a.find('\n', i) - from) + "\n  vs\n" +
         b.substr(from, b.find('\n', i) - from);
}

struct RunOutput {
  int status = -1;
  std::string rows;
  std::string summary;
  std::string err;
  int candleRequests = 0;
  int historyRequests = 0;
};

class HistoryRunTest : public ::testing::Test {
 protected:
  // Two symbols, every bar size, `count` bars each ending at kNewest (plus `grow` bars after).
  void serve(int count, int grow = 0) {
    int seed = 1;
    for (const char* inst : {"BTC-USDT-SWAP", "ETH-USDT-SWAP"}) {
      for (const IntervalBar& iv : kIntervals) {
        market_.set(inst, std::string(iv.bar),
                    testing::generatedSeries(seed++, iv.ms, count + grow, kNewest + grow * iv.ms));
      }
    }
    market_.install(ex_);
  }

  RunOutput run(std::vector<std::string> args, Transport* exchange = nullptr) {
    const std::string rows = tmp_.path() / "rows.jsonl";
    fs::remove(rows);
    args.insert(args.begin(), {"-out", rows});
    const int candlesBefore = ex_.candleRequests();
    const int historyBefore = ex_.requestCount(testing::kHistoryPathOnly);
    RunOutput r;
    {
      testing::TestEnv env(exchange);
      r.status = runFennick(args, env, ex_.base());
      r.summary = env.out();
      r.err = env.err();
    }
    r.rows = testing::slurp(rows);
    r.candleRequests = ex_.candleRequests() - candlesBefore;
    r.historyRequests = ex_.requestCount(testing::kHistoryPathOnly) - historyBefore;
    return r;
  }

  std::string store() const { return tmp_.path() / "candles.db"; }

  testing::ScratchDir tmp_;
  FakeExchange ex_;
  HistoryMarket market_;
};

TEST_F(HistoryRunTest, TheSummaryNamesTheDaysOnlyInHistoryMode) {
  serve(1000);
  const RunOutput latest = run({});
  ASSERT_EQ(latest.status, 0) << latest.err;
  EXPECT_EQ(latest.summary.find("history_days"), std::string::npos);
  const RunOutput history = run({"-history", "3"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.summary.find("\"output\": \"" + (tmp_.path() / "rows.jsonl").string() +
                                 "\",\n  \"history_days\": 3\n}"),
            std::string::npos)
      << history.summary;
  // 1m: 3 days are 4,320 candles, more than the 1,000 there are; 2h: 36, too few.
  EXPECT_NE(
      history.rows.find(
          R"("interval":"1m","strategy":"strategy1_baseline","threshold":0.05,"candles":1000,)"),
      std::string::npos);
  EXPECT_NE(history.rows.find(R"("error":"candles too few: 36")"), std::string::npos);
}

TEST_F(HistoryRunTest, AStoreIsToppedUpWithWhatItLacksAndGivesTheSameRows) {
  serve(3000);
  const RunOutput plain = run({"-history", "5"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const RunOutput first = run({"-history", "5", "-store", store()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(first.rows == plain.rows) << firstDifference(first.rows, plain.rows);
  EXPECT_EQ(first.historyRequests, plain.historyRequests);

  // A full store: one request per series.
  const RunOutput again = run({"-history", "5", "-store", store()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(again.rows == plain.rows) << firstDifference(again.rows, plain.rows);
  EXPECT_EQ(again.candleRequests, 2 * kIntervalCount);
  EXPECT_EQ(again.historyRequests, 0);

  // 350 new bars: the newest 300, and one page back to the store's newest candle where the
  // window is longer than 350 bars (1m, 3m, 5m and 15m).
  serve(3000, 350);
  const RunOutput grown = run({"-history", "5"});
  const RunOutput topUp = run({"-history", "5", "-store", store()});
  ASSERT_EQ(topUp.status, 0) << topUp.err;
  EXPECT_TRUE(topUp.rows == grown.rows) << firstDifference(topUp.rows, grown.rows);
  EXPECT_EQ(topUp.candleRequests, 2 * kIntervalCount);
  EXPECT_EQ(topUp.historyRequests, 8);

  // A longer window pages back from the store's oldest candle only, until the exchange has
  // nothing older; after that, nothing more is asked for.
  const RunOutput longer = run({"-history", "30"});
  const RunOutput deeper = run({"-history", "30", "-store", store()});
  ASSERT_EQ(deeper.status, 0) << deeper.err;
  EXPECT_TRUE(deeper.rows == longer.rows) << firstDifference(deeper.rows, longer.rows);
  EXPECT_LT(deeper.historyRequests, longer.historyRequests);
  const RunOutput full = run({"-history", "30", "-store", store()});
  EXPECT_TRUE(full.rows == longer.rows) << firstDifference(full.rows, longer.rows);
  EXPECT_EQ(full.historyRequests, 0);
}

// What the README counts for a first 30-day download and a daily top-up after it, per symbol:
// the latest candles of each of the 7 bar sizes, then history pages until the window is covered
// (1m: 43,200 candles, of which the latest request brings 300), and a day later only back to the
// store's newest candle.
TEST_F(HistoryRunTest, AMonthAndADayAfterItAskForThePagesTheReadmeCounts) {
  struct Case {
    int pageSize;
    int monthPages;  // per symbol
    int dayPages;
  };
  // 100 rows: 1m 430, 3m 142, 5m 84, 15m 26, 30m 12, 1H 5, 2H 1; a day: 1m 12, 3m 2.
  // 300 rows: 1m 144, 3m 48, 5m 28, 15m 9, 30m 4, 1H 2, 2H 1; a day: 1m 4, 3m 1.
  const std::vector<Case> cases = {{100, 700, 14}, {300, 236, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageSize);
    fs::remove(store());
    market_.historyPageSize = c.pageSize;
    // 31 days of every bar size, the newest at kNewest; then the same a day later.
    const auto serveDays = [&](std::int64_t newest) {
      int seed = 1;
      for (const char* inst : {"BTC-USDT-SWAP", "ETH-USDT-SWAP"}) {
        for (const IntervalBar& iv : kIntervals) {
          const auto bars = static_cast<int>(31 * market::kDayMs / iv.ms);
          market_.set(inst, std::string(iv.bar),
                      testing::generatedSeries(seed++, iv.ms, bars, newest));
        }
      }
      market_.install(ex_);
    };
    serveDays(kNewest);
    const RunOutput month = run({"-history", "30", "-store", store()});
    ASSERT_EQ(month.status, 0) << month.err;
    EXPECT_EQ(month.candleRequests, 2 * kIntervalCount);
    EXPECT_EQ(month.historyRequests, 2 * c.monthPages);
    EXPECT_NE(
        month.rows.find(
            R"("interval":"1m","strategy":"strategy1_baseline","threshold":0.05,"candles":43200,)"),
        std::string::npos);

    serveDays(kNewest + market::kDayMs);
    const RunOutput day = run({"-history", "30", "-store", store()});
    ASSERT_EQ(day.status, 0) << day.err;
    EXPECT_EQ(day.candleRequests, 2 * kIntervalCount);
    EXPECT_EQ(day.historyRequests, 2 * c.dayPages);
  }
}

TEST_F(HistoryRunTest, OfflineSweepsTheStoreAloneAndNamesWhatItLacks) {
  serve(3000);
  const RunOutput online = run({"-history", "4", "-store", store(), "-max-symbols", "1"});
  ASSERT_EQ(online.status, 0) << online.err;
  NoNetwork none;
  const RunOutput offline = run({"-history", "4", "-store", store(), "-offline"}, &none);
  ASSERT_EQ(offline.status, 0) << offline.err;
  EXPECT_EQ(none.calls, 0);
  EXPECT_TRUE(offline.rows == online.rows) << firstDifference(
      offline.rows, online.rows);  // the store holds one symbol: it is the universe

  // A shorter window from the same store; a series the store lacks is an error row.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM series WHERE bar='3m'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const RunOutput shorter = run({"-history", "2", "-store", store(), "-offline"}, &none);
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  EXPECT_NE(
      shorter.rows.find(R"("error":"the store holds no candles for BTC-USDT-SWAP at bar 3m")"),
      std::string::npos)
      << shorter.rows;
  EXPECT_NE(
      shorter.rows.find(
          R"("interval":"5m","strategy":"strategy1_baseline","threshold":0.05,"candles":576,)"),
      std::string::npos);

  // No store file at all.
  const RunOutput missing =
      run({"-history", "2", "-store", tmp_.path() / "none.db", "-offline"}, &none);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.db: No such file or directory"), std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(tmp_.path() / "none.db"));
}

TEST_F(HistoryRunTest, ACorruptOrForeignStoreIsRefusedAndLeftAsItWas) {
  serve(500);
  ASSERT_EQ(run({"-history", "1", "-store", store()}).status, 0);
  const std::string good = testing::slurp(store());
  std::string damaged = good;
  for (std::size_t i = 4096; i < damaged.size(); ++i) damaged[i] = '\x5a';

  sqlite3* db = nullptr;
  const std::string other = tmp_.path() / "other.db";
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(x); PRAGMA journal_mode=DELETE;", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string foreignDb = testing::slurp(other);

  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"text", "candles, but not a database\n", "(not an SQLite database)"},
      {"another database", foreignDb, "(application id 0, version 0)"},
      {"damaged", damaged, "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp_.path() / "bad.db";
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    {
      std::ofstream out(path, std::ios::binary);
      out << c.bytes;
    }
    const RunOutput r = run({"-history", "1", "-store", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("fennick: store " + path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.summary, "");
    EXPECT_TRUE(testing::slurp(path) == c.bytes);
  }
}

TEST_F(HistoryRunTest, ARecordedHistoryRunReplaysByteForByte) {
  serve(2000);
  const std::string snap = tmp_.path() / "snap";
  const RunOutput live = run({"-history", "3", "-snapshot-out", snap});
  ASSERT_EQ(live.status, 0) << live.err;
  EXPECT_GT(live.historyRequests, 0);
  NoNetwork none;
  const RunOutput again = run({"-history", "3", "-snapshot-in", snap}, &none);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(none.calls, 0);
  EXPECT_TRUE(again.rows == live.rows) << firstDifference(again.rows, live.rows);
  EXPECT_EQ(again.summary, live.summary);
  const RunOutput refused = run({"-history", "3", "-snapshot-in", snap, "-store", store()}, &none);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "fennick: -snapshot-in cannot be used with -store: a replay must not depend on a "
            "store\n");
  EXPECT_FALSE(fs::exists(store()));
}

}  // namespace
}  // namespace fennick
