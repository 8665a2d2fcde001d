// Tests of the envelope decoders on bodies alone: first-value reading, key and type rules,
// null handling, the record kept across decodings, and malformed or hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/envelope_decode.hpp"

namespace fennick::market {
namespace {

using Rows = std::vector<CandleRow>;

// Two rows of unequal length, six texts and one, that none of the bodies below decodes to. Finding
// them in a record afterwards therefore proves that its earlier list was left in place, not
// rebuilt from the body.
const Rows kOldRows = {{"1", "2", "3", "4", "5", "6"}, {"7"}};

// Returns a new record on each call, so what one decoding writes cannot leak into the next case or
// into an expected value. The texts "old-code" and "old-msg" occur in no body, which makes a kept
// field easy to tell from a decoded one.
CandleResp oldCandleResp() {
  return CandleResp{"old-code", "old-msg", kOldRows};
}

// One decoding with its full outcome. The record is compared after failures as well, so a failing
// case also fixes which fields had been written before the error was met.
struct CandleCase {
  std::string name;
  std::string body;
  bool ok;
  CandleResp want;            // the record afterwards, starting from oldCandleResp()
  std::string errorContains;  // for failures
};

// Decodes each body over a filled record. The cases hold the decoder to writing fields in body
// order: with "code":"0" followed by "msg":false, Code becomes "0", Msg stays "old-msg" and the
// call fails, whereas a numeric code in first place leaves the whole record as it was.
TEST(DecodeCandleResp, Table) {
  // The same candle twice, as decoded texts and as JSON. The two must be changed together, because
  // the first two cases expect one from the other.
  const Rows one = {{"1700000040000", "1", "2", "0.5", "1.5", "10", "0.1", "15", "1"}};
  const std::string oneRow = R"([["1700000040000","1","2","0.5","1.5","10","0.1","15","1"]])";
  // Missing and null differ by field: a null code or msg keeps the old text, while a null data
  // empties the list and only a missing data keeps it. In the overflow case 1.5e999 is above the
  // largest double, about 1.8e308, and stands last, so code, msg and the empty list are already in
  // the record when the call fails.
  const std::vector<CandleCase> cases = {
      {"plain", R"({"code":"0","msg":"","data":)" + oneRow + "}", true, {"0", "", one}, ""},
      {"whitespace and other key order",
       " \n{ \"data\" : " + oneRow + R"( , "msg":"m","code":"0"} )",
       true,
       {"0", "m", one},
       ""},
      {"trailing text ignored",
       R"({"code":"0","msg":"","data":[]} <html>trailing)",
       true,
       {"0", "", {}},
       ""},
      {"second value ignored",
       R"({"code":"1","msg":"a"}{"code":"2","msg":"b"})",
       true,
       {"1", "a", kOldRows},
       ""},
      {"a number beyond the double range fails even under an ignored key",
       R"({"x":1,"y":{"a":[1,{"b":null}],"c":true},"code":"0","z":[[["q"]]],"msg":"","data":[],"w":1.5e999})",
       false,
       {"0", "", {}},
       "number overflow"},
      {"extra keys ignored",
       R"({"x":1,"y":{"a":[1,{"b":null}],"c":true},"code":"0","z":[[["q"]]],"msg":"","data":[]})",
       true,
       {"0", "", {}},
       ""},
      {"missing keys keep the old values", R"({})", true, oldCandleResp(), ""},
      {"null fields keep the old values", R"({"code":null,"msg":null})", true, oldCandleResp(), ""},
      {"null data is an empty list", R"({"code":"0","data":null})", true, {"0", "old-msg", {}}, ""},
      {"data replaces the old list",
       R"({"data":[["a"]]})",
       true,
       {"old-code", "old-msg", {{"a"}}},
       ""},
      {"null element reads as empty text",
       R"({"data":[["1",null,"3"]]})",
       true,
       {"old-code", "old-msg", {{"1", "", "3"}}},
       ""},
      {"a row keeps its first nine elements",
       R"({"data":[["1","2","3","4","5","6","7","8","9","10",null,"12"]]})",
       true,
       {"old-code", "old-msg", {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
       ""},
      {"elements past the ninth are still checked",
       R"({"data":[["1","2","3","4","5","6","7","8","9","10",11]]})", false, oldCandleResp(),
       "element is a number"},
      {"null row is an empty row",
       R"({"data":[null,["1"]]})",
       true,
       {"old-code", "old-msg", {{}, {"1"}}},
       ""},
      {"escapes decoded",
       R"({"code":"\u0030","msg":"a\"b\\c\n"})",
       true,
       {"0", "a\"b\\c\n", kOldRows},
       ""},
      {"later duplicate key wins",
       R"({"code":"1","code":"0"})",
       true,
       {"0", "old-msg", kOldRows},
       ""},
      {"top-level null leaves the record", "null", true, oldCandleResp(), ""},
      {"top-level list", R"([{"code":"0"}])", false, oldCandleResp(), "not an object"},
      {"top-level string", R"("code")", false, oldCandleResp(), "not an object"},
      {"top-level number", "0", false, oldCandleResp(), "not an object"},
      {"code as a number", R"({"code":0,"msg":"","data":[]})", false, oldCandleResp(),
       "\"code\" is a number"},
      {"msg as a bool",
       R"({"code":"0","msg":false})",
       false,
       {"0", "old-msg", kOldRows},
       "\"msg\" is a boolean"},
      {"code as an object", R"({"code":{"v":"0"}})", false, oldCandleResp(),
       "\"code\" is an object"},
      {"data as an object",
       R"({"code":"0","data":{}})",
       false,
       {"0", "old-msg", kOldRows},
       "\"data\" is an object"},
      {"data as a string", R"({"data":"rows"})", false, oldCandleResp(), "\"data\" is a string"},
      {"numeric element",
       R"({"code":"0","data":[["1700000040000",1,"2","0.5","1.5","10"]]})",
       false,
       {"0", "old-msg", kOldRows},
       "element is a number"},
      {"bool element", R"({"data":[["1",true]]})", false, oldCandleResp(), "element is a boolean"},
      {"list element", R"({"data":[["1",["2"]]]})", false, oldCandleResp(), "element is a list"},
      {"row as an object", R"({"data":[{"0":"1"}]})", false, oldCandleResp(), "row is an object"},
      {"row as a string", R"({"data":["1,2,3"]})", false, oldCandleResp(), "row is a string"},
      {"empty body", "", false, oldCandleResp(), "parse error"},
      {"blank body", " \r\n\t", false, oldCandleResp(), "parse error"},
      {"html page", "<html><body>502 Bad Gateway</body></html>", false, oldCandleResp(),
       "parse error"},
      {"cut off in a row",
       R"({"code":"0","msg":"","data":[["1700000040000","1","2)",
       false,
       {"0", "", kOldRows},
       "parse error"},
      {"cut off after the list",
       R"({"code":"0","msg":"","data":[])",
       false,
       {"0", "", {}},
       "parse error"},
      {"invalid utf-8 in a text is replaced",
       "{\"code\":\"\xff\"}",
       true,
       {"\xEF\xBF\xBD", "old-msg", kOldRows},
       ""},
      {"invalid utf-8 outside a text",
       "{\"code\":\"0\"\xff}",
       false,
       {"0", "old-msg", kOldRows},
       "parse error"},
      {"bad literal", R"({"code":nul})", false, oldCandleResp(), "parse error"},
  };
  for (const CandleCase& c : cases) {
    // Adds the case name to every failure reported in this pass, including those of the
    // comparisons at the end, which print no name themselves.
    SCOPED_TRACE(c.name);
    // Each case starts from the old values; reusing one record would make the cases depend on
    // their order.
    CandleResp got = oldCandleResp();
    auto err = decodeCandleResp(c.body, got);
    if (c.ok) {
      EXPECT_TRUE(err) << err.error();
    } else {
      // Must be an ASSERT, because the next line reads the error, which exists only after a
      // failure. A body that decodes against expectation therefore ends the test here and the
      // later cases do not run.
      ASSERT_FALSE(err);
      // Only a part of the message is matched, so the decoder may add a position or other detail
      // around it without breaking the table.
      EXPECT_NE(err.error().message.find(c.errorContains), std::string::npos) << err.error();
    }
    // Outside the branch on purpose: the three fields are checked after success and failure alike.
    EXPECT_EQ(got.Code, c.want.Code);
    EXPECT_EQ(got.Msg, c.want.Msg);
    EXPECT_EQ(got.Data, c.want.Data);
  }
}

// Writes all the openings, then all the closings: depth 2 with "[" and "]" gives "[[]]". With an
// opening such as {"a": the innermost object has no value, so that text is not valid JSON and
// serves only where the depth error must come first.
std::string nested(int depth, const std::string& open, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Checks both sides of the limit: 1 + 255 levels decode, 1 + 256 do not. The cap counts ignored
// values too, since the nesting here sits under a key the decoder does not use.
TEST(DecodeCandleResp, NestingIsCappedAt256Levels) {
  // The envelope object is level 1, so an ignored value may nest 255 levels more.
  CandleResp resp;
  EXPECT_TRUE(
      decodeCandleResp(R"({"x":)" + nested(kMaxJsonDepth - 1, "[", "]") + R"(,"code":"0"})", resp));
  // The code key comes after the nested value, so reading "0" shows that the decoder climbed back
  // through all 255 levels and went on with the envelope.
  EXPECT_EQ(resp.Code, "0");

  // The first two bodies pass the cap by a single level, once with lists and once with objects.
  // The last opens five million lists and closes none, so the depth has to be refused on the way
  // in, before the end of the input is reached.
  for (const std::string& body : {
           R"({"x":)" + nested(kMaxJsonDepth, "[", "]") + "}",
           R"({"x":)" + nested(kMaxJsonDepth, R"({"a":)", "}") + "}",
           R"({"x":)" + nested(100000, "[", "]") + "}",
           R"({"x":)" + std::string(5'000'000, '['),
       }) {
    CandleResp r;
    auto err = decodeCandleResp(body, r);
    ASSERT_FALSE(err);
    // Checking for any error would not be enough: the object body and the unclosed one are also
    // malformed, and a plain parse error would hide a cap that does not work.
    EXPECT_NE(err.error().message.find("nesting deeper than 256"), std::string::npos)
        << err.error();
  }
}

// The first row is good and the fault is in the second, at the number 4. The row already read must
// not show up in the record, so a new list may replace the old one only once it has been read to
// its end.
TEST(DecodeCandleResp, FailedDataListLeavesTheEarlierList) {
  CandleResp resp = oldCandleResp();
  auto err = decodeCandleResp(R"({"code":"0","data":[["1","2"],["3",4]]})", resp);
  ASSERT_FALSE(err);
  // Code came before the list and stays written, so a failed call can leave a record with a new
  // code beside old rows. Callers have to go by the returned error.
  EXPECT_EQ(resp.Code, "0");
  EXPECT_EQ(resp.Data, kOldRows);
}

// Both rows carry the open time 1597026383085, yet two rows are expected in body order: the
// decoder neither merges nor sorts by time.
TEST(DecodeCandleResp, ReadsTheDocumentedExampleWithEqualOpenTimes) {
  // The exchange's documented example response, irregular indentation included.
  const std::string body = R"({
    "code":"0",
    "msg":"",
    "data":[
     [
        "1597026383085",
        "3.721",
        "3.743",
        "3.677",
        "3.708",
        "8422410",
        "22698348.04828491",
        "12698348.04828491",
        "0"
    ],
    [
        "1597026383085",
        "3.731",
        "3.799",
        "3.494",
        "3.72",
        "24912403",
        "67632347.24399722",
        "37632347.24399722",
        "1"
    ]
    ]
})";
  CandleResp resp;
  ASSERT_TRUE(decodeCandleResp(body, resp));
  EXPECT_EQ(resp.Code, "0");
  // Ends the test when a row is missing, since the next check indexes the second one.
  ASSERT_EQ(resp.Data.size(), 2u);
  EXPECT_EQ(resp.Data[1], (CandleRow{"1597026383085", "3.731", "3.799", "3.494", "3.72", "24912403",
                                     "67632347.24399722", "37632347.24399722", "1"}));
}

