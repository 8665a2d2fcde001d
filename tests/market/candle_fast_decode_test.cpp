// Tests of the quick candle decoder: on every body it takes it must leave the record exactly as
// the general decoder does, and every body it declines must leave the record untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/candle_fast_decode.hpp"
#include "market/envelope_decode.hpp"
#include "support/candle_body.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::market {
namespace {

using detail::decodeCandleRespFast;

// A byte-order mark makes the quick decoder decline while the general one skips it, so the
// general decoder's answer for a body is the answer for the body behind a mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

CandleResp startingRecord() {
  return CandleResp{"old-code", "old-msg", {{"1", "2", "3", "4", "5", "6"}, {"7"}}};
}

void expectSameRecord(const CandleResp& got, const CandleResp& want) {
  EXPECT_EQ(got.Code, want.Code);
  EXPECT_EQ(got.Msg, want.Msg);
  EXPECT_EQ(got.Data, want.Data);
}

struct Case {
  std::string name;
  std::string body;
};

TEST(DecodeCandleRespFast, TakesPlainBodiesAndAgreesWithTheGeneralDecoder) {
  const std::string row = R"(["1700000040000","1","2","0.5","1.5","10","0.1","15","1"])";
  const std::vector<Case> cases = {
      {"usual body", R"({"code":"0","msg":"","data":[)" + row + "," + row + "]}"},
      {"keys in another order", R"({"data":[)" + row + R"(],"msg":"m","code":"0"})"},
      {"JSON whitespace between tokens",
       " \t\r\n{ \"code\" : \"0\" ,\n \"msg\":\"\", \"data\" : [ [ \"1\" , \"2\" ] , [ ] ] } "},
      {"text after the object is not read", R"({"code":"0","msg":"","data":[]}<html>{)"},
      {"empty data list", R"({"code":"0","msg":"","data":[]})"},
      {"empty rows and short rows", R"({"code":"0","msg":"","data":[[],["1"],["a","b","c"]]})"},
      {"only code: msg and data keep their values", R"({"code":"51001"})"},
      {"only data: code and msg keep their values", R"({"data":[["9"]]})"},
      {"empty object keeps everything", "{}"},
      {"error envelope", R"({"code":"50011","msg":"Too Many Requests","data":[]})"},
      {"printable punctuation inside strings", R"({"code":"0","msg":"a/b:{c}[d],e' ~","data":[]})"},
      {"exchange-sized body",
       testing::candleBodyOf(testing::walkCandles("BTC-USDT-SWAP", "1m", 300))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CandleResp general = startingRecord();
    const std::string marked = std::string(kByteOrderMark) + c.body;
    CandleResp probe = startingRecord();
    ASSERT_FALSE(decodeCandleRespFast(marked, probe)) << "the oracle must bypass the quick path";
    ASSERT_EQ(decodeCandleResp(marked, general), std::nullopt);

    CandleResp quick = startingRecord();
    ASSERT_TRUE(decodeCandleRespFast(c.body, quick));
    expectSameRecord(quick, general);
    for (const CandleRow& row : quick.Data) EXPECT_EQ(row.capacity(), row.size());

    CandleResp viaEntry = startingRecord();
    EXPECT_EQ(decodeCandleResp(c.body, viaEntry), std::nullopt);
    expectSameRecord(viaEntry, general);
  }
}

TEST(DecodeCandleRespFast, ReadsTheRowsInOrder) {
  CandleResp r;
  ASSERT_TRUE(
      decodeCandleRespFast(R"({"code":"0","msg":"ok","data":[["2","b"],["1","a","x"]]})", r));
  EXPECT_EQ(r.Code, "0");
  EXPECT_EQ(r.Msg, "ok");
  EXPECT_EQ(r.Data, (std::vector<CandleRow>{{"2", "b"}, {"1", "a", "x"}}));
}

TEST(DecodeCandleRespFast, DeclinesEverythingElseAndLeavesTheRecordAlone) {
  const std::vector<Case> cases = {
      {"empty body", ""},
      {"only whitespace", "  \n"},
      {"not an object", R"([["1","2"]])"},
      {"byte-order mark", std::string(kByteOrderMark) + R"({"code":"0","data":[]})"},
      {"escape in a string", R"({"code":"0","msg":"a\"b","data":[]})"},
      {"unicode escape", R"({"code":"0","msg":"\u00e9","data":[]})"},
      {"non-ASCII byte", "{\"code\":\"0\",\"msg\":\"\xC3\xA9\",\"data\":[]}"},
      {"control character", "{\"code\":\"0\",\"msg\":\"a\tb\",\"data\":[]}"},
      {"number element", R"({"code":"0","msg":"","data":[["1",2]]})"},
      {"null element", R"({"code":"0","msg":"","data":[["1",null]]})"},
      {"null row", R"({"code":"0","msg":"","data":[null]})"},
      {"null data", R"({"code":"0","msg":"","data":null})"},
      {"null code", R"({"code":null,"msg":"","data":[]})"},
      {"numeric code", R"({"code":0,"msg":"","data":[]})"},
      {"object row", R"({"code":"0","msg":"","data":[{"a":"1"}]})"},
      {"nested list in a row", R"({"code":"0","msg":"","data":[["1",["2"]]]})"},
      {"another key", R"({"code":"0","msg":"","data":[],"extra":"1"})"},
      {"repeated key", R"({"code":"0","code":"1","data":[]})"},
      {"repeated data", R"({"data":[["1"]],"data":[]})"},
      {"trailing comma in a row", R"({"code":"0","data":[["1",]]})"},
      {"trailing comma in data", R"({"code":"0","data":[["1"],]})"},
      {"trailing comma in the object", R"({"code":"0",})"},
      {"missing colon", R"({"code" "0"})"},
      {"truncated in a string", R"({"code":"0","msg":"","data":[["17000)"},
      {"truncated after data", R"({"code":"0","msg":"","data":[["1"]])"},
      {"unterminated object", R"({"code":"0")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CandleResp r = startingRecord();
    EXPECT_FALSE(decodeCandleRespFast(c.body, r));
    expectSameRecord(r, startingRecord());
  }
}

}  // namespace
}  // namespace fennick::market
