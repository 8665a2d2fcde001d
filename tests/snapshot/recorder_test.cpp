// The recording transport: answers pass through unchanged, every one is kept in order with its
// body compressed under a name that stays inside the directory, and the manifest comes last.
#include "snapshot/recorder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scripted_exchange.hpp"
#include "snapshot/entry_name.hpp"
#include "snapshot/snapshot.hpp"
#include "support/scratch_dir.hpp"

namespace fennick::snapshot {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::candleUrl;
using testing::kBase;
using testing::kListUrl;
using testing::ScriptedExchange;

// Runs a Recorder over scripted answers in a scratch directory and reads the result back through
// Snapshot. Each get returns the live answer to its caller and records it, noteFailure adds a
// download that failed, and finish writes the manifest from this run description and what was
// collected. A test therefore scripts its answers, creates the recorder, makes its requests, calls
// finish, and opens the snapshot last. Where recording fails, the tests check that no manifest is
// left behind.
const RunInfo kInfo{"fennick 1.1.0", "2026-12-15T04:41:31Z", "vm", {"-snapshot-out", "d"}};

TEST(Recorder, AnswersPassThroughAndAreKeptInOrder) {
  fennick::testing::ScratchDir tmp;
  ScriptedExchange live;
  const std::string btc = candleUrl("BTC-USDT-SWAP", "1H");
  // Answers for one address are handed out in list order, so the first request gets the 503 and
  // the second the list.
  live.answers[kListUrl] = {HttpResponse{503, "<html>busy</html>"}, HttpResponse{200, "list"}};
  live.answers[btc] = {fail("GET \"" + btc + "\": Connection refused"),
                       HttpResponse{200, "candles"}};
  auto rec = Recorder::create(tmp / "snap", live, kBase);
  ASSERT_TRUE(rec) << rec.error();

  GetOptions opts;
  EXPECT_EQ((*rec)->get(kListUrl, opts)->body, "<html>busy</html>");
  EXPECT_EQ((*rec)->get(kListUrl, opts)->status, 200);
  EXPECT_EQ((*rec)->get(btc, opts).error().message, "GET \"" + btc + "\": Connection refused");
  EXPECT_EQ((*rec)->get(btc, opts)->body, "candles");
  (*rec)->noteFailure(btc, "okx code=1 msg=x");
  // Until the run ends there is no manifest: the snapshot reads as incomplete.
  EXPECT_FALSE(fs::exists(tmp.path() / "snap" / "manifest.json"));
  ASSERT_TRUE((*rec)->finish(kInfo));
  // The temporary name must be gone once finish succeeds, leaving just the final one.
  EXPECT_FALSE(fs::exists(tmp.path() / "snap" / "manifest.json.tmp"));

  auto snap = Snapshot::open(tmp / "snap");
  ASSERT_TRUE(snap) << snap.error();
  const Manifest& m = snap->manifest();
  EXPECT_EQ(m.fennickVersion, "fennick 1.1.0");
  EXPECT_EQ(m.runAt, kInfo.runAt);
  EXPECT_EQ(m.host, "vm");
  EXPECT_EQ(m.restBase, kBase);
  EXPECT_EQ(m.flags, kInfo.flags);
  // One entry per get, the refused connection included; noteFailure adds to the failures and not
  // to the entries.
  ASSERT_EQ(m.entries.size(), 4u);
  EXPECT_EQ(m.entries[0].file, "instruments.gz");
  EXPECT_EQ(m.entries[0].status, 503);
  EXPECT_EQ(m.entries[1].file, "instruments.try2.gz");
  EXPECT_EQ(m.entries[2].error, "GET \"" + btc + "\": Connection refused");
  // The refused connection used up attempt 1 of this address without leaving a file, so the first
  // stored body is already named try2.
  EXPECT_EQ(m.entries[3].file, "candles/BTC-USDT-SWAP.1H.try2.gz");
  // Size and digest describe the body before compression: "candles" is 7 bytes.
  EXPECT_EQ(m.entries[3].bytes, 7u);
  EXPECT_EQ(m.entries[3].sha256, sha256("candles"));
  ASSERT_EQ(m.failures.size(), 1u);
  EXPECT_EQ(m.failures[0].error, "okx code=1 msg=x");
  EXPECT_EQ(snap->readBody(m.entries[0]).value(), "<html>busy</html>");
  // The first list answer was a 503, so the list body comes from the second attempt.
  EXPECT_EQ(snap->instrumentListBody().value(), "list");
  // The download failed, so it has no final good answer.
  EXPECT_EQ(snap->finalCandles("BTC-USDT-SWAP", "1H"), nullptr);
}

TEST(Recorder, RefusesADirectoryThatIsNotEmptyAndMakesOnlyTheLastLevel) {
  fennick::testing::ScratchDir tmp;
  ScriptedExchange live;
  fs::create_directories(tmp.path() / "full");
  std::ofstream(tmp.path() / "full" / "old.txt") << "x";
  auto full = Recorder::create(tmp / "full", live, kBase);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message, "snapshot directory " + (tmp / "full") +
                                      " is not empty; a recording goes into a new or empty "
                                      "directory");
  // A directory that already exists is accepted as long as it is empty.
  fs::create_directories(tmp.path() / "empty");
  EXPECT_TRUE(Recorder::create(tmp / "empty", live, kBase));
  // The parent "no" does not exist, and create does not make it, so making "such" inside it fails.
  auto deep = Recorder::create(tmp / "no/such", live, kBase);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "mkdir " + (tmp / "no/such") + ": No such file or directory");
  std::ofstream(tmp.path() / "file") << "x";
  EXPECT_FALSE(Recorder::create(tmp / "file", live, kBase));
}

