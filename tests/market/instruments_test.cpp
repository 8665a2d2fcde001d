// Tests of getJSON and fetchInstruments against a fake exchange: statuses, decoding, the
// exchange's code, retries with their pauses, transport failures and the record kept across
// attempts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "market/envelope_decode.hpp"
#include "market/instruments.hpp"
#include "support/fake_exchange.hpp"
#include "support/test_env.hpp"

namespace fennick::market {
namespace {

using testing::FakeExchange;
using testing::Reply;
using testing::replySequence;
using testing::TestEnv;

// Both entries carry keys that Instrument has no place for, so each decode of them also checks
// that unknown strings, numbers, booleans and empty arrays are passed over.
const std::string kBtcEntry =
    R"({"alias":"","ctType":"linear","ctVal":"0.01","futureSettlement":false,"instId":"BTC-USDT-SWAP","instIdCode":10459,"settleCcy":"USDT","state":"live","tradeQuoteCcyList":[],"uly":"BTC-USDT"})";
// The unknown key here holds an array of objects, so skipping it means walking over nested values
// before the entry's closing brace is found.
const std::string kInverseEntry =
    R"({"ctType":"inverse","instId":"BTC-USD-SWAP","settleCcy":"BTC","state":"live","upcChg":[{"param":"tickSz","newValue":"0.1"}]})";
// The aggregate is filled in the order instId, state, settleCcy, ctType, which is not the order of
// the keys in the entry text. Reordering the fields of Instrument would silently change what these
// two constants mean.
const Instrument kBtc{"BTC-USDT-SWAP", "live", "USDT", "linear"};
const Instrument kInverse{"BTC-USD-SWAP", "live", "BTC", "inverse"};
const std::string kTwoEntries =
    R"({"code":"0","msg":"","data":[)" + kBtcEntry + "," + kInverseEntry + "]}";

// The pause grows by 700 with each failed attempt: 700, 1400, 2100. There are three pauses for
// three requests, so the last failed attempt is followed by a pause too.
const std::vector<std::int64_t> kAllPauses = {700, 1400, 2100};

// One row of the table below: what the exchange answers, and what fetchInstruments must return,
// request and wait for in response.
struct Scenario {
  std::string name;
  std::vector<Reply> replies;  // one per request, the last repeated
  std::vector<Instrument> want;
  // Compared with the whole message, not a part of it, so a change in the wording or spacing of an
  // error breaks the row. That includes the trailing space in "http 503 " when the body is empty.
  std::string wantError;  // empty: success
  int requests;
  // One entry per failed attempt that leads to a retry or to giving up. A success adds none, and
  // neither does an answer that decodes but carries a code other than "0".
  std::vector<std::int64_t> pauses;
};

// The rows separate two kinds of failure. A status outside 200 to 299 or a body that does not
// decode is tried three times, and the last failure is reported. A body that decodes with a code
// other than exactly "0" ends the call after that one request, with the exchange's code and
// message in the error.
TEST(FetchInstruments, Scenarios) {
  // The letter changes at 150 and 250, so the expected first 200 bytes are 150 a's and 50 b's. A
  // cut at the wrong length, or one taken from the end of the body, would not match.
  const std::string body500 = std::string(150, 'a') + std::string(100, 'b') + std::string(250, 'c');
  // In the row about surviving fields, the first body stores code "5" and msg "m" before data
  // fails as a number. The second body decodes, but its nulls leave both fields alone, so the call
  // ends with "okx code=5 msg=m" after two requests and one pause of 700.
  const std::vector<Scenario> cases = {
      {"empty list", {{200, R"({"code":"0","msg":"","data":[]})"}}, {}, "", 1, {}},
      {"two entries, extra keys ignored", {{200, kTwoEntries}}, {kBtc, kInverse}, "", 1, {}},
      {"status 299 is decoded", {{299, kTwoEntries}}, {kBtc, kInverse}, "", 1, {}},
      {"trailing text after the object",
       {{200, kTwoEntries + "\n<!-- cached -->"}},
       {kBtc, kInverse},
       "",
       1,
       {}},
      {"null data", {{200, R"({"code":"0","msg":"","data":null})"}}, {}, "", 1, {}},
      {"code 1 ends at once",
       {{200, R"({"code":"1","msg":"x","data":[]})"}},
       {},
       "okx code=1 msg=x",
       1,
       {}},
      {"missing code", {{200, R"({"msg":"m","data":[]})"}}, {}, "okx code= msg=m", 1, {}},
      {"code 00", {{200, R"({"code":"00","msg":"","data":[]})"}}, {}, "okx code=00 msg=", 1, {}},
      {"code with a space",
       {{200, R"({"code":" 0","msg":"","data":[]})"}},
       {},
       "okx code= 0 msg=",
       1,
       {}},
      {"empty code", {{200, R"({"code":"","msg":"","data":[]})"}}, {}, "okx code= msg=", 1, {}},
      {"numeric code fails decoding and is retried",
       {{200, R"({"code":0,"msg":"","data":[]})"}},
       {},
       "json: \"code\" is a number, not a string",
       3,
       kAllPauses},
      {"numeric code, then a good body",
       {{200, R"({"code":0,"msg":"","data":[]})"}, {200, kTwoEntries}},
       {kBtc, kInverse},
       "",
       2,
       {700}},
      {"503 with an empty body", {{503, ""}}, {}, "http 503 ", 3, kAllPauses},
      {"404 with 500 bytes keeps the first 200",
       {{404, body500}},
       {},
       "http 404 " + body500.substr(0, 200),
       3,
       kAllPauses},
      {"300 is a failure",
       {{300, kTwoEntries}},
       {},
       "http 300 " + kTwoEntries.substr(0, 200),
       3,
       kAllPauses},
      {"rate limit with its body",
       {{429, R"({"msg":"Too Many Requests","code":"50011"})"}},
       {},
       R"(http 429 {"msg":"Too Many Requests","code":"50011"})",
       3,
       kAllPauses},
      {"5xx, then success",
       {{500, "oops"}, {502, ""}, {200, kTwoEntries}},
       {kBtc, kInverse},
       "",
       3,
       {700, 1400}},
      {"html body on every attempt",
       {{200, "<html><body>Service Unavailable</body></html>", "text/html"}},
       {},
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '<'",
       3,
       kAllPauses},
      {"empty 200 body",
       {{200, ""}},
       {},
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal",
       3,
       kAllPauses},
      {"a failed attempt's fields survive a null in the next",
       {{200, R"({"code":"5","msg":"m","data":7})"},
        {200, R"({"code":null,"msg":null,"data":[]})"}},
       {},
       "okx code=5 msg=m",
       2,
       {700}},
      {"only the last failure is reported",
       {{503, "first"}, {200, "{"}, {404, "last"}},
       {},
       "http 404 last",
       3,
       kAllPauses},
  };
  for (const Scenario& c : cases) {
    SCOPED_TRACE(c.name);
    // The exchange and the environment are created anew for each row, so request counts and
    // recorded pauses never carry over from the row before.
    FakeExchange ex;
    ex.onInstruments(c.replies);
    TestEnv env;
    auto got = fetchInstruments(env, ex.base());
    if (c.wantError.empty()) {
      // The result must be checked before it is dereferenced. A failed ASSERT leaves the whole
      // test function, so the rows after it are not run.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, c.want);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.wantError);
    }
    EXPECT_EQ(ex.instrumentRequests(), c.requests);
    EXPECT_EQ(env.pauses(), c.pauses);
  }
}

TEST(FetchInstruments, AsksForSwapsWithTheUserAgent) {
  FakeExchange ex;
  ex.onInstruments({Reply{200, kTwoEntries}});
  TestEnv env;
  ASSERT_TRUE(fetchInstruments(env, ex.base()).has_value());
  // The size is asserted before seen[0] is read, since indexing an empty vector would be
  // undefined.
  const auto seen = ex.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/api/v5/public/instruments?instType=SWAP");
  EXPECT_EQ(seen[0].userAgent, "fennick/1.0");
}

// There is no fake exchange to count requests here, so the three recorded pauses are the evidence
// that three attempts were made.
TEST(FetchInstruments, TransportFailureIsRetriedAndNamesTheRequest) {
  const std::string base = testing::closedBase();
  TestEnv env;
  auto got = fetchInstruments(env, base);
  ASSERT_FALSE(got.has_value());
  const std::string prefix = "GET \"" + base + "/api/v5/public/instruments?instType=SWAP\": ";
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with the prefix. The transport's own wording after it is left open, but must
  // not be empty.
  EXPECT_EQ(got.error().message.rfind(prefix, 0), 0u) << got.error();
  EXPECT_GT(got.error().message.size(), prefix.size());
  EXPECT_EQ(env.pauses(), kAllPauses);
}

TEST(FetchInstruments, ConnectionDroppedOnceThenSuccess) {
  FakeExchange ex;
  Reply dropped{200, kTwoEntries};
  dropped.cutAfter = 10;  // the announced body never arrives whole
  ex.onInstruments({dropped, Reply{200, kTwoEntries}});
  TestEnv env;
  auto got = fetchInstruments(env, ex.base());
  ASSERT_TRUE(got.has_value()) << got.error();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(*got, (std::vector<Instrument>{kBtc, kInverse}));
  EXPECT_EQ(ex.instrumentRequests(), 2);
  // The braces build a list with the single element 700, not 700 zeros.
  EXPECT_EQ(env.pauses(), std::vector<std::int64_t>{700});
}

TEST(FetchInstruments, ConnectionDroppedEveryTimeReportsTheTransportFailure) {
  FakeExchange ex;
  Reply dropped{200, kTwoEntries};
  // The reply announces status 200, yet the error must name the request and not a status. As the
  // last reply is repeated, every attempt is dropped the same way.
  dropped.cutAfter = 0;
  ex.onInstruments({dropped});
  TestEnv env;
  auto got = fetchInstruments(env, ex.base());
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message.rfind(
                "GET \"" + ex.base() + "/api/v5/public/instruments?instType=SWAP\": ", 0),
            0u)
      << got.error();
  EXPECT_EQ(env.pauses(), kAllPauses);
}

// The second exchange would give a perfectly good answer, so a client that followed the redirect
// would succeed and be noticed. Its request count of 0 shows that it was not contacted at all,
// while the refusal itself is retried like other transport failures.
TEST(FetchInstruments, RedirectToAnotherHostIsRefusedAndRetried) {
  FakeExchange other;
  other.onInstruments({Reply{200, kTwoEntries}});
  FakeExchange ex;
  const std::string elsewhere = other.base() + "/api/v5/public/instruments?instType=SWAP";
  ex.onInstruments({Reply{301, "", "text/plain", {{"Location", elsewhere}}}});
  TestEnv env;
  auto got = fetchInstruments(env, ex.base());
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "GET \"" + ex.base() +
                                     "/api/v5/public/instruments?instType=SWAP\": redirect to "
                                     "another scheme, host or port refused: \"" +
                                     elsewhere + "\"");
  EXPECT_EQ(ex.instrumentRequests(), 3);
  EXPECT_EQ(other.instrumentRequests(), 0);
  EXPECT_EQ(env.pauses(), kAllPauses);
}

// The first body fails only at its second, numeric code, after "7", "first" and the entry have
// been stored. The 503 changes nothing, and the third body replaces just the message. The call
// succeeds although Code is "7", because getJSON leaves judging the code to its caller.
TEST(GetJSON, DestinationHoldsWhatTheAttemptsDecoded) {
  FakeExchange ex;
  ex.on("/doc", replySequence({Reply{200, R"({"code":"7","msg":"first","data":[)" + kBtcEntry +
                                              R"(],"extra":[1,2,{"x":true}],"code":5})"},
                               Reply{503, "down"}, Reply{200, R"({"msg":"second"})"}}));
  TestEnv env;
  InstrumentResp dst;
  auto got = getJSON(env, ex.base() + "/doc",
                     [&dst](std::string_view body) { return decodeInstrumentResp(body, dst); });
  EXPECT_TRUE(got) << got.error();
  EXPECT_EQ(dst.Code, "7");  // from the first attempt, which failed on the numeric code
  EXPECT_EQ(dst.Msg, "second");
  EXPECT_EQ(dst.Data, std::vector<Instrument>{kBtc});
  EXPECT_EQ(env.pauses(), (std::vector<std::int64_t>{700, 1400}));
}

}  // namespace
}  // namespace fennick::market
