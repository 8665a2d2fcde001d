// Bodies stored as gzip members: made the same way every time, read back only whole, unchanged
// and no longer than recorded.
#include "snapshot/gzip_body.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/candle_body.hpp"

namespace fennick::snapshot {
namespace {

const std::string& body() {
  static const std::string b = testing::makeCandleBody(300);
  return b;
}

TEST(GzipBody, RoundTripIsExactAndTheSameBytesEveryTime) {
  auto gz = gzipBody(body());
  ASSERT_TRUE(gz) << gz.error();
  EXPECT_EQ(static_cast<unsigned char>((*gz)[0]), 0x1f);  // a gzip member, for zcat
  EXPECT_EQ(static_cast<unsigned char>((*gz)[1]), 0x8b);
  EXPECT_LT(gz->size(), body().size() / 2);
  EXPECT_LE(gz->size(), gzipBound(body().size()));
  EXPECT_EQ(gzipBody(body()).value(), *gz);

  GunzipReader reader;
  for (int i = 0; i < 3; ++i) {  // one reader serves body after body
    auto back = reader.read(*gz, body().size());
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(*back == body());
  }
  auto empty = gzipBody("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(reader.read(*empty, 0).value(), "");
}

TEST(GzipBody, RefusesWhatIsNotTheRecordedBody) {
  const std::string gz = gzipBody(body()).value();
  std::string flipped = gz;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  std::string badCrc = gz;
  badCrc[badCrc.size() - 6] = static_cast<char>(badCrc[badCrc.size() - 6] ^ 1);
  struct Case {
    const char* what;
    std::string gz;
    std::size_t bytes;
    const char* error;
  };
  const Case cases[] = {
      {"grows beyond the record", gz, body().size() - 1, "inflates beyond the"},
      {"shorter than the record", gz, body().size() + 1, "inflates to"},
      {"bytes after the member", gz + "x", body().size(), "bytes after the gzip member"},
      {"a second member", gz + gz, body().size(), "bytes after the gzip member"},
      {"cut short", gz.substr(0, gz.size() - 10), body().size(), "cut short"},
      {"damaged data", flipped, body().size(), "gzip"},
      {"damaged check sum", badCrc, body().size(), "damaged gzip member"},
      {"not gzip", body(), body().size(), "damaged gzip member"},
      {"empty", "", 10, "cut short"},
  };
  GunzipReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = reader.read(c.gz, c.bytes);
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().message.find(c.error), std::string::npos) << got.error();
  }
  // The reader is still good after the refusals.
  EXPECT_TRUE(reader.read(gz, body().size()));
}

// A member with optional header fields: `flags` set and `fields` inserted after the 10-byte header.
std::string withHeaderFields(const std::string& gz, char flags, const std::string& fields) {
  std::string out = gz;
  out[3] = static_cast<char>(out[3] | flags);
  out.insert(10, fields);
  return out;
}

// read() takes a member in one call where it can and falls back to zlib otherwise; either way
// its answer, body or error text, is the one zlib gives.
TEST(GzipBody, TheQuickReadGivesWhatZlibGives) {
  const std::string gz = gzipBody(body()).value();
  std::string flipped = gz;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  const struct {
    const char* what;
    std::string gz;
    std::size_t bytes;
    bool good;
  } cases[] = {
      {"plain member", gz, body().size(), true},
      {"a file name in the header", withHeaderFields(gz, 0x08, std::string("body.json\0", 10)),
       body().size(), true},
      // zlib checks the header's CRC-16; the one-call decoder would skip it.
      {"a wrong header check sum", withHeaderFields(gz, 0x02, "\x01\x02"), body().size(), false},
      {"grows beyond the record", gz, body().size() - 1, false},
      {"shorter than the record", gz, body().size() + 1, false},
      {"bytes after the member", gz + "x", body().size(), false},
      {"cut short", gz.substr(0, gz.size() - 10), body().size(), false},
      {"damaged data", flipped, body().size(), false},
      {"header only", gz.substr(0, 10), 0, false},
      {"empty", "", 0, false},
  };
  GunzipReader reader;
  GunzipReader zlibOnly;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = reader.read(c.gz, c.bytes);
    auto want = zlibOnly.readWithZlib(c.gz, c.bytes);
    ASSERT_EQ(got.has_value(), c.good) << (got ? "" : got.error().message);
    ASSERT_EQ(want.has_value(), c.good);
    if (c.good) {
      EXPECT_TRUE(*got == *want && *got == body());
    } else {
      EXPECT_EQ(got.error().message, want.error().message);
    }
  }
}

}  // namespace
}  // namespace fennick::snapshot