// Every file under `root`, as paths relative to it; fails the test for anything that is not a
// plain file or folder.
std::vector<std::string> filesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Checked on its own because is_regular_file follows links, so a link to a file would
    // otherwise be listed as a plain file.
    EXPECT_FALSE(e.is_symlink()) << e.path();
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), root).string());
  }
  // Directory iteration has no fixed order, and the caller compares this with a sorted list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Recorder, HostileInstrumentIdsStayInsideTheDirectory) {
  fennick::testing::ScratchDir tmp;
  ScriptedExchange live;
  struct Case {
    std::string escaped;  // as the download escapes the id in its address
    std::string id;
    std::string file;
  };
  // Far too long for a file name as it stands, so it is expected under the shortened form that
  // nameComponent gives.
  const std::string longId(5000, 'L');
  const std::vector<Case> cases = {
      {"..%2F..%2Fescape", "../../escape", "candles/%2E%2E%2F%2E%2E%2Fescape.1m.gz"},
      {"%2Fetc%2Fpasswd", "/etc/passwd", "candles/%2Fetc%2Fpasswd.1m.gz"},
      {"a%00b", "a\0b"s, "candles/a%00b.1m.gz"},
      {"a%0Ab%1B%7F", "a\nb\x1b\x7f", "candles/a%0Ab%1B%7F.1m.gz"},
      {"..", "..", "candles/%2E%2E.1m.gz"},
      {longId, longId, "candles/" + nameComponent(longId) + ".1m.gz"},
  };
  for (const Case& c : cases) {
    // Each body repeats its escaped id, so a body stored under or read from the wrong instrument
    // would show.
    live.answers[candleUrl(c.escaped, "1m")] = {HttpResponse{200, "body of " + c.escaped}};
  }
  // The snapshot sits one level down so that an escape would land where the test looks. Unencoded,
  // "../../escape" below snap/candles would resolve to parent/escape.1m.gz, inside the folder
  // counted below.
  fs::create_directories(tmp.path() / "parent");
  const std::string dir = tmp / "parent/snap";
  auto rec = Recorder::create(dir, live, kBase);
  ASSERT_TRUE(rec) << rec.error();
  for (const Case& c : cases) ASSERT_TRUE((*rec)->get(candleUrl(c.escaped, "1m"), {}));
  ASSERT_TRUE((*rec)->finish(kInfo));
  ASSERT_FALSE((*rec)->failure());

  // Nothing was written beside the snapshot or above it.
  EXPECT_EQ(filesUnder(tmp.path() / "parent").size(), cases.size() + 1);
  std::vector<std::string> want{"manifest.json"};
  for (const Case& c : cases) want.push_back(c.file);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(filesUnder(dir), want);

  auto snap = Snapshot::open(dir);
  ASSERT_TRUE(snap) << snap.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The lookup takes the decoded id, not the form used in the URL, so this also shows that
    // decoding and file naming agree.
    const Entry* e = snap->finalCandles(c.id, "1m");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->file, c.file);
    EXPECT_EQ(snap->finalCandleBody(c.id, "1m").value(), "body of " + c.escaped);
  }
}

