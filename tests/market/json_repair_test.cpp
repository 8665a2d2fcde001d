// Texts in the exchange's answers never make an answer fail: invalid UTF-8 and unpaired
// surrogate escapes inside strings become U+FFFD, and nothing outside strings changes.
#include "market/json_repair.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/envelope_decode.hpp"

namespace fennick::market {
namespace {

TEST(RepairJsonStrings, Table) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string name;
    std::string body;
    std::optional<std::string> want;  // nullopt: nothing to repair
  };
  // Replacement goes byte by byte: the cut sequence E2 82 gives two marks and the encoded
  // surrogate ED A0 80 gives three. Of two high surrogates in a row, only the first is replaced,
  // since the second still pairs with the low one after it.
  const std::vector<Case> cases = {
      {"plain ASCII", R"({"code":"0","msg":"ok"})", std::nullopt},
      {"valid UTF-8", "{\"msg\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}", std::nullopt},
      {"a surrogate pair", R"({"msg":"\ud83d\ude00"})", std::nullopt},
      {"an escaped backslash before u", R"({"msg":"\\ud800"})", std::nullopt},
      {"a lone byte E9", "{\"alias\":\"caf\xE9\"}", "{\"alias\":\"caf" + fffd + "\"}"},
      {"each invalid byte once", "{\"a\":\"\xFF\xFE\"}", "{\"a\":\"" + fffd + fffd + "\"}"},
      {"a cut sequence", "{\"a\":\"\xE2\x82\"}", "{\"a\":\"" + fffd + fffd + "\"}"},
      {"an overlong form", "{\"a\":\"\xC0\xAF\"}", "{\"a\":\"" + fffd + fffd + "\"}"},
      {"an encoded surrogate", "{\"a\":\"\xED\xA0\x80\"}",
       "{\"a\":\"" + fffd + fffd + fffd + "\"}"},
      {"a lone high surrogate", R"({"alias":"\ud800x"})", R"({"alias":"\ufffdx"})"},
      {"a lone low surrogate", R"({"alias":"\uDC00"})", R"({"alias":"\ufffd"})"},
      {"a high one at the end of a string", R"({"a":"\ud800","b":1})", R"({"a":"\ufffd","b":1})"},
      {"two high ones", R"({"a":"\ud800\ud83d\ude00"})", R"({"a":"\ufffd\ud83d\ude00"})"},
      {"in a key", "{\"k\xE9y\":\"v\"}", "{\"k" + fffd + "y\":\"v\"}"},
      {"outside strings untouched", "{\"a\":1\xE9}", std::nullopt},
      {"cut inside a string", "{\"a\":\"\xE9", "{\"a\":\"" + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repairJsonStrings(c.body), c.want);
  }
}

TEST(RepairJsonStrings, AnUnusedFieldNoLongerFailsTheInstrumentList) {
  // The first alias is a raw invalid byte; the second is the six characters of an escape, which
  // only the JSON reader would turn into a lone surrogate.
  for (const std::string& alias : {std::string("caf\xE9"), std::string(R"(\ud800)")}) {
    SCOPED_TRACE(alias);
    const std::string body = R"({"code":"0","msg":"","data":[{"alias":")" + alias +
                             R"(","instId":"BTC-USDT-SWAP","state":"live","settleCcy":"USDT"}]})";
    InstrumentResp resp;
    // The decode in the failure message runs only if the assertion fails, as gtest evaluates
    // streamed text only then.
    ASSERT_TRUE(decodeInstrumentResp(body, resp)) << decodeInstrumentResp(body, resp).error();
    ASSERT_EQ(resp.Data.size(), 1u);
    EXPECT_EQ(resp.Data[0].InstID, "BTC-USDT-SWAP");
  }
}

// The body mixes both kinds of damage, a raw byte E9 and a lone low surrogate escape. After
// decoding they can't be told apart: each is the same three bytes in Msg.
TEST(RepairJsonStrings, AnErrorMessageKeepsItsTextWithAReplacement) {
  CandleResp resp;
  ASSERT_TRUE(decodeCandleResp("{\"code\":\"50011\",\"msg\":\"busy \xE9 \\udfff\"}", resp));
  EXPECT_EQ(resp.Code, "50011");
  EXPECT_EQ(resp.Msg, "busy \xEF\xBF\xBD \xEF\xBF\xBD");
}

}  // namespace
}  // namespace fennick::market
