// File names inside a snapshot: outside texts encoded into one plain component, the names of
// recorded bodies, and the names a manifest may hold.
#include "snapshot/entry_name.hpp"

#include <gtest/gtest.h>

#include <string>

#include "snapshot/sha256.hpp"

namespace fennick::snapshot {
namespace {

using namespace std::string_literals;

// Fixes the names a snapshot may use through three functions. nameComponent turns outside text
// into one component, entryFileName builds a relative name from an address, an attempt and an
// entry number, and isSafeEntryName judges a finished name. Exact strings pin the first two, and
// names built from the sample addresses are passed to the third, so the building and checking
// rules cannot drift apart on them. The tests share no state and can run in any order.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(NameComponent, KeepsPlainBytesAndEncodesTheRest) {
  struct Case {
    std::string text;
    std::string name;
  };
  // The percent sign is encoded as well, so "100%" becomes "100%25" and cannot be mistaken for
  // text that was already encoded. The s suffix on the NUL case keeps all three bytes, where a
  // plain literal would end at the NUL.
  const Case cases[] = {
      {"BTC-USDT-SWAP", "BTC-USDT-SWAP"},
      {"1H", "1H"},
      {"a_b", "a_b"},
      {"", ""},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
      {"/abs", "%2Fabs"},
      {"a\0b"s, "a%00b"},
      {"a\nb\x1b\x7f", "a%0Ab%1B%7F"},
      {"100%", "100%25"},
      {"a~b", "a%7Eb"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string(32, '/'), repeat("%2F", 32)},  // 96 bytes encoded: kept whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nameComponent(c.text), c.name);
  }
}

TEST(NameComponent, VeryLongTextsKeepAPrefixAndAHash) {
  const std::string longId(1000, 'A');
  const std::string hash = digestHex(sha256(longId)).substr(0, 16);
  // The result is 64 + 1 + 16 = 81 bytes. A "~" in the text itself is encoded as %7E, so a
  // shortened name cannot equal a name that was kept whole.
  EXPECT_EQ(nameComponent(longId), std::string(64, 'A') + "~" + hash);

  // The prefix never ends inside a %XX sequence.
  const std::string cutAtPercent = std::string(63, 'A') + std::string(40, '/');
  // The 64th encoded byte would be a lone "%", so the prefix falls back to 63 bytes.
  EXPECT_EQ(nameComponent(cutAtPercent),
            std::string(63, 'A') + "~" + digestHex(sha256(cutAtPercent)).substr(0, 16));
  // Here a cut at 64 would leave "%2", two bytes of a sequence, so the prefix falls back to 62.
  const std::string cutAfterPercent = std::string(62, 'A') + std::string(40, '/');
  EXPECT_EQ(nameComponent(cutAfterPercent),
            std::string(62, 'A') + "~" + digestHex(sha256(cutAfterPercent)).substr(0, 16));

  // Two long ids that share their first 1000 bytes still get two names.
  EXPECT_NE(nameComponent(longId + "x"), nameComponent(longId + "y"));
  EXPECT_LE(nameComponent(std::string(100000, '\n')).size(), kMaxNameComponent);
}

TEST(EntryFileName, NamesEachAnswerByAddressAndAttempt) {
  const RequestAddress list{RequestKind::Instruments, "", ""};
  const RequestAddress btc{RequestKind::Candles, "BTC-USDT-SWAP", "1H"};
  const RequestAddress hostile{RequestKind::Candles, "../x", "1m"};
  const RequestAddress other{};
  EXPECT_EQ(entryFileName(list, 1, 1), "instruments.gz");
  EXPECT_EQ(entryFileName(list, 2, 2), "instruments.try2.gz");
  EXPECT_EQ(entryFileName(btc, 1, 9), "candles/BTC-USDT-SWAP.1H.gz");
  // Attempt 3 with entry number 9 shows that the suffix comes from the attempt. The entry number
  // appears just for the "other" address below.
  EXPECT_EQ(entryFileName(btc, 3, 9), "candles/BTC-USDT-SWAP.1H.try3.gz");
  EXPECT_EQ(entryFileName(hostile, 1, 4), "candles/%2E%2E%2Fx.1m.gz");
  EXPECT_EQ(entryFileName(other, 1, 7), "other/7.gz");
  for (const auto& a : {list, btc, hostile, other})
    EXPECT_TRUE(isSafeEntryName(entryFileName(a, 2, 3)));
}

TEST(IsSafeEntryName, AcceptsPlainNamesInsideTheSnapshotOnly) {
  // The longest good component is 117 + 3 = 120 bytes; the bad list starts one byte above that.
  for (const std::string& good :
       {"instruments.gz"s, "candles/BTC-USDT-SWAP.1H.gz"s, "candles/%2E%2E%2Fx.1m.try2.gz"s,
        "other/7.gz"s, "a~b.gz"s, std::string(117, 'a') + ".gz"}) {
    EXPECT_TRUE(isSafeEntryName(good)) << good;
  }
  const std::string bad[] = {
      "",
      ".gz",
      "x.json",
      "../x.gz",
      "./x.gz",
      "/etc/passwd.gz",
      "/x.gz",
      "candles/../x.gz",
      "candles/.x.gz",
      "candles/",
      "candles//x.gz",
      "a/b/c.gz",
      "a b.gz",
      "a\nb.gz",
      "a\0b.gz"s,
      "a\\b.gz",
      "a:b.gz",
      "\xc3\xa9.gz",
      std::string(118, 'a') + ".gz",                                // one component too long
      std::string(120, 'a') + "/" + std::string(127, 'b') + ".gz",  // the whole name too long
  };
  for (const std::string& name : bad) EXPECT_FALSE(isSafeEntryName(name)) << name;
}

}  // namespace
}  // namespace fennick::snapshot
