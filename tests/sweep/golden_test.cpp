// Golden files: a real candle answer of the exchange next to the rows and trade lines a sweep
// must write for it, byte for byte, and the shipped snapshot next to its recorded run's output. The
// answer is BTC-USDT-SWAP at 1H (tests/data/golden/README.md says where it comes from); the other
// six bar sizes fail with the exchange's "no such instrument" answer, so the main file also holds
// six error rows.
//
// After a deliberate change of the output, rewrite the expected files with scripts/regen-golden
// (FENNICK_UPDATE_GOLDEN=1 build/release/tests/sweep_tests --gtest_filter='Golden.*') and review
// the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fake_exchange.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_env.hpp"
#include "sweep/app.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

const fs::path kGolden = fs::path(FENNICK_TEST_DATA) / "golden";

using testing::slurp;

// Compares `got` with the golden file `name`, or writes it when asked to.
void expectGolden(const std::string& name, const std::string& got) {
  const fs::path path = kGolden / name;
  if (std::getenv("FENNICK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path;
  const std::string want = slurp(path);
  EXPECT_TRUE(got == want) << name << " differs from the golden file; " << got.size()
                           << " bytes written, " << want.size() << " expected";
}

TEST(Golden, RealCandleAnswerGivesItsRowsAndTradeLines) {
  testing::FakeExchange ex;
  ex.onInstruments(std::vector<Reply>{
      Reply(200, R"({"code":"0","msg":"","data":[{"instId":"BTC-USDT-SWAP","state":"live",)"
                 R"("settleCcy":"USDT","ctType":"linear"}]})")});
  const std::string body = slurp(kGolden / "candles-BTC-USDT-SWAP-1H.json");
  ASSERT_FALSE(body.empty());
  ex.onCandles([&body](const std::string& inst, const std::string& bar) {
    if (inst == "BTC-USDT-SWAP" && bar == "1H") return Reply(200, body);
    return Reply(200, R"({"code":"51001","data":[],"msg":"Instrument ID doesn't exist."})");
  });

  const testing::ScratchDir tmp;
  const fs::path& dir = tmp.path();
  const std::string rows = (dir / "rows.jsonl").string();
  const std::string trades = (dir / "trades.jsonl").string();
  testing::TestEnv env;
  const std::vector<std::string> args{"-out", rows, "-trades-out", trades};
  ASSERT_EQ(runFennick(args, env, ex.base()), 0) << env.err();

  expectGolden("rows-BTC-USDT-SWAP.jsonl", slurp(rows));
  expectGolden("trades-BTC-USDT-SWAP.jsonl", slurp(trades));
  // The summary names the output path, which differs from run to run.
  std::string summary = env.out();
  summary.replace(summary.find(rows), rows.size(), "rows.jsonl");
  expectGolden("summary-BTC-USDT-SWAP.json", summary);
}

// The snapshot shipped in data/snapshot-2022 (its README.md says what it holds), replayed: the
// rows, trade lines and summary its recording run wrote, with the run stamp and host of this test's
// environment. The expected files come from that recording run, made before the sweep shared
// one computation of the indicator series among a series' 24 simulations.
TEST(Golden, ShippedSnapshotReplaysToItsRecordedRun) {
  const fs::path shipped = fs::path(FENNICK_TEST_DATA) / ".." / ".." / "data" / "snapshot-2022";
  const testing::ScratchDir tmp;
  const fs::path& dir = tmp.path();
  const std::string rows = (dir / "sweep.jsonl").string();
  const std::string trades = (dir / "trades.jsonl").string();
  testing::TestEnv env;
  const std::vector<std::string> args{"-snapshot-in", shipped.string(), "-out",
                                      rows,           "-trades-out",    trades};
  ASSERT_EQ(runFennick(args, env, "http://127.0.0.1:1"), 0) << env.err();
  EXPECT_TRUE(env.pauses().empty());

  expectGolden("snapshot-2022/rows.jsonl", slurp(rows));
  expectGolden("snapshot-2022/trades.jsonl", slurp(trades));
  std::string summary = env.out();
  summary.replace(summary.find(rows), rows.size(), "sweep.jsonl");
  expectGolden("snapshot-2022/summary.json", summary);
  // Nothing to say while the grid's bar sizes are the recording's.
  expectGolden("snapshot-2022/stderr.txt", env.err());
}

}  // namespace
}  // namespace fennick
