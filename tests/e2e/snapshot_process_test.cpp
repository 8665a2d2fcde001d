// Snapshots from the outside: the shipped binary's -version, a replay that never loads the
// network library, and a recording whose process is killed midway, which leaves a snapshot
// that every later run refuses as incomplete.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "format/grid.hpp"
#include "format/strategies.hpp"
#include "support/candle_body.hpp"
#include "support/child_process.hpp"
#include "support/fake_exchange.hpp"
#include "support/scratch_dir.hpp"
#include "support/sweep_dataset.hpp"

extern char** environ;

namespace fennick {
namespace {

namespace fs = std::filesystem;
using testing::Reply;
using testing::runChild;

TEST(SnapshotProcess, VersionPrintsTheVersionAndExitsZero) {
  const auto r = runChild(FENNICK_SHIPPED, {"-version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "fennick 1.1.0\n");
  EXPECT_EQ(r.err, "");
}

TEST(SnapshotProcess, TheShippedSnapshotReplaysWithTheShippedBinary) {
  testing::ScratchDir tmp;
  const std::string shipped = std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022";
  const auto r = runChild(FENNICK_SHIPPED, {"-snapshot-in", shipped, "-out", tmp / "rows.jsonl",
                                            "-trades-out", tmp / "trades.jsonl"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The golden files of the replay (scripts/regen-golden rewrites them with the grid) say what
  // the run prints: its counts, and its notices (none while the grid is the recording's).
  const std::string golden = std::string(FENNICK_SOURCE_DIR) + "/tests/data/golden/snapshot-2022/";
  EXPECT_EQ(r.err, testing::slurp(golden + "stderr.txt"));
  const auto want = nlohmann::json::parse(testing::slurp(golden + "summary.json"));
  const auto got = nlohmann::json::parse(r.out);
  for (const char* key : {"symbols", "combos", "failed", "trades", "wins", "losses"}) {
    EXPECT_EQ(got[key], want[key]) << key;
  }
  // The snapshot holds four symbols at seven bar sizes; a bar size added to the grid later
  // gives error rows, a strategy added gives its combinations.
  EXPECT_EQ(want["combos"], 4 * 7 * kStrategyCount * kThresholdCount);
  // The golden trade lines are the summary's trades, and the three first strategies' trades are
  // the 387 they have been since the snapshot was recorded, whatever strategies follow them.
  std::int64_t lines = 0;
  std::int64_t firstThree = 0;
  std::ifstream trades(golden + "trades.jsonl");
  for (std::string line; std::getline(trades, line); ++lines) {
    const auto strategy =
        strategyNamed(nlohmann::json::parse(line).at("strategy").get<std::string>());
    if (strategy && strategyIndex(*strategy) < 3) ++firstThree;
  }
  EXPECT_EQ(want["trades"], lines);
  EXPECT_EQ(firstThree, 387);
}

// libcurl is loaded by the first live request, so a replay, which makes none, never maps it or
// the libraries it brings. The loader's own trace says which files it opened.
TEST(SnapshotProcess, AReplayNeverLoadsTheNetworkLibrary) {
  testing::ScratchDir tmp;
  const std::string shipped = std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022";
  const auto r = runChild(FENNICK_SHIPPED, {"-snapshot-in", shipped, "-out", tmp / "rows.jsonl"},
                          {{"LD_DEBUG", "files"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(r.err.find("libc.so"), std::string::npos) << "the loader wrote no trace:\n" << r.err;
  EXPECT_EQ(r.err.find("libcurl"), std::string::npos) << r.err;
}

std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Python replay that the replay benchmark measures fennick against is an independent check
// of fennick's arithmetic: it writes the golden rows and trade lines of the shipped snapshot.
TEST(SnapshotProcess, ThePythonReferenceWritesTheGoldenLines) {
  if (runChild("/bin/sh", {"-c", "command -v python3"}).exitCode != 0) {
    GTEST_SKIP() << "python3 is not installed (scripts/bootstrap test installs it)";
  }
  testing::ScratchDir tmp;
  const std::string source = FENNICK_SOURCE_DIR;
  const auto r = runChild("/bin/sh", {"-c",
                                      "exec python3 \"$0\"/scripts/replay-reference "
                                      "--snapshot \"$0\"/data/snapshot-2022 --out \"$1\" "
                                      "--trades-out \"$2\"",
                                      source, tmp / "rows.jsonl", tmp / "trades.jsonl"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path golden = source + "/tests/data/golden/snapshot-2022";
  EXPECT_TRUE(fileText(tmp / "rows.jsonl") == fileText(golden / "rows.jsonl"));
  EXPECT_TRUE(fileText(tmp / "trades.jsonl") == fileText(golden / "trades.jsonl"));
}

std::size_t filesIn(const fs::path& dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++n;
  }
  return n;
}

TEST(SnapshotProcess, ARecordingKilledMidwayIsRefusedAsIncomplete) {
  testing::ScratchDir tmp;
  testing::FakeExchange ex;
  const auto list = testing::instrumentList(20, 5);
  ex.onInstruments(std::vector<Reply>{Reply(200, testing::instrumentEnvelope(list))});
  ex.onCandles([](const std::string& inst, const std::string& bar) {
    return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
  });

  // The real 80 ms pauses keep the recording going for over ten seconds.
  const std::string snap = tmp / "snap";
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  envText.push_back("FENNICK_TEST_REST_BASE=" + ex.base());
  envText.push_back("FENNICK_TEST_PAUSE_SCALE=1");
  std::vector<char*> envp;
  for (std::string& kv : envText) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{FENNICK_UNDER_TEST, "-snapshot-out", snap, "-out", tmp / "rows"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);

  // Kill it once a few candle bodies are on disk (or after 20 s at the latest).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (filesIn(fs::path(snap) / "candles") < 5 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_GE(filesIn(fs::path(snap) / "candles"), 5u);
  EXPECT_FALSE(fs::exists(fs::path(snap) / "manifest.json"));

  const auto replay = runChild(FENNICK_SHIPPED, {"-snapshot-in", snap, "-out", tmp / "again"});
  EXPECT_EQ(replay.exitCode, 2);
  EXPECT_EQ(replay.out, "");
  EXPECT_EQ(replay.err, "fennick: snapshot " + snap +
                            " is incomplete: it has no manifest.json (the recording did not "
                            "finish)\n");
  EXPECT_FALSE(fs::exists(tmp.path() / "again"));
  // Nor can a new recording go into it.
  const auto rerecord = runChild(FENNICK_UNDER_TEST, {"-snapshot-out", snap},
                                 {{"FENNICK_TEST_REST_BASE", ex.base()}});
  EXPECT_EQ(rerecord.exitCode, 2);
  EXPECT_NE(rerecord.err.find("is not empty"), std::string::npos) << rerecord.err;
}

}  // namespace
}  // namespace fennick
