// The replaying transport: recorded answers in recorded order per address, texts naming what
// the snapshot lacks, and a damaged body kept as the replay's fault.
#include "snapshot/replay_exchange.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>

#include "scripted_exchange.hpp"
#include "snapshot/recorder.hpp"
#include "support/scratch_dir.hpp"

namespace fennick::snapshot {
namespace {

using testing::candleUrl;
using testing::kBase;
using testing::kListUrl;

TEST(ReplayExchange, HandsOutTheRecordedAnswersInOrder) {
  fennick::testing::ScratchDir tmp;
  testing::ScriptedExchange live;
  const std::string a = candleUrl("A-USDT-SWAP", "1m");
  const std::string aFailure = "GET \"" + a + "\": transfer closed";
  live.answers[a] = {fail(aFailure), HttpResponse{503, "busy"}, HttpResponse{200, "candles"}};
  auto rec = Recorder::create(tmp / "snap", live, kBase);
  ASSERT_TRUE(rec);
  for (int i = 0; i < 3; ++i) (void)(*rec)->get(a, {});
  ASSERT_TRUE((*rec)->finish(RunInfo{}));

  auto snap = Snapshot::open(tmp / "snap");
  ASSERT_TRUE(snap) << snap.error();
  ReplayExchange replay(*snap);
  EXPECT_TRUE(replay.checkPresent(a));
  EXPECT_TRUE(replay.checkPresent(kListUrl));  // nothing recorded, nothing missing
  EXPECT_EQ(replay.get(a, {}).error().message, aFailure);
  auto busy = replay.get(a, {});
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->body, "busy");
  GetOptions small;
  small.maxBodyBytes = 6;
  EXPECT_EQ(replay.get(a, small).error().message,
            "GET \"" + a + "\": response body larger than 6 bytes");
  EXPECT_EQ(replay.get(a, {}).error().message,
            "GET \"" + a +
                "\": the snapshot holds no further answer for instrument A-USDT-SWAP "
                "at bar 1m");
  const std::string b = candleUrl("B-USDT-SWAP", "2H");
  EXPECT_EQ(replay.get(b, {}).error().message,
            "GET \"" + b + "\": the snapshot holds no answer for instrument B-USDT-SWAP at bar 2H");
  EXPECT_EQ(replay.get(kListUrl, {}).error().message,
            "GET \"" + kListUrl + "\": the snapshot holds no answer for the instrument list");
  EXPECT_FALSE(replay.fatal());
}

TEST(ReplayExchange, ADamagedBodyBecomesTheReplaysFault) {
  fennick::testing::ScratchDir tmp;
  testing::ScriptedExchange live;
  live.answers[kListUrl] = {HttpResponse{200, "list"}};
  auto rec = Recorder::create(tmp / "snap", live, kBase);
  ASSERT_TRUE(rec);
  (void)(*rec)->get(kListUrl, {});
  ASSERT_TRUE((*rec)->finish(RunInfo{}));
  std::ofstream(tmp.path() / "snap" / "instruments.gz", std::ios::trunc) << "damaged";

  auto snap = Snapshot::open(tmp / "snap");
  ASSERT_TRUE(snap);
  ReplayExchange replay(*snap);
  auto got = replay.get(kListUrl, {});
  ASSERT_FALSE(got);
  ASSERT_TRUE(replay.fatal());
  EXPECT_EQ(replay.fatal()->message,
            "snapshot " + (tmp / "snap") +
                ": instruments.gz: damaged gzip member: incorrect header check");
  EXPECT_EQ(got.error().message, "GET \"" + kListUrl + "\": " + replay.fatal()->message);
  // Every later request fails the same way.
  EXPECT_EQ(replay.get(kListUrl, {}).error(), got.error());
}

// A replay keeps a count only for the addresses its snapshot answers: asking it for many others
// (a large instrument list of ids the snapshot never recorded) takes no memory per address.
TEST(ReplayExchange, AddressesTheSnapshotLacksCostNoMemory) {
  fennick::testing::ScratchDir tmp;
  testing::ScriptedExchange live;
  auto rec = Recorder::create(tmp / "snap", live, kBase);
  ASSERT_TRUE(rec);
  ASSERT_TRUE((*rec)->finish(RunInfo{}));
  auto snap = Snapshot::open(tmp / "snap");
  ASSERT_TRUE(snap) << snap.error();
  ReplayExchange replay(*snap);
  const std::string longId(400, 'X');
  (void)replay.get(candleUrl(longId + "0", "1m"), {});  // the first error text's own allocations
  const std::size_t before = ::mallinfo2().uordblks;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_FALSE(replay.get(candleUrl(longId + std::to_string(i), "1m"), {}));
  }
  const std::size_t after = ::mallinfo2().uordblks;
  // 20,000 kept addresses of about 500 bytes would hold some 10 MB.
  EXPECT_LT(after > before ? after - before : 0, std::size_t{1} << 20);
}

}  // namespace
}  // namespace fennick::snapshot