TEST(Recorder, AFailedWriteStopsTheRecordingButNotTheRun) {
  fennick::testing::ScratchDir tmp;
  ScriptedExchange live;
  const std::string btc = candleUrl("BTC-USDT-SWAP", "1H");
  live.answers[btc] = {HttpResponse{200, "a"}, HttpResponse{200, "b"}};
  auto rec = Recorder::create(tmp / "snap", live, kBase);
  ASSERT_TRUE(rec);
  // A file already in the way of the second answer's name.
  fs::create_directories(tmp.path() / "snap" / "candles");
  std::ofstream(tmp.path() / "snap" / "candles" / "BTC-USDT-SWAP.1H.try2.gz") << "x";
  EXPECT_EQ((*rec)->get(btc, {})->body, "a");
  EXPECT_EQ((*rec)->get(btc, {})->body, "b");  // the run still gets its answer
  ASSERT_TRUE((*rec)->failure());
  // The existing file is not overwritten; the system's own "File exists" text becomes part of the
  // kept failure.
  EXPECT_NE((*rec)->failure()->message.find("BTC-USDT-SWAP.1H.try2.gz: File exists"),
            std::string::npos)
      << *(*rec)->failure();
  // The earlier failure makes finish fail too, and without a manifest the directory cannot pass
  // for a complete recording.
  auto finished = (*rec)->finish(kInfo);
  ASSERT_FALSE(finished);
  EXPECT_FALSE(fs::exists(tmp.path() / "snap" / "manifest.json"));
}

// What the recording publishes, its replay reads: a manifest that would be refused (here, more
// failures than a sweep makes, or more bytes than a replay reads) is not written, and the
// recording fails.
TEST(Recorder, AManifestItsReplayWouldRefuseIsNotPublished) {
  struct Case {
    const char* what;
    std::size_t failures;
    std::size_t errorBytes;
    std::string error;
  };
  // The first case goes one over the count limit with one-byte errors. The second stays at 100
  // failures, but 100 x 100000 is 10000000 bytes of error text, above the 8388608 limit.
  const Case cases[] = {
      {"too many failures", 40001, 1, "more than 40000 failures"},
      {"too large", 100, 100000, "more than the 8388608 a replay reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fennick::testing::ScratchDir tmp;
    ScriptedExchange live;
    auto rec = Recorder::create(tmp / "snap", live, kBase);
    ASSERT_TRUE(rec);
    for (std::size_t i = 0; i < c.failures; ++i) {
      (*rec)->noteFailure(candleUrl("X" + std::to_string(i), "1H"), std::string(c.errorBytes, 'e'));
    }
    // No request was made, so the refusal comes from finish checking the manifest itself and not
    // from a failed body write.
    auto finished = (*rec)->finish(kInfo);
    ASSERT_FALSE(finished);
    EXPECT_NE(finished.error().message.find(c.error), std::string::npos) << finished.error();
    EXPECT_NE(finished.error().message.find("it is not written"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path() / "snap" / "manifest.json"));
    // The temporary file must not remain either, so a refused manifest leaves nothing under either
    // name.
    EXPECT_FALSE(fs::exists(tmp.path() / "snap" / "manifest.json.tmp"));
  }
}

}  // namespace
}  // namespace fennick::snapshot
