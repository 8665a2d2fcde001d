// Tests of the quick candle decoder: on every body it takes it must leave the record exactly as
// the general decoder does, and every body it declines must leave the record untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/candle_fast_decode.hpp"
#include "market/candles.hpp"
#include "market/envelope_decode.hpp"
#include "support/candle_body.hpp"
#include "support/series_match.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::market {
namespace {

using detail::decodeCandleRespFast;
using detail::quickCandleSeries;

// A byte-order mark makes the quick decoder decline while the general one skips it, so the
// general decoder's answer for a body is the answer for the body behind a mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every field starts with a recognisable old value, so a test can tell a field that was left alone
// from one that was overwritten or cleared. After {"code":"51001"}, for instance, "old-msg" and
// both old rows must still be there.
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
  // Each body is decoded three times from the same starting record: behind a mark by the general
  // decoder, directly by the quick one, and through the common entry point. All three records must
  // agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CandleResp general = startingRecord();
    const std::string marked = std::string(kByteOrderMark) + c.body;
    CandleResp probe = startingRecord();
    // If the quick decoder took the marked body, the comparison below could end up checking it
    // against itself.
    ASSERT_FALSE(decodeCandleRespFast(marked, probe)) << "the oracle must bypass the quick path";
    // The entry point returns an optional error, so nullopt means the body decoded.
    ASSERT_EQ(decodeCandleResp(marked, general), std::nullopt);

    CandleResp quick = startingRecord();
    ASSERT_TRUE(decodeCandleRespFast(c.body, quick));
    expectSameRecord(quick, general);
    // A row must hold no spare capacity, which rules out leftovers from growing it element by
    // element. Old rows kept by a body without data are checked as well.
    for (const CandleRow& row : quick.Data) EXPECT_EQ(row.capacity(), row.size());

    CandleResp viaEntry = startingRecord();
    // The caller's view: whichever decoder the entry point picks for the unmarked body, the record
    // must come out the same.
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
  // Row "2" stays ahead of row "1", and rows may differ in length. Decoding does not sort;
  // ordering by open time belongs to the step that builds the series.
  EXPECT_EQ(r.Data, (std::vector<CandleRow>{{"2", "b"}, {"1", "a", "x"}}));
}

TEST(DecodeCandleRespFast, DeclinesEverythingElseAndLeavesTheRecordAlone) {
  // Being declined does not make a body bad. An escape, a mark or a null data list is left to the
  // general decoder, which may well accept it. Several cases go wrong only late, such as "repeated
  // data", where a whole list has been read before the second one shows up.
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
    // Compared with a fresh starting record, so a decoder that wrote a code or some rows before
    // giving up is caught. The general decoder runs on the same record next, and for a key the
    // body lacks it keeps what it finds there.
    expectSameRecord(r, startingRecord());
  }
}

// What a download makes of a body the slow way: the record decoded, code "0" required, then the
// rows turned into a series.
std::optional<CandleResult> seriesTheSlowWay(std::string_view body) {
  CandleResp resp;
  // A returned error counts as true here, so the code is looked at only after a successful decode.
  // It is compared as text: "00" is not "0".
  if (decodeCandleResp(body, resp) || resp.Code != "0") return std::nullopt;
  return seriesFromRows(resp.Data);
}

void expectSameSeries(const CandleResult& got, const CandleResult& want) {
  EXPECT_EQ(got.error, want.error);
  // The size must match before the loop indexes both lists. A failed ASSERT leaves only this
  // helper, not the test that called it.
  ASSERT_EQ(got.candles.size(), want.candles.size());
  for (std::size_t i = 0; i < want.candles.size(); ++i) {
    SCOPED_TRACE(i);
    const Candle& g = got.candles[i];
    const Candle& w = want.candles[i];
    EXPECT_EQ(g.OpenTime, w.OpenTime);
    // The prices and the volume are compared by bits because == treats 0.0 and -0.0 as equal, and
    // a "-0" in a row must keep its sign on both paths.
    for (auto field :
         {&Candle::Open, &Candle::High, &Candle::Low, &Candle::Close, &Candle::Volume}) {
      EXPECT_EQ(testing::bitsOf(g.*field), testing::bitsOf(w.*field));
    }
  }
}

TEST(QuickCandleSeries, GivesTheSeriesOfAGoodPlainBodyAsTheSlowWayDoes) {
  // Four of the ten rows survive, with open times 1, 2, 2, 3, and the two candles at 2 stay in
  // response order. The others are too short or hold a time or number that does not parse. Four
  // candles are too few for a download, so the error is compared as well as the candles.
  std::string mixed = R"({"code":"0","msg":"","data":[)";
  // Out of order, equal open times (response order kept), short rows, rows that do not parse,
  // extra elements, a negative zero.
  mixed += R"(["3","1","2","0.5","1.5","10"],["1","-0","2","0.5","1.5","10","x"],)";
  mixed += R"(["2","1","2","0.5","1.5","10"],["2","9","9","9","9","9"],["4","1","2"],[],)";
  mixed += R"(["5","0x1F","2","0.5","1.5","10"],["6","inf","2","0.5","1.5","10"],)";
  mixed += R"(["x","1","2","0.5","1.5","10"],["7","1","2","0.5","1.5",""]]})";
  const std::vector<Case> cases = {
      {"exchange-sized body",
       testing::candleBodyOf(testing::walkCandles("BTC-USDT-SWAP", "1H", 300))},
      {"the exchange's newest-first order, 100 rows",
       testing::candleBodyOf(testing::walkCandles("ETH-USDT-SWAP", "5m", 100))},
      {"mixed rows, too few", mixed},
      {"empty data list", R"({"code":"0","msg":"","data":[]})"},
      {"whitespace and another key order", " {\"data\" : [ ] , \"code\" : \"0\" } "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto want = seriesTheSlowWay(c.body);
    // The slow way has to succeed first, otherwise there would be no series to compare with.
    ASSERT_TRUE(want.has_value());
    const auto got = quickCandleSeries(c.body);
    ASSERT_TRUE(got.has_value());
    expectSameSeries(*got, *want);
  }
}

TEST(QuickCandleSeries, LeavesEveryOtherBodyToTheRecord) {
  // A complete, well-formed row, so the bodies built around it are turned down because of their
  // envelope and not because of the row.
  const std::string row = R"(["1700000040000","1","2","0.5","1.5","10"])";
  const std::vector<Case> cases = {
      // A download keeps the code and rows of an earlier attempt when a body lacks them, so
      // these must go through its record.
      {"no data", R"({"code":"0","msg":""})"},
      {"no code", R"({"msg":"","data":[)" + row + "]}"},
      {"error code", R"({"code":"50011","msg":"Too Many Requests","data":[)" + row + "]}"},
      {"code 00", R"({"code":"00","data":[]})"},
      {"empty object", "{}"},
      {"escape in a row", R"({"code":"0","data":[["1\u0030","1","2","0.5","1.5","10"]]})"},
      {"null element", R"({"code":"0","data":[["1",null,"2","0.5","1.5","10"]]})"},
      {"byte-order mark", std::string(kByteOrderMark) + R"({"code":"0","data":[]})"},
      {"truncated", R"({"code":"0","data":[)" + row},
      {"not JSON", "<html>busy</html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional means "use the record instead", not that the download failed. A body with
    // a null element still decodes there and loses only that row.
    EXPECT_FALSE(quickCandleSeries(c.body).has_value());
  }
}

}  // namespace
}  // namespace fennick::market
