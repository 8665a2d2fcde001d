// History mode as separate processes: a sweep killed (SIGKILL) while it fills a candle store
// leaves a store that opens, passes SQLite's integrity check and holds every series it committed
// whole; and two shards sharing one store and one host-wide rate limit keep the exchange's
// limits (the fake exchange's request log shows it) and fill the store for an -offline sweep.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "format/grid.hpp"
#include "store/candle_store.hpp"
#include "support/child_process.hpp"
#include "support/fake_exchange.hpp"
#include "support/history_market.hpp"
#include "support/scratch_dir.hpp"

extern char** environ;

namespace fennick {
namespace {

namespace fs = std::filesystem;
using testing::FakeExchange;
using testing::HistoryMarket;

constexpr std::int64_t kNewest = 1'644'163'200'000;

void serve(HistoryMarket& market, FakeExchange& ex, const std::vector<std::string>& symbols,
           int count) {
  std::uint64_t seed = 21;
  for (const std::string& inst : symbols) {
    for (const IntervalBar& iv : kIntervals) {
      market.set(inst, std::string(iv.bar),
                 testing::generatedSeries(seed++, iv.ms, count, kNewest));
    }
  }
  market.install(ex);
}

// Rows with their run stamp taken out: each process stamps its own.
std::multiset<std::string> linesOf(const std::string& text) {
  static const std::regex stamp(R"re(^\{"run_at":"[^"]*")re");
  std::multiset<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.insert(std::regex_replace(text.substr(at, end - at), stamp, "{"));
    at = end + 1;
  }
  return lines;
}

std::int64_t queryInt(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  std::int64_t v = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    v = sqlite3_column_int64(st, 0);
  }
  sqlite3_finalize(st);
  return v;
}

// Series committed so far, read as another process would while the sweep writes.
std::int64_t committedSeries(const std::string& store) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    n = queryInt(db, "SELECT count(*) FROM series");
  }
  sqlite3_close(db);
  return n;
}

TEST(HistoryProcess, AKillDuringWritesLeavesAStoreCompleteUpToItsLastSeries) {
  testing::ScratchDir dir;
  FakeExchange ex;
  HistoryMarket market;
  const std::vector<std::string> symbols = {"AAA-USDT-SWAP", "BBB-USDT-SWAP", "CCC-USDT-SWAP"};
  serve(market, ex, symbols, 4000);
  const std::string base = ex.base();
  const std::string envBase = "FENNICK_TEST_REST_BASE=" + base;
  const std::string envScale = "FENNICK_TEST_PAUSE_SCALE=1";  // 80 ms after each series
  std::string store;

  // Killed after the first series, after a few and after half of the 21, each on a new store.
  for (const int killAfter : {1, 5, 11}) {
    SCOPED_TRACE(killAfter);
    store = dir.path() / ("candles" + std::to_string(killAfter) + ".db");
    std::vector<std::string> args = {
        FENNICK_UNDER_TEST, "-history", "3", "-store", store, "-out", dir.path() / "killed.jsonl"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = {envBase, envScale};
    for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, FENNICK_UNDER_TEST, nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      if (committedSeries(store) >= killAfter) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!exited) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(exited) << "the sweep ended before it could be killed";

    // The store opens as ours, SQLite finds nothing wrong, and every committed series is whole.
    auto opened = store::CandleStore::open(store, true);
    ASSERT_TRUE(opened) << opened.error();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    EXPECT_GE(queryInt(db, "SELECT count(*) FROM series"), killAfter);
    EXPECT_EQ(queryInt(db,
                       "SELECT count(*) FROM series s WHERE s.candles != (SELECT count(*) FROM "
                       "candles c WHERE c.inst_id=s.inst_id AND c.bar=s.bar AND c.open_time "
                       "BETWEEN s.oldest AND s.newest)"),
              0);
    sqlite3_close(db);
  }

  // Run to its end on the store the kills left: the rows of a run without a store.
  const std::map<std::string, std::string> env = {{"FENNICK_TEST_REST_BASE", base},
                                                  {"FENNICK_TEST_PAUSE_SCALE", "0"}};
  const std::string done = dir.path() / "done.jsonl";
  const std::string plain = dir.path() / "plain.jsonl";
  const auto finished =
      testing::runChild(FENNICK_UNDER_TEST, {"-history", "3", "-store", store, "-out", done}, env);
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  const auto without = testing::runChild(FENNICK_UNDER_TEST, {"-history", "3", "-out", plain}, env);
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_TRUE(linesOf(testing::slurp(done)) == linesOf(testing::slurp(plain)));
}

TEST(HistoryProcess, TwoShardsShareOneStoreAndKeepTheLimitsTogether) {
  testing::ScratchDir dir;
  FakeExchange ex;
  HistoryMarket market;
  serve(market, ex, {"AAA-USDT-SWAP", "BBB-USDT-SWAP"}, 1500);
  // The exchange's own limits: a request over them would be answered 429.
  ex.limitPerIp(testing::kCandlesPathOnly, 40, std::chrono::milliseconds(2000));
  ex.limitPerIp(testing::kHistoryPathOnly, 20, std::chrono::milliseconds(2000));
  const std::string store = dir.path() / "candles.db";
  const std::map<std::string, std::string> env = {
      {"FENNICK_TEST_REST_BASE", ex.base()},
      {"FENNICK_TEST_PAUSE_SCALE", "1"},
      {"FENNICK_TEST_RATE_LIMITS", dir.path() / "rate-limits"}};

  testing::ChildResult shard[2];
  std::thread runs[2];
  for (int i = 0; i < 2; ++i) {
    runs[i] = std::thread([&, i] {
      shard[i] = testing::runChild(
          FENNICK_UNDER_TEST,
          {"-history", "1", "-store", store, "-shard", std::to_string(i), "-shards", "2", "-out",
           dir.path() / ("shard" + std::to_string(i) + ".jsonl")},
          env);
    });
  }
  for (auto& t : runs) t.join();
  for (const auto& r : shard) ASSERT_EQ(r.exitCode, 0) << r.err;

  // No request was refused, and no 2 s held more history requests than the exchange allows
  // (fennick allows itself 15; arrivals may bunch a little after the slots were taken).
  const auto seen = ex.requests();
  std::vector<std::chrono::steady_clock::time_point> history;
  for (const auto& s : seen) {
    EXPECT_FALSE(s.refused) << s.target;
    if (s.path == testing::kHistoryPathOnly) history.push_back(s.at);
  }
  ASSERT_GT(history.size(), 20u);  // enough to need the limit
  for (std::size_t i = 0; i < history.size(); ++i) {
    std::size_t inWindow = 0;
    for (std::size_t j = i; j < history.size() && history[j] - history[i] < std::chrono::seconds(2);
         ++j) {
      ++inWindow;
    }
    EXPECT_LE(inWindow, 20u) << "from request " << i;
  }

  // Both shards' series are in the store: an -offline sweep gives their rows.
  const std::string offline = dir.path() / "offline.jsonl";
  const auto r = testing::runChild(
      FENNICK_UNDER_TEST, {"-history", "1", "-store", store, "-offline", "-out", offline}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(linesOf(testing::slurp(offline)) ==
              linesOf(testing::slurp(dir.path() / "shard0.jsonl") +
                      testing::slurp(dir.path() / "shard1.jsonl")));
}

}  // namespace
}  // namespace fennick
