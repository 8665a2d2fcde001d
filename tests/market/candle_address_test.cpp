// The candle download's address: what is built reads back as what was asked for.
#include "market/candle_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fennick::market {
namespace {

TEST(CandleAddress, BuiltAddressesReadBackAsTheirSymbolAndBar) {
  struct Case {
    std::string inst;
    std::string bar;
  };
  // The values are picked to break a careless encoder: "&bar=1m" would add a second parameter,
  // "%41" must not come back as "A", and the zero byte needs the explicit length 3.
  const Case cases[] = {
      {"BTC-USDT-SWAP", "1m"},
      {"ETH-USDT-SWAP", "2H"},
      {"a.b_c~d", "15m"},
      {"x y&bar=1m", "1 m"},
      {"%41", "+"},
      {std::string("n\0l", 3), "\n"},
      {"\xE2\x82\xAC-USDT-SWAP", "1Dutc"},
  };
  const std::string prefix = std::string("B") + std::string(kCandlesPath) + "?";
  for (const Case& c : cases) {
    const std::string url = candlesUrl("B", c.inst, c.bar, 300);
    // Asserted, not expected, because the substr below relies on the url being at least as long as
    // the prefix.
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    const auto back = readCandleQuery(std::string_view(url).substr(prefix.size()));
    ASSERT_TRUE(back) << url;
    EXPECT_EQ(back->instId, c.inst) << url;
    EXPECT_EQ(back->bar, c.bar) << url;
  }
}

TEST(CandleAddress, QueriesWithoutOneOfEachParameterAreNotRead) {
  const char* refused[] = {
      "instId=A",
      "bar=1m",
      "instId=A&bar=1m&bar=1m",
      "instId=A&instId=B&bar=1m",
      "instId=%4&bar=1m",
      "instId=A&bar=%zz",
      "",
  };
  for (const char* q : refused) EXPECT_FALSE(readCandleQuery(q)) << q;
  // Order is free, and a parameter of another name or without "=" is passed over. "%2D" becomes
  // "-", while "+" stays a plus and does not turn into a space.
  const auto loose = readCandleQuery("limit=3&x&bar=1H&instId=A%2DB+C");
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->instId, "A-B+C");
  EXPECT_EQ(loose->bar, "1H");
}

}  // namespace
}  // namespace fennick::market
