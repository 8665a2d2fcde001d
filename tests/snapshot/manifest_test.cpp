// A snapshot's manifest: its text read back to the same manifest, and every kind of damaged or
// hostile manifest refused with the first problem named.
#include "snapshot/manifest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "format/json_text.hpp"

namespace fennick::snapshot {
namespace {

using namespace std::string_literals;

// Checks the manifest writer and reader against each other, then the reader against texts it must
// refuse. sample() builds one small manifest that the round trip encodes, parses and compares. The
// refusal table reuses its encoded text, changing one spot at a time through edited(), so the
// table depends on the sample's values and on the order in which members are written. The last
// test assembles its texts by hand to reach the limits on list lengths.
const std::string kBase = "http://h";
const std::string kCandleUrl =
    kBase + "/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1H&limit=300";
const std::string kListUrl = kBase + "/api/v5/public/instruments?instType=SWAP";

// The three entries cover a good answer, a connection that failed and an HTTP error with a body.
// The second and third share an address as attempts 1 and 2, which the refusal table relies on.
// The failed one has status 0 and no file, size or digest, since there was no response to keep.
Manifest sample() {
  Manifest m;
  m.fennickVersion = "fennick 1.1.0";
  m.runAt = "2026-12-15T04:41:31Z";
  m.host = "vm";
  m.restBase = kBase;
  // The quotes inside the last flag make the round trip depend on correct escaping.
  m.flags = {"-snapshot-out", "d", "-out", "a \"b\".jsonl"};
  Entry list{kListUrl, 1, 200, "", "instruments.gz", 1234, sha256("list"), {}};
  Entry refused{kCandleUrl, 1, 0, "GET \"" + kCandleUrl + "\": Connection refused", "", 0, {}, {}};
  Entry busy{kCandleUrl, 2, 503, "", "candles/BTC-USDT-SWAP.1H.try2.gz", 18, sha256("busy"), {}};
  m.entries = {list, refused, busy};
  m.failures = {Failure{kCandleUrl, "http 503 <html>busy</html>", {}}};
  // Addresses are worked out from the URLs, so the URLs must start with the same base that
  // restBase holds.
  for (Entry& e : m.entries) e.address = classifyAddress(e.url, kBase);
  for (Failure& f : m.failures) f.address = classifyAddress(f.url, kBase);
  return m;
}

TEST(Manifest, TextReadsBackToTheSameManifest) {
  const Manifest m = sample();
  const std::string text = encodeManifest(m);
  // Searching backwards from position 0 can match at the start alone, so this tests that the text
  // begins with the format name and version.
  EXPECT_EQ(text.rfind(R"({"format":"fennick-snapshot","format_version":1,)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("kind":"candles","inst_id":"BTC-USDT-SWAP","bar":"1H")"),
            std::string::npos);
  auto back = parseManifest(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->fennickVersion, m.fennickVersion);
  EXPECT_EQ(back->runAt, m.runAt);
  EXPECT_EQ(back->host, m.host);
  EXPECT_EQ(back->restBase, m.restBase);
  EXPECT_EQ(back->flags, m.flags);
  // The count is asserted first because the loop below indexes three entries.
  ASSERT_EQ(back->entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Entry& a = back->entries[i];
    const Entry& b = m.entries[i];
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.attempt, b.attempt);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.sha256, b.sha256);
  }
  // The loop does not compare addresses, so their parts are checked here.
  EXPECT_EQ(back->entries[0].address.kind, RequestKind::Instruments);
  EXPECT_EQ(back->entries[2].address.kind, RequestKind::Candles);
  EXPECT_EQ(back->entries[2].address.instId, "BTC-USDT-SWAP");
  EXPECT_EQ(back->entries[2].address.bar, "1H");
  ASSERT_EQ(back->failures.size(), 1u);
  EXPECT_EQ(back->failures[0].url, kCandleUrl);
  EXPECT_EQ(back->failures[0].error, "http 503 <html>busy</html>");
  EXPECT_EQ(back->failures[0].address.instId, "BTC-USDT-SWAP");
}