// One SPOT entry of the exchange's documented instrument list, with nested and non-text keys.
const std::string kDocEntry = R"({
  "alias": "", "baseCcy": "BTC", "ctType": "", "futureSettlement": false, "instId": "BTC-USDT",
  "instType": "SPOT", "lotSz": "0.00000001", "tradeQuoteCcyList": ["USDT"], "settleCcy": "",
  "state": "live", "instIdCode": 1000000000,
  "upcChg": [{"param": "tickSz", "newValue": "0.0001", "effTime": "1704876947000"}]
})";

// Like CandleCase, the record is compared whether or not the decoding succeeds. The error text is
// read only for cases with ok set to false.
struct InstrumentCase {
  std::string name;
  std::string body;
  bool ok;
  InstrumentResp want;  // starting from {"old-code","old-msg",{old}}
  std::string errorContains;
};

// Runs the instrument decoder through the same envelope rules and adds those of the entries: a
// missing or null field stays empty instead of taking anything from the old list, and a wrong type
// in one entry fails the whole call and keeps the old list.
TEST(DecodeInstrumentResp, Table) {
  // The values are positional: instId, state, settleCcy, ctType. All four are texts, so a swapped
  // pair would still compile.
  const Instrument old{"OLD-USDT-SWAP", "live", "USDT", "linear"};
  const Instrument btc{"BTC-USDT-SWAP", "live", "USDT", "linear"};
  // The last three keys hold a number, a boolean and a list, types that would be refused under a
  // named key, and must be skipped without an error.
  const std::string btcJson =
      R"({"instId":"BTC-USDT-SWAP","state":"live","settleCcy":"USDT","ctType":"linear","instIdCode":10459,"futureSettlement":false,"tradeQuoteCcyList":[]})";
  // In the 404 body the numeric code comes first, so the call fails there and the later msg "Not
  // Found" never reaches the record. In the state case the code "0" is already written when entry
  // A fails, so only the list stays old.
  const std::vector<InstrumentCase> cases = {
      {"plain", R"({"code":"0","msg":"","data":[)" + btcJson + "]}", true, {"0", "", {btc}}, ""},
      {"documented entry with nested keys",
       R"({"code":"0","msg":"","data":[)" + kDocEntry + "]}",
       true,
       {"0", "", {{"BTC-USDT", "live", "", ""}}},
       ""},
      {"missing entry keys stay empty",
       R"({"data":[{"instId":"A"},{}]})",
       true,
       {"old-code", "old-msg", {{"A", "", "", ""}, {}}},
       ""},
      {"null entry fields stay empty",
       R"({"data":[{"instId":"A","state":null}]})",
       true,
       {"old-code", "old-msg", {{"A", "", "", ""}}},
       ""},
      {"null entry is an empty instrument",
       R"({"data":[null]})",
       true,
       {"old-code", "old-msg", {{}}},
       ""},
      {"null data is an empty list", R"({"code":"0","data":null})", true, {"0", "old-msg", {}}, ""},
      {"missing data keeps the old list", R"({"code":"1","msg":"x"})", true, {"1", "x", {old}}, ""},
      {"trailing text ignored",
       R"({"code":"0","msg":"","data":[]}garbage)",
       true,
       {"0", "", {}},
       ""},
      {"a data key inside an entry is ignored",
       R"({"data":[{"data":5,"instId":"A"}]})",
       true,
       {"old-code", "old-msg", {{"A", "", "", ""}}},
       ""},
      {"case differs: not the named key",
       R"({"Code":"0","data":[{"InstId":"A"}]})",
       true,
       {"old-code", "old-msg", {{}}},
       ""},
      {"code as a number (captured 404 body)",
       R"({"code":404,"data":{},"detailMsg":"","error_code":"404","error_message":"Not Found","msg":"Not Found"})",
       false,
       {"old-code", "old-msg", {old}},
       "\"code\" is a number"},
      {"state as a number",
       R"({"code":"0","data":[{"instId":"A","state":1}]})",
       false,
       {"0", "old-msg", {old}},
       "\"state\" is a number"},
      {"instId as a list",
       R"({"data":[{"instId":["A"]}]})",
       false,
       {"old-code", "old-msg", {old}},
       "\"instId\" is a list"},
      {"entry as a list",
       R"({"data":[["A"]]})",
       false,
       {"old-code", "old-msg", {old}},
       "entry is a list"},
      {"entry as a string",
       R"({"data":["A"]})",
       false,
       {"old-code", "old-msg", {old}},
       "entry is a string"},
      {"data as an object",
       R"({"data":{}})",
       false,
       {"old-code", "old-msg", {old}},
       "\"data\" is an object"},
      {"top-level list", "[]", false, {"old-code", "old-msg", {old}}, "not an object"},
      {"empty body", "", false, {"old-code", "old-msg", {old}}, "parse error"},
      {"rate-limit body without data",
       R"({"msg": "Too Many Requests", "code": "50011"})",
       true,
       {"50011", "Too Many Requests", {old}},
       ""},
  };
  for (const InstrumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record with one old instrument, so a kept list has one element and an emptied one
    // has none.
    InstrumentResp got{"old-code", "old-msg", {old}};
    auto err = decodeInstrumentResp(c.body, got);
    if (c.ok) {
      EXPECT_TRUE(err) << err.error();
    } else {
      // Guards the read of the error on the next line, as in the candle table.
      ASSERT_FALSE(err);
      EXPECT_NE(err.error().message.find(c.errorContains), std::string::npos) << err.error();
    }
    // Compared on both paths, since failing cases state the partly written record they expect.
    EXPECT_EQ(got.Code, c.want.Code);
    EXPECT_EQ(got.Msg, c.want.Msg);
    EXPECT_EQ(got.Data, c.want.Data);
  }
}

// The envelope, the data list and the entry are levels 1 to 3, so the 254th nested list is level
// 257 and already too deep. The cap therefore runs on from the envelope into the entries and does
// not start again at each one.
TEST(DecodeInstrumentResp, NestingIsCapped) {
  InstrumentResp resp;
  auto err =
      decodeInstrumentResp(R"({"data":[{"x":)" + nested(kMaxJsonDepth, "[", "]") + "}]}", resp);
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().message.find("nesting deeper than 256"), std::string::npos) << err.error();
}

}  // namespace
}  // namespace fennick::market
