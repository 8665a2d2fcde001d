// Reading a snapshot back: complete ones open, incomplete ones are refused, and a body is
// handed out only when its file is a plain file inside the snapshot holding the recorded bytes.
#include "snapshot/snapshot.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scripted_exchange.hpp"
#include "snapshot/gzip_body.hpp"
#include "snapshot/recorder.hpp"
#include "support/scratch_dir.hpp"

namespace fennick::snapshot {
namespace {

namespace fs = std::filesystem;
using testing::candleUrl;
using testing::kBase;
using testing::kListUrl;

// Records a small snapshot through a scripted transport before each test; most tests then damage
// or replace files in it and compare the error they get. Problems with the folder or the manifest
// show when the snapshot is opened. A damaged body shows only when it is asked for, so those tests
// expect open to succeed first. Each test has a scratch folder of its own, so files can be moved
// and overwritten freely.
class SnapshotTest : public ::testing::Test {
 protected:
  // A snapshot of an instrument list and two candle downloads, the second one failed.
  void SetUp() override {
    testing::ScriptedExchange live;
    live.answers[kListUrl] = {HttpResponse{200, "list"}};
    // These 12 bytes matter further down: "candles of B" has the same length, and the size limits
    // in the expected messages belong to a 12-byte body.
    live.answers[candleUrl("A-USDT-SWAP", "1m")] = {HttpResponse{200, "candles of A"}};
    live.answers[candleUrl("B-USDT-SWAP", "1m")] = {HttpResponse{200, R"({"code":"51001"})"}};
    auto rec = Recorder::create(dir(), live, kBase);
    ASSERT_TRUE(rec) << rec.error();
    // The requests go through the recorder, not straight to `live`, so that they are recorded. B's
    // answer passes here although its body carries an error code; it becomes a failed download
    // through the noteFailure call that follows.
    for (const auto& [url, answers] : live.answers) ASSERT_TRUE((*rec)->get(url, {}));
    (*rec)->noteFailure(candleUrl("B-USDT-SWAP", "1m"), "okx code=51001 msg=");
    // finish() has to come last: a folder without manifest.json is refused as a recording that did
    // not finish.
    ASSERT_TRUE((*rec)->finish(RunInfo{"fennick 1.1.0", "t", "h", {}}));
  }