// Gives the text as a JSON string with its surrounding quotes, so the "no url" case searches for
// the address in its escaped form rather than its raw one.
std::string quoted(const std::string& text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

// The sample's text with `from` replaced by `to` (which must occur once).
std::string edited(const std::string& from, const std::string& to) {
  std::string text = encodeManifest(sample());
  const std::size_t at = text.find(from);
  // A gtest ASSERT cannot be used in a function that returns a value, so a missed search is
  // recorded here and the guard below keeps replace() from throwing on npos. Without the failure,
  // a stale search text would hand back the undamaged manifest.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Manifest, RefusesDamagedAndHostileManifests) {
  const std::string busyFile = R"("file":"candles/BTC-USDT-SWAP.1H.try2.gz")";
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // Entry numbers in the messages count from 1. Some searches need extra context to hit the right
  // entry: "attempt":1 followed by the candles kind picks entry 2, and the candle address followed
  // by attempt 2 picks entry 3, because both entries hold that address. The digest edit puts one
  // more digit in front of 64, making 65. The size edit uses 1048577, one byte above the candle
  // cap.
  const Case cases[] = {
      {"empty", "", "invalid JSON at column 1: expected an object"},
      {"not an object", "[]", "invalid JSON at column 1: expected an object"},
      {"cut off", encodeManifest(sample()).substr(0, 200), "invalid JSON"},
      {"text after it", encodeManifest(sample()) + "x", "text after the object"},
      {"other format", edited(R"("format":"fennick-snapshot")", R"("format":"other")"),
       "\"format\" is not \"fennick-snapshot\""},
      {"newer version", edited(R"("format_version":1)", R"("format_version":2)"),
       "format version 2 is not the version 1 this fennick reads"},
      {"no host", edited(R"("host":"vm",)", ""), "a manifest needs"},
      {"member twice", edited(R"("host":"vm",)", R"("host":"vm","host":"x",)"),
       "\"host\" is given twice"},
      {"flags not texts", edited(R"("flags":["-snapshot-out")", R"("flags":[1)"),
       "\"flags\" is a number, not a string"},
      {"parent folder", edited(busyFile, R"("file":"../x.gz")"),
       "entry 3: file \"../x.gz\" is not a plain name inside the snapshot"},
      {"absolute", edited(busyFile, R"("file":"/etc/passwd.gz")"), "is not a plain name"},
      {"through a parent", edited(busyFile, R"("file":"candles/../../x.gz")"),
       "is not a plain name"},
      {"deeper", edited(busyFile, R"("file":"a/b/c.gz")"), "is not a plain name"},
      {"control byte", edited(busyFile, R"("file":"a\nb.gz")"), "is not a plain name"},
      {"NUL", edited(busyFile, R"("file":"a\u0000b.gz")"), "is not a plain name"},
      {"very long", edited(busyFile, "\"file\":\"" + std::string(300, 'a') + ".gz\""),
       "is not a plain name"},
      {"named twice", edited(busyFile, R"("file":"instruments.gz")"),
       "entry 3: file \"instruments.gz\" is named twice"},
      {"attempt skipped", edited(R"("attempt":2)", R"("attempt":3)"),
       "entry 3: attempt 3 where attempt 2 of its address was due"},
      {"too large a candle body", edited(R"("bytes":18)", R"("bytes":1048577)"),
       "entry 3: 1048577 bytes is more than the 1048576 an answer of its kind may hold"},
      {"negative size", edited(R"("bytes":18)", R"("bytes":-1)"), "\"bytes\" is negative"},
      {"bad digest", edited(R"("sha256":")", R"("sha256":"0)"), "\"sha256\" is not 64"},
      {"no status", edited(R"("status":503,)", ""), "entry 3: a response needs"},
      {"no HTTP status", edited(R"("status":503)", R"("status":42)"),
       "entry 3: status 42 is not an HTTP status"},
      {"error with a body",
       edited(R"("attempt":1,"kind":"candles",)", R"("attempt":1,"file":"x.gz","kind":"candles",)"),
       "entry 2: an error entry holds a response's members"},
      {"no url", edited("{\"url\":" + quoted(kCandleUrl) + ",\"attempt\":2", "{\"attempt\":1"),
       "entry 3: \"url\" and \"attempt\" are required"},
      {"failure without error",
       edited(R"(,"error":"http 503 \u003chtml\u003ebusy\u003c/html\u003e"})", "}"),
       "failure 1: \"url\" and \"error\" are required"},
      {"nested too deeply", std::string(100, '[') + std::string(100, ']'), "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = parseManifest(c.text);
    ASSERT_FALSE(got);
    // A substring is enough here, since some expected texts give just the part of the message that
    // tells the cases apart.
    EXPECT_NE(got.error().message.find(c.error), std::string::npos) << got.error();
  }
}

TEST(Manifest, BodyCapsFollowTheEndpoints) {
  // 1 << 20 is 1048576, the figure that the oversized candle case expects in its message.
  EXPECT_EQ(maxBodyBytes(RequestKind::Candles), std::size_t{1} << 20);
  EXPECT_EQ(maxBodyBytes(RequestKind::Instruments), std::size_t{8} << 20);
  EXPECT_EQ(maxBodyBytes(RequestKind::Other), std::size_t{64} << 20);
}

// A manifest is read item by item: reading stops at the first bad item, and no list holds more
// items than a sweep makes, so no text under the size cap makes the reader hold much of it.
TEST(Manifest, ListsLongerThanASweepMakesAreRefusedAsTheyAreRead) {
  const std::string head =
      R"({"format":"fennick-snapshot","format_version":1,"fennick_version":"f","run_at":"r",)"
      R"("host":"h","rest_base":"http://h",)";
  // Joins n items with commas, and n = 0 gives an empty list. Each item callback must return a
  // std::string, because the separator is a plain character pointer and two pointers cannot be
  // added.
  auto list = [](std::string_view key, std::size_t n, auto item) {
    std::string s = "\"" + std::string(key) + "\":[";
    for (std::size_t i = 0; i < n; ++i) s += (i > 0 ? "," : "") + item(i);
    return s + "]";
  };
  // Each entry gets its own URL because attempts are counted per address: a repeated URL with
  // attempt 1 would be refused before the length limit was reached. Error entries need no file, so
  // no unique file names have to be made.
  auto entries = [&](std::size_t n) {
    return list("entries", n, [](std::size_t i) {
      return "{\"url\":\"http://h/" + std::to_string(i) + "\",\"attempt\":1,\"error\":\"e\"}";
    });
  };
  auto failures = [&](std::size_t n) {
    return list("failures", n,
                [](std::size_t) { return std::string(R"({"url":"u","error":"e"})"); });
  };
  auto flags = [&](std::size_t n) {
    return list("flags", n, [](std::size_t) { return std::string("\"\""); });
  };
  // The arguments are the numbers of flags, entries and failures, in that order.
  auto manifest = [&](std::size_t f, std::size_t e, std::size_t x) {
    return head + flags(f) + "," + entries(e) + "," + failures(x) + "}";
  };
  // All three lists sit exactly at their limits and must still be read; the cases below go one
  // item over.
  auto full = parseManifest(manifest(256, 40000, 40000));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->entries.size(), 40000u);
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // The lists that are not under test stay empty, so no other limit can answer first. With three
  // empty entries the message names entry 1, the first bad one.
  const Case cases[] = {
      {"an entry more", manifest(0, 40001, 0), "more than 40000 entries, more than a sweep makes"},
      {"a failure more", manifest(0, 0, 40001),
       "more than 40000 failures, more than a sweep makes"},
      {"a flag more", manifest(257, 0, 0), "more than 256 flags"},
      {"empty entries", head + R"("flags":[],"entries":[{},{},{}],"failures":[]})",
       "entry 1: \"url\" and \"attempt\" are required"},
      {"empty failures", head + R"("flags":[],"entries":[],"failures":[{},{}]})",
       "failure 1: \"url\" and \"error\" are required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = parseManifest(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, c.error);
  }
}

}  // namespace
}  // namespace fennick::snapshot
