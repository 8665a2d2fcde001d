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

}  // namespace
}  // namespace fennick::snapshot
