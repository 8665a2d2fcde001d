// Tests of the quick path of a candle download: on every body it takes it must give exactly the
// series that decoding the record and building the series give, and it must decline every other
// body, which then goes through the download's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/candle_series.hpp"
#include "market/envelope_decode.hpp"
#include "market/quick_series.hpp"
#include "support/candle_body.hpp"
#include "support/series_match.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::market {
namespace {

// A byte-order mark makes the quick path decline while the general decoder skips it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Case {
  std::string name;
  std::string body;
};

// What a download makes of a body the slow way: the record decoded, code "0" required, then the
// rows turned into a series.
std::optional<CandleResult> seriesTheSlowWay(std::string_view body) {
  CandleResp resp;
  if (!decodeCandleResp(body, resp) || resp.Code != "0") return std::nullopt;
  return seriesFromRows(resp.Data);
}

void expectSameSeries(const CandleResult& got, const CandleResult& want) {
  EXPECT_EQ(got.error, want.error);
  ASSERT_EQ(got.candles.size(), want.candles.size());
  for (std::size_t i = 0; i < want.candles.size(); ++i) {
    SCOPED_TRACE(i);
    const Candle& g = got.candles[i];
    const Candle& w = want.candles[i];
    EXPECT_EQ(g.OpenTime, w.OpenTime);
    for (auto field :
         {&Candle::Open, &Candle::High, &Candle::Low, &Candle::Close, &Candle::Volume}) {
      EXPECT_EQ(testing::bitsOf(g.*field), testing::bitsOf(w.*field));
    }
  }
}