  std::string dir() const { return tmp_ / "snap"; }
  fs::path file(const std::string& name) const { return fs::path(dir()) / name; }
  // The stream is a temporary, so the bytes are flushed and the file is closed by the end of the
  // statement, before a test opens the snapshot.
  void overwrite(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  fennick::testing::ScratchDir tmp_;
};

TEST_F(SnapshotTest, OpensAndHandsOutCheckedBodies) {
  auto snap = Snapshot::open(dir());
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(snap->dir(), dir());
  // The list and both candle downloads: the failed one keeps its entry, although finalCandles does
  // not offer it.
  EXPECT_EQ(snap->entries().size(), 3u);
  EXPECT_EQ(snap->answersFor(kListUrl).size(), 1u);
  EXPECT_TRUE(snap->answersFor("http://elsewhere/").empty());
  EXPECT_EQ(snap->instrumentListBody().value(), "list");
  EXPECT_EQ(snap->finalCandleBody("A-USDT-SWAP", "1m").value(), "candles of A");
  // A failed download and one never made have no good answer.
  EXPECT_EQ(snap->finalCandles("B-USDT-SWAP", "1m"), nullptr);
  EXPECT_EQ(snap->finalCandles("A-USDT-SWAP", "5m"), nullptr);
  // Where finalCandles answers with a null pointer, finalCandleBody turns the same absence into an
  // error that names the instrument and bar.
  EXPECT_EQ(snap->finalCandleBody("A-USDT-SWAP", "5m").error().message,
            "snapshot " + dir() + ": it holds no good candle answer for A-USDT-SWAP at bar 5m");
}

TEST_F(SnapshotTest, WithoutItsManifestASnapshotIsIncomplete) {
  fs::remove(file("manifest.json"));
  auto snap = Snapshot::open(dir());
  ASSERT_FALSE(snap);
  EXPECT_EQ(snap.error().message, "snapshot " + dir() +
                                      " is incomplete: it has no manifest.json (the recording "
                                      "did not finish)");
  // A folder that does not exist gets the system's own error, not the message about an unfinished
  // recording.
  auto none = Snapshot::open(tmp_ / "none");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "snapshot " + (tmp_ / "none") + ": open " + (tmp_ / "none") +
                                      ": No such file or directory");
}

TEST_F(SnapshotTest, ADamagedManifestIsRefusedWithItsProblem) {
  overwrite("manifest.json", "{}");
  auto snap = Snapshot::open(dir());
  ASSERT_FALSE(snap);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message is left open.
  EXPECT_EQ(
      snap.error().message.rfind("snapshot " + dir() + ": manifest.json: a manifest needs", 0), 0u)
      << snap.error();
}

TEST_F(SnapshotTest, AnOversizedManifestIsRefusedUnread) {
  // One byte over the limit is enough. The file is padded with zero bytes, yet the error is about
  // size and not content, so the limit is applied before any parsing.
  fs::resize_file(file("manifest.json"), kMaxManifestBytes + 1);
  auto snap = Snapshot::open(dir());
  ASSERT_FALSE(snap);
  EXPECT_EQ(snap.error().message,
            "snapshot " + dir() + ": read " + dir() + "/manifest.json: larger than 8388608 bytes");
}

TEST_F(SnapshotTest, ABodyThatIsNotTheRecordedOneIsRefused) {
  const std::string name = "candles/A-USDT-SWAP.1m.gz";
  const std::string prefix = "snapshot " + dir() + ": " + name + ": ";
  struct Case {
    const char* what;
    std::string stored;
    std::string error;
  };
  // Each row fails at a different check. The first has the right length, so only the checksum can
  // tell it apart; the second inflates to 21 bytes and is stopped at the recorded 12; the last two
  // fail as gzip data.
  const Case cases[] = {
      {"another body of the same size", gzipBody("candles of B").value(),
       prefix + "checksum mismatch: SHA-256 " + digestHex(sha256("candles of B")) + " where " +
           digestHex(sha256("candles of A")) + " was recorded"},
      {"a longer body", gzipBody("candles of A and more").value(),
       prefix + "inflates beyond the 12 bytes recorded"},
      {"not gzip", "candles of A", prefix + "damaged gzip member: incorrect header check"},
      {"empty", "", prefix + "gzip member cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    overwrite(name, c.stored);
    auto snap = Snapshot::open(dir());
    ASSERT_TRUE(snap);
    auto body = snap->finalCandleBody("A-USDT-SWAP", "1m");
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message, c.error);
  }
  // At 1000 bytes the file is over the 76 allowed, so it is refused by its stored size. The "not
  // gzip" row above, with 12 bytes, stayed below that and got as far as the gzip check.
  overwrite(name, std::string(1000, 'x'));  // larger than any gzip of 12 bytes can be
  auto snap = Snapshot::open(dir());
  EXPECT_EQ(snap->finalCandleBody("A-USDT-SWAP", "1m").error().message,
            "snapshot " + dir() + ": read " + dir() + "/" + name + ": larger than 76 bytes");
}

TEST_F(SnapshotTest, AMissingBodyAndLinksInsideTheSnapshotAreRefused) {
  const std::string name = "candles/A-USDT-SWAP.1m.gz";
  auto snap = Snapshot::open(dir());
  ASSERT_TRUE(snap);
  // Looked up once while everything is in place, so the errors below come from the file and not
  // from the lookup.
  const Entry& e = *snap->finalCandles("A-USDT-SWAP", "1m");
  EXPECT_TRUE(snap->checkPresent(e));

  // Moved out of the snapshot but kept in the scratch folder, where it serves as the link's target
  // next.
  fs::rename(file(name), tmp_.path() / "elsewhere.gz");
  EXPECT_EQ(snap->checkPresent(e).error().message,
            "snapshot " + dir() + ": open " + dir() + "/" + name + ": No such file or directory");
  EXPECT_EQ(snap->readBody(e).error().message,
            "snapshot " + dir() + ": open " + dir() + "/" + name + ": No such file or directory");

  // A link to a good copy of the body is still refused.
  fs::create_symlink(tmp_.path() / "elsewhere.gz", file(name));
  const std::string linkError = "snapshot " + dir() + ": open " + dir() + "/" + name +
                                ": a symbolic link, which a snapshot does not follow";
  EXPECT_EQ(snap->checkPresent(e).error().message, linkError);
  EXPECT_EQ(snap->readBody(e).error().message, linkError);

  // So is a linked folder, even when it holds the very same files.
  fs::remove(file(name));
  // The real file goes back first, which leaves the linked folder as the only thing wrong.
  fs::rename(tmp_.path() / "elsewhere.gz", file(name));
  fs::rename(file("candles"), tmp_.path() / "candles");
  fs::create_directory_symlink(tmp_.path() / "candles", file("candles"));
  // manifest.json lies outside the candles folder, so opening still works; the body is then
  // refused with an error that names the folder, not the file.
  auto again = Snapshot::open(dir());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->finalCandleBody("A-USDT-SWAP", "1m").error().message,
            "snapshot " + dir() + ": open " + dir() +
                "/candles: a symbolic link, which a snapshot does not follow");
}

// A FIFO planted in a shared snapshot would hold a reader that opens it until some writer came.
// Each case runs in a child process with an alarm, so a reader that waits dies instead of
// stopping the tests.
TEST_F(SnapshotTest, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // One file for each way in: open itself, instrumentListBody and finalCandleBody.
  const std::string names[] = {"manifest.json", "instruments.gz", "candles/A-USDT-SWAP.1m.gz"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The real file is set aside and put back in each round, so only one file is wrong at a time.
    fs::rename(file(name), tmp_.path() / "kept");
    ASSERT_EQ(::mkfifo(file(name).c_str(), 0600), 0);
    const std::string expected =
        "snapshot " + dir() + ": open " + dir() + "/" + name + ": not a regular file";
    // In the threadsafe style the child starts the test program again and runs this test from the
    // top, SetUp included. It exits with 0 only on exactly the expected error; a body that was
    // read gives 1, and death by the alarm is no normal exit, so both fail the test.
    EXPECT_EXIT(
        {
          ::alarm(30);
          Result<std::string> got = fail("opened");
          auto snap = Snapshot::open(dir());
          if (!snap) {
            // The manifest case ends here, because open reads that file itself.
            got = std::unexpected(snap.error());
          } else if (name == "instruments.gz") {
            got = snap->instrumentListBody();
          } else {
            got = snap->finalCandleBody("A-USDT-SWAP", "1m");
          }
          std::_Exit(!got && got.error().message == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove(file(name));
    fs::rename(tmp_.path() / "kept", file(name));
  }
}

}  // namespace
}  // namespace fennick::snapshot
