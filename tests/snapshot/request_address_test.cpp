// What a request address asks for, read from the address alone.
#include "snapshot/request_address.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fennick::snapshot {
namespace {

using namespace std::string_literals;

TEST(ClassifyAddress, TheTwoEndpointsAndEverythingElse) {
  struct Case {
    std::string url;
    RequestKind kind;
    std::string instId;
    std::string bar;
  };
  const std::string c = "http://h/api/v5/market/candles";
  // %2E%2E%2Fx%00y decodes to six characters with a NUL among them, so the expected text needs the
  // s suffix; a plain literal would end at the NUL. A plus sign stays a plus, and an empty instId
  // still counts as given.
  const Case cases[] = {
      {"http://h/api/v5/public/instruments?instType=SWAP", RequestKind::Instruments, "", ""},
      {"http://h/api/v5/public/instruments?instType=SPOT", RequestKind::Other, "", ""},
      {"http://x/api/v5/public/instruments?instType=SWAP", RequestKind::Other, "", ""},
      {c + "?instId=BTC-USDT-SWAP&bar=1H&limit=300", RequestKind::Candles, "BTC-USDT-SWAP", "1H"},
      {c + "?bar=1m&instId=A", RequestKind::Candles, "A", "1m"},
      {c + "?instId=%2E%2E%2Fx%00y&bar=1m", RequestKind::Candles, "../x\0y"s, "1m"},
      {c + "?instId=a+b&bar=2H", RequestKind::Candles, "a+b", "2H"},
      {c + "?limit=300&instId=&bar=1m", RequestKind::Candles, "", "1m"},
      {c + "?instId=A", RequestKind::Other, "", ""},
      {c + "?instId=A&bar=1m&instId=B", RequestKind::Other, "", ""},
      {c + "?instId=%4&bar=1m", RequestKind::Other, "", ""},
      {c + "?instId=%zz&bar=1m", RequestKind::Other, "", ""},
      {c + "X?instId=A&bar=1m", RequestKind::Other, "", ""},
      {c, RequestKind::Other, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.url);
    const RequestAddress a = classifyAddress(k.url, "http://h");
    EXPECT_EQ(a.kind, k.kind);
    EXPECT_EQ(a.instId, k.instId);
    EXPECT_EQ(a.bar, k.bar);
  }
  EXPECT_EQ(kindName(RequestKind::Instruments), "instruments");
  EXPECT_EQ(kindName(RequestKind::Candles), "candles");
  EXPECT_EQ(kindName(RequestKind::Other), "other");
}

}  // namespace
}  // namespace fennick::snapshot