TEST(QuickCandleSeries, GivesTheSeriesOfAGoodPlainBodyAsTheSlowWayDoes) {
  const std::string row = R"(["1700000040000","1","2","0.5","1.5","10","0.1","15","1"])";
  std::string mixed = R"({"code":"0","msg":"","data":[)";
  // Out of order, equal open times (response order kept), short rows, rows that do not parse,
  // extra elements, a negative zero.
  mixed += R"(["3","1","2","0.5","1.5","10"],["1","-0","2","0.5","1.5","10","x"],)";
  mixed += R"(["2","1","2","0.5","1.5","10"],["2","9","9","9","9","9"],["4","1","2"],[],)";
  mixed += R"(["5","0x1F","2","0.5","1.5","10"],["6","inf","2","0.5","1.5","10"],)";
  mixed += R"(["x","1","2","0.5","1.5","10"],["7","1","2","0.5","1.5",""],)";
  // Rows that leave the exchange's own form only after their first strings.
  mixed += R"(["8","1","2","0.5","1.5","10" ,"x"],["9","1","2","0.5","1.5","1e1","y"],)";
  mixed += R"(["10","1","2","0.5","1.5","10","x" ],["11","1","2","0.5","1.5","10",""],)";
  mixed += R"(["12","1","2","0.5","1.5"]]})";
  const std::vector<Case> cases = {
      {"exchange-sized body",
       testing::candleBodyOf(testing::walkCandles("BTC-USDT-SWAP", "1H", 300))},
      {"the exchange's newest-first order, 100 rows",
       testing::candleBodyOf(testing::walkCandles("ETH-USDT-SWAP", "5m", 100))},
      {"mixed rows, too few", mixed},
      {"empty data list", R"({"code":"0","msg":"","data":[]})"},
      {"keys in another order", R"({"data":[)" + row + R"(],"msg":"m","code":"0"})"},
      {"JSON whitespace between tokens",
       " \t\r\n{ \"code\" : \"0\" ,\n \"msg\":\"\", \"data\" : [ [ \"1\" , \"2\" ] , [ ] ] } "},
      {"text after the object is not read", R"({"code":"0","msg":"","data":[]}<html>{)"},
      {"printable punctuation inside strings", R"({"code":"0","msg":"a/b:{c}[d],e' ~","data":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto want = seriesTheSlowWay(c.body);
    ASSERT_TRUE(want.has_value());
    const auto got = quickCandleSeries(c.body);
    ASSERT_TRUE(got.has_value());
    expectSameSeries(*got, *want);
  }
}

TEST(QuickCandleSeries, LeavesEveryOtherBodyToTheRecord) {
  const std::string row = R"(["1700000040000","1","2","0.5","1.5","10"])";
  const std::vector<Case> cases = {
      // A download keeps the code and rows of an earlier attempt when a body lacks them, so
      // these must go through its record.
      {"no data", R"({"code":"0","msg":""})"},
      {"no code", R"({"msg":"","data":[)" + row + "]}"},
      {"error code", R"({"code":"50011","msg":"Too Many Requests","data":[)" + row + "]}"},
      {"code 00", R"({"code":"00","data":[]})"},
      {"empty object", "{}"},
      // Everything outside the plain form.
      {"empty body", ""},
      {"only whitespace", "  \n"},
      {"not an object", R"([["1","2"]])"},
      {"not JSON", "<html>busy</html>"},
      {"byte-order mark", std::string(kByteOrderMark) + R"({"code":"0","data":[]})"},
      {"escape in a string", R"({"code":"0","msg":"a\"b","data":[]})"},
      {"escape in a row", R"({"code":"0","data":[["1\u0030","1","2","0.5","1.5","10"]]})"},
      {"non-ASCII byte", "{\"code\":\"0\",\"msg\":\"\xC3\xA9\",\"data\":[]}"},
      {"control character", "{\"code\":\"0\",\"msg\":\"a\tb\",\"data\":[]}"},
      {"number element", R"({"code":"0","msg":"","data":[["1",2]]})"},
      {"null element", R"({"code":"0","data":[["1",null,"2","0.5","1.5","10"]]})"},
      {"null row", R"({"code":"0","msg":"","data":[null]})"},
      {"null data", R"({"code":"0","msg":"","data":null})"},
      {"null code", R"({"code":null,"msg":"","data":[]})"},
      {"numeric code", R"({"code":0,"msg":"","data":[]})"},
      {"object row", R"({"code":"0","msg":"","data":[{"a":"1"}]})"},
      {"nested list in a row", R"({"code":"0","msg":"","data":[["1",["2"]]]})"},
      {"another key", R"({"code":"0","msg":"","data":[],"extra":"1"})"},
      {"repeated key", R"({"code":"0","code":"1","data":[]})"},
      {"repeated data", R"({"code":"0","data":[["1"]],"data":[]})"},
      {"trailing comma in a row", R"({"code":"0","data":[["1",]]})"},
      {"trailing comma in data", R"({"code":"0","data":[["1"],]})"},
      {"trailing comma in the object", R"({"code":"0",})"},
      {"missing colon", R"({"code" "0"})"},
      {"truncated in a string", R"({"code":"0","msg":"","data":[["17000)"},
      {"truncated after data", R"({"code":"0","msg":"","data":[["1"]])"},
      {"truncated", R"({"code":"0","data":[)" + row},
      // Rows that leave the plain form only after their six numbers.
      {"escape after a row's numbers", R"({"code":"0","data":[["1","2","3","4","5","6","a\b"]]})"},
      {"control byte after a row's numbers",
       "{\"code\":\"0\",\"data\":[[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"a\x01\"]]}"},
      {"number after a row's numbers", R"({"code":"0","data":[["1","2","3","4","5","6",7]]})"},
      {"trailing comma after a row's numbers",
       R"({"code":"0","data":[["1","2","3","4","5","6",]]})"},
      {"truncated after a row's numbers", R"({"code":"0","data":[["1","2","3","4","5","6")"},
      {"truncated in a row's last string", R"({"code":"0","data":[["1","2","3","4","5","6","ab)"},
      {"unterminated last string of a row",
       "{\"code\":\"0\",\"data\":[[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"a\x01]]}"},
      {"unterminated object", R"({"code":"0")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(quickCandleSeries(c.body).has_value());
  }
}

}  // namespace
}  // namespace fennick::market
