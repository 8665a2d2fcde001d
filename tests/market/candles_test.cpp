// Tests of fetchOKXCandles against a fake exchange: the request, retries and pauses, decoding
// and row rules, ordering, the shortest series, connection reuse and hostile bodies.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "market/candles.hpp"
#include "market/envelope_decode.hpp"
#include "support/candle_body.hpp"
#include "support/fake_exchange.hpp"
#include "support/test_env.hpp"

namespace fennick::market {
namespace {

using testing::candleBodyOf;
using testing::candleRowJson;
using testing::envelopeWithRows;
using testing::FakeExchange;
using testing::makeCandleBody;
using testing::makeCandles;
using testing::Reply;
using testing::TestEnv;

// The pauses when every attempt fails: three attempts, each followed by a pause 500 longer than
// the one before, the last attempt included. A success on attempt n leaves only the first n - 1
// entries.
const std::vector<std::int64_t> kAllPauses = {500, 1000, 1500};
constexpr const char* kInst = "BTC-USDT-SWAP";

// One download against a fake exchange that answers with `replies` in turn.
struct Download {
  CandleResult result;
  std::string url;  // of the request
  int requests = 0;
  // As noted by the test environment, in order.
  std::vector<std::int64_t> pauses;
};

// A list shorter than the number of attempts is enough, since the last reply repeats: one reply
// can serve three requests. Tests that need several downloads on one environment set up their own
// exchange instead.
Download download(const std::vector<Reply>& replies) {
  FakeExchange ex;
  ex.onCandles(replies);
  Download d;
  {
    // The inner block ends the environment before the request count is read, while the exchange is
    // still there.
    TestEnv env;
    // Built separately from the download, so a test can compare the address quoted in an error
    // text with it.
    d.url = candlesUrl(ex.base(), kInst, "1m", 300);
    d.result = fetchOKXCandles(env, ex.base(), kInst, "1m", 300);
    d.pauses = env.pauses();
  }
  d.requests = ex.candleRequests();
  return d;
}

// The error text of a download, if it failed.
std::optional<std::string> errorText(const CandleResult& r) {
  if (!r.error) return std::nullopt;
  return r.error->message;
}

// Joins the rows in the order given, without sorting or outer brackets, so callers also pass
// shuffled and oldest-first lists. An empty list gives empty text.
std::string rowsOf(const std::vector<Candle>& newestFirstSource) {
  std::string rows;
  for (const Candle& c : newestFirstSource) {
    if (!rows.empty()) rows += ',';
    rows += candleRowJson(c);
  }
  return rows;
}

// Only the body decides. A 500 with a good body succeeds on the first request, without a pause.
TEST(FetchOKXCandles, StatusIsNotExamined) {
  for (int status : {200, 404, 500, 503}) {
    SCOPED_TRACE(status);
    auto d = download({Reply{status, makeCandleBody(100)}});
    EXPECT_EQ(d.result.error, std::nullopt);
    EXPECT_EQ(d.result.candles, makeCandles(100));
    EXPECT_EQ(d.requests, 1);
    EXPECT_EQ(d.pauses, std::vector<std::int64_t>{});
  }
}

TEST(FetchOKXCandles, RetriesUntilACodeOfZeroDecodes) {
  struct Case {
    std::string name;
    std::vector<Reply> replies;
    std::string wantError;  // empty: the 100 candles
    bool exact;             // otherwise wantError is a part of the error
    int requests;
    std::vector<std::int64_t> pauses;
  };
  // The reply that ends a run of failures. Its 100 candles are what every case with an empty
  // wantError must return.
  const std::string good = makeCandleBody(100);
  const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  const std::string htmlError =
      "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
      "parsing value - invalid literal; last read: '<'";
  // The second element is the bare number 1.5. A wrong JSON type fails the whole attempt, whereas
  // a string that does not parse costs only its own row.
  const std::string numericRow =
      envelopeWithRows("0", "", R"(["1700000040000",1.5,"2","1","1.5","10","0","0","1"])");
  // An attempt fails when its body does not decode or its code is not exactly "0", and both kinds
  // are retried alike. With html, html, success there are three requests but only the pauses 500
  // and 1000, as nothing follows a success.
  const std::vector<Case> cases = {
      {"code 1 every time",
       {{200, makeCandleBody(100, "1", "x")}},
       "okx code=1 msg=x",
       true,
       3,
       kAllPauses},
      {"code 00 is not zero",
       {{200, makeCandleBody(100, "00", "")}},
       "okx code=00 msg=",
       true,
       3,
       kAllPauses},
      {"html every time", {{502, html, "text/html"}}, htmlError, true, 3, kAllPauses},
      {"code 1, then success",
       {{200, makeCandleBody(100, "1", "x")}, {200, good}},
       "",
       true,
       2,
       {500}},
      {"html, html, success",
       {{502, html, "text/html"}, {502, html, "text/html"}, {200, good}},
       "",
       true,
       3,
       {500, 1000}},
      {"numeric element fails the attempt",
       {{200, numericRow}},
       "json: candle row element is a number, not a string",
       true,
       3,
       kAllPauses},
      {"numeric element, then success", {{200, numericRow}, {200, good}}, "", true, 2, {500}},
      {"empty body",
       {{200, ""}},
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal",
       true,
       3,
       kAllPauses},
      {"body cut off in the middle of a row",
       {{200, good.substr(0, good.size() / 2)}},
       "parse error",
       false,
       3,
       kAllPauses},
      {"deeply nested body",
       {{200, R"({"code":"0","x":)" + std::string(100000, '[')}},
       "json: nesting deeper than 256 levels",
       true,
       3,
       kAllPauses},
      {"code as a number (captured 404 body)",
       {{404, R"({"code":404,"data":{},"detailMsg":"","msg":"Not Found"})"}},
       "json: \"code\" is a number, not a string",
       true,
       3,
       kAllPauses},
      {"rate limit without data",
       {{429, R"({"msg":"Too Many Requests","code":"50011"})"}},
       "okx code=50011 msg=Too Many Requests",
       true,
       3,
       kAllPauses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = download(c.replies);
    if (c.wantError.empty()) {
      // Errors of earlier attempts must be gone once one succeeds.
      EXPECT_EQ(d.result.error, std::nullopt);
      EXPECT_EQ(d.result.candles, makeCandles(100));
    } else if (!c.exact) {
      // Used for the body cut in half, where the full parser message depends on where the cut
      // falls.
      ASSERT_TRUE(d.result.error.has_value());
      EXPECT_NE(d.result.error->message.find(c.wantError), std::string::npos) << *d.result.error;
      EXPECT_TRUE(d.result.candles.empty());
    } else {
      EXPECT_EQ(errorText(d.result), c.wantError);
      EXPECT_TRUE(d.result.candles.empty());
    }
    EXPECT_EQ(d.requests, c.requests);
    EXPECT_EQ(d.pauses, c.pauses);
  }
}

TEST(FetchOKXCandles, TransportFailuresNameTheRequest) {
  // Nothing answers at this base, so each attempt fails before there is a body.
  const std::string base = testing::closedBase();
  TestEnv env;
  auto r = fetchOKXCandles(env, base, kInst, "1H", 300);
  ASSERT_TRUE(r.error.has_value());
  const std::string prefix =
      "GET \"" + base + "/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1H&limit=300\": ";
  // rfind with position 0 can match only at the very start, so this is a test for a prefix. What
  // follows it comes from the transport and can differ by platform, so the next check asks only
  // that there is something.
  EXPECT_EQ(r.error->message.rfind(prefix, 0), 0u) << *r.error;
  EXPECT_GT(r.error->message.size(), prefix.size());
  EXPECT_TRUE(r.candles.empty());
  EXPECT_EQ(env.pauses(), kAllPauses);
}

TEST(FetchOKXCandles, ConnectionDroppedMidBodyIsATransportFailure) {
  Reply cut{200, makeCandleBody(100)};
  // The cut comes well inside the body of 100 candles.
  cut.cutAfter = 1000;
  auto d = download({cut});
  ASSERT_TRUE(d.result.error.has_value());
  // The text starts with the request and not with a parse error: a partial body is reported as a
  // failed transfer and not handed to the decoder.
  EXPECT_EQ(d.result.error->message.rfind("GET \"", 0), 0u) << *d.result.error;
  EXPECT_EQ(d.requests, 3);
  EXPECT_EQ(d.pauses, kAllPauses);

  // A dropped connection must not spoil the next attempt, which succeeds after the first pause
  // alone.
  auto recovered = download({cut, Reply{200, makeCandleBody(100)}});
  EXPECT_EQ(recovered.result.error, std::nullopt);
  EXPECT_EQ(recovered.result.candles, makeCandles(100));
  EXPECT_EQ(recovered.pauses, std::vector<std::int64_t>{500});
}

TEST(FetchOKXCandles, RedirectToAnotherHostIsATransportFailureAndNothingIsReadThere) {
  FakeExchange other;
  // The other host holds a perfectly good answer, so a download that followed the redirect would
  // succeed and be noticed here.
  other.onCandles({Reply{200, makeCandleBody(300)}});
  const std::string elsewhere = other.base() + "/api/v5/market/candles?instId=BTC-USDT-SWAP";
  auto d = download({Reply{302, "", "text/plain", {{"Location", elsewhere}}}});
  EXPECT_EQ(errorText(d.result), "GET \"" + d.url +
                                     "\": redirect to another scheme, host or port refused: \"" +
                                     elsewhere + "\"");
  EXPECT_TRUE(d.result.candles.empty());
  // A refused redirect is retried like any other transport failure.
  EXPECT_EQ(d.requests, 3);
  EXPECT_EQ(d.pauses, kAllPauses);
  // Proves that the target was not even contacted, which the error text alone would not show.
  EXPECT_EQ(other.candleRequests(), 0);
}

TEST(FetchOKXCandles, BodyBeyondTheCapFails) {
  // A 300-candle answer is about 31 KB; 1 MiB is the most a download reads.
  Reply big{200, makeCandleBody(300) + std::string(kMaxCandleBodyBytes, ' ')};
  // The padding is blanks after the object, which JSON allows, so the size alone can make this
  // body fail. The blanks by themselves fill the cap and the candles push the body over it.
  auto d = download({big});
  ASSERT_TRUE(d.result.error.has_value());
  EXPECT_NE(d.result.error->message.find("response body larger than 1048576 bytes"),
            std::string::npos)
      << *d.result.error;
  EXPECT_EQ(d.requests, 3);
  EXPECT_EQ(d.pauses, kAllPauses);

  // The cap counts the body after decompression: a small gzip body that inflates beyond it fails.
  big.gzip = true;
  // A long run of blanks shrinks to very little, so the compressed size stays far below the cap.
  auto gz = download({big});
  ASSERT_TRUE(gz.result.error.has_value());
  EXPECT_NE(gz.result.error->message.find("response body larger than"), std::string::npos)
      << *gz.result.error;
}

TEST(FetchOKXCandles, RowsComeBackOldestFirst) {
  const std::vector<Candle> series = makeCandles(120);
  auto d = download({Reply{200, candleBodyOf(series)}});  // written newest first
  EXPECT_EQ(d.result.error, std::nullopt);
  EXPECT_EQ(d.result.candles, series);

  // Any order in the response is sorted.
  std::vector<Candle> shuffled;
  // 7 and 120 share no factor, so i * 7 % 120 hits each index exactly once: 0, 7, 14, up to 119,
  // then 6, 13 and so on. No candle is lost or doubled by the shuffle.
  for (int i = 0; i < 120; ++i) shuffled.push_back(series[static_cast<std::size_t>((i * 7) % 120)]);
  auto s = download({Reply{200, envelopeWithRows("0", "", rowsOf(shuffled))}});
  EXPECT_EQ(s.result.candles, series);

  // Oldest first stays so; candles of one open time keep the order they came in, however the
  // rest is ordered.
  auto a = download({Reply{200, envelopeWithRows("0", "", rowsOf(series))}});
  EXPECT_EQ(a.result.candles, series);
  Candle twin = series[60];
  twin.Close += 1;
  std::vector<Candle> newestFirst(series.rbegin(), series.rend());
  newestFirst.insert(newestFirst.begin() + 60, twin);  // just after series[60]
  std::vector<Candle> want = series;
  // The response holds series[60] and then its twin, and the sorted series must too. Simply
  // reversing the newest-first rows would put the twin in front, so the sort has to be stable.
  want.insert(want.begin() + 61, twin);
  auto t = download({Reply{200, envelopeWithRows("0", "", rowsOf(newestFirst))}});
  EXPECT_EQ(t.result.candles, want);
}

TEST(FetchOKXCandles, TooFewCandles) {
  struct Case {
    std::string body;
    std::optional<std::string> error;
    std::vector<Candle> candles;
  };
  // 80 candles is the least that counts as a full series. One fewer gives an error, yet the 79
  // candles are still returned beside it. Null or absent data counts as an empty list here,
  // because no earlier attempt left rows behind.
  const std::vector<Case> cases = {
      {makeCandleBody(79), "candles too few: 79", makeCandles(79)},
      {makeCandleBody(80), std::nullopt, makeCandles(80)},
      {makeCandleBody(1), "candles too few: 1", makeCandles(1)},
      {envelopeWithRows("0", "", ""), "candles too few: 0", {}},
      {R"({"code":"0","msg":"","data":null})", "candles too few: 0", {}},
      {R"({"code":"0","msg":""})", "candles too few: 0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    auto d = download({Reply{200, c.body}});
    EXPECT_EQ(errorText(d.result), c.error);
    EXPECT_EQ(d.result.candles, c.candles);
    // A short series is a final answer and not a failed attempt: one request, no pause.
    EXPECT_EQ(d.requests, 1);
    EXPECT_EQ(d.pauses, std::vector<std::int64_t>{});
  }
}

TEST(FetchOKXCandles, ShortRowsAreSkippedAndUnparsableRowsDropped) {
  // Exactly the minimum of 80, so losing one good row would raise the "too few" error, and letting
  // one bad row through would make 81 candles.
  const std::vector<Candle> series = makeCandles(80);
  std::vector<Candle> newestFirst(series.rbegin(), series.rend());
  std::string rows = rowsOf(newestFirst);
  // Neighbours of good rows that must leave no trace.
  rows += R"(,["1700000100000","1","2","0.5","1.5"])";             // 5 elements: skipped
  // The null row also makes sure the general decoder reads this body, as the quick one declines
  // nulls.
  rows += R"(,[],null)";                                           // empty rows: skipped
  rows += R"(,["1700000100000","1","2","0.5","1.5","abc"])";       // volume not a number
  rows += R"(,["1700000100000.0","1","2","0.5","1.5","10"])";      // decimal point
  rows += R"(,["1.7e12","1","2","0.5","1.5","10"])";               // exponent
  rows += R"(,[" 1700000100000","1","2","0.5","1.5","10"])";       // space
  rows += R"(,["1700000100000","inf","2","0.5","1.5","10"])";      // infinity
  rows += R"(,["1700000100000","1","nan","0.5","1.5","10"])";      // not a number
  rows += R"(,["1700000100000","1","2","0x1p1","1.5","10"])";      // hexadecimal
  rows += R"(,["1700000100000","1","2","0.5","1e999","10"])";      // beyond the range
  // Unlike a number in the same place, a null does not fail the attempt; it leaves text that does
  // not parse, and the row is dropped.
  rows += R"(,["1700000100000",null,"2","0.5","1.5","10"])";       // null: empty text
  rows += R"(,["9223372036854775808","1","2","0.5","1.5","10"])";  // beyond int64
  auto d = download({Reply{200, envelopeWithRows("0", "", rows)}});
  EXPECT_EQ(d.result.error, std::nullopt);
  EXPECT_EQ(d.result.candles, series);

  // Six elements suffice and elements after the sixth are not read.
  std::vector<Candle> series80 = makeCandles(80);
  std::string mixed;
  for (std::size_t i = 0; i < series80.size(); ++i) {
    const Candle& c = series80[i];
    if (!mixed.empty()) mixed += ',';
    if (i % 2 == 0) {
      // fmt writes a double in the shortest form that reads back as the same value, so the candles
      // can be compared exactly below.
      mixed += fmt::format(R"(["{}","{}","{}","{}","{}","{}"])", c.OpenTime, c.Open, c.High, c.Low,
                           c.Close, c.Volume);
    } else {
      // Ten elements, the last four neither numbers nor in any expected form, so trying to parse
      // one of them would drop the row and bring the series below 80.
      mixed += fmt::format(R"(["{}","{}","{}","{}","{}","{}","junk","","x","y"])", c.OpenTime,
                           c.Open, c.High, c.Low, c.Close, c.Volume);
    }
  }
  auto m = download({Reply{200, envelopeWithRows("0", "", mixed)}});
  EXPECT_EQ(m.result.error, std::nullopt);
  EXPECT_EQ(m.result.candles, series80);
}

TEST(FetchOKXCandles, DuplicateOpenTimesAreKeptSideBySideInResponseOrder) {
  std::vector<Candle> series = makeCandles(100);
  Candle twin = series[50];
  twin.Close += 1;
  twin.Volume = 7;
  // Newest first, with the twin written right after the original candle's row.
  std::string rows;
  for (auto it = series.rbegin(); it != series.rend(); ++it) {
    if (!rows.empty()) rows += ',';
    rows += candleRowJson(*it);
    // The twin directly follows its original although the rows run newest first, so the original
    // has to come first in the result as well.
    if (it->OpenTime == twin.OpenTime) rows += "," + candleRowJson(twin);
  }
  auto d = download({Reply{200, envelopeWithRows("0", "", rows)}});
  EXPECT_EQ(d.result.error, std::nullopt);
  // 101 and not 100: the same open time neither merges nor replaces candles. The twin takes index
  // 51, and series[51] moves up to 52.
  ASSERT_EQ(d.result.candles.size(), 101u);
  EXPECT_EQ(d.result.candles[50], series[50]);
  EXPECT_EQ(d.result.candles[51], twin);
  EXPECT_EQ(d.result.candles[52], series[51]);
}

TEST(FetchOKXCandles, TheRecordPersistsAcrossAttempts) {
  // The second response names no data: the rows of the first attempt stand.
  auto d = download(
      {Reply{200, makeCandleBody(100, "1", "busy")}, Reply{200, R"({"code":"0","msg":""})"}});
  EXPECT_EQ(d.result.error, std::nullopt);
  EXPECT_EQ(d.result.candles, makeCandles(100));
  EXPECT_EQ(d.pauses, std::vector<std::int64_t>{500});

  // A null code keeps the code of the attempt before.
  auto n = download({Reply{200, makeCandleBody(100, "1", "busy")},
                     Reply{200, R"({"code":null,"msg":null,"data":[]})"}});
  EXPECT_EQ(errorText(n.result), "okx code=1 msg=busy");
  EXPECT_EQ(n.requests, 3);
}

TEST(FetchOKXCandles, RequestAddressIsBuiltOnceAndEncoded) {
  FakeExchange ex;
  // With code "1" in every answer, each download uses up its three attempts, so the two calls
  // below make 3 + 3 = 6 requests.
  ex.onCandles({Reply{200, makeCandleBody(1, "1", "x")}});
  // Holds the characters with a meaning of their own in an address, plus a two-byte UTF-8 letter
  // that must be encoded byte by byte, as %C3%BC.
  const std::string odd = "A B/C&D=E+F%G?H#I\xC3\xBC";
  {
    TestEnv env;
    (void)fetchOKXCandles(env, ex.base(), kInst, "1H", 300);
    (void)fetchOKXCandles(env, ex.base(), odd, "2H", 7);
  }
  const auto seen = ex.requests();
  ASSERT_EQ(seen.size(), 6u);
  // The retries must repeat the first target unchanged. Encoding the value again on each attempt
  // would turn %20 into %2520.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].target, "/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1H&limit=300");
    EXPECT_EQ(seen[i].userAgent, "fennick/1.0");
  }
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(
        seen[i].target,
        "/api/v5/market/candles?instId=A%20B%2FC%26D%3DE%2BF%25G%3FH%23I%C3%BC&bar=2H&limit=7");
    // The exchange decodes the query on its side and has to arrive at the original text.
    EXPECT_EQ(seen[i].params.at("instId"), odd);
    EXPECT_EQ(seen[i].params.at("bar"), "2H");
    EXPECT_EQ(seen[i].params.at("limit"), "7");
  }
}

TEST(CandlesUrl, EncodesEachValueAsAQueryComponent) {
  struct Case {
    std::string inst, bar;
    int limit;
    std::string want;
  };
  // The builder encodes but does not judge: empty values and a limit of -1 go out as given. A
  // space becomes %20 and not a plus, and the zero byte, kept by the explicit length 3, becomes
  // %00.
  const std::vector<Case> cases = {
      {"BTC-USDT-SWAP", "1m", 300, "B/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1m&limit=300"},
      {"ETH-USDT-SWAP", "2H", 300, "B/api/v5/market/candles?instId=ETH-USDT-SWAP&bar=2H&limit=300"},
      {"a.b_c~d", "15m", -1, "B/api/v5/market/candles?instId=a.b_c~d&bar=15m&limit=-1"},
      {"", "", 0, "B/api/v5/market/candles?instId=&bar=&limit=0"},
      {"x y", "1 m", 5, "B/api/v5/market/candles?instId=x%20y&bar=1%20m&limit=5"},
      {std::string("n\0l", 3), "\n", 5, "B/api/v5/market/candles?instId=n%00l&bar=%0A&limit=5"},
  };
  for (const Case& c : cases) EXPECT_EQ(candlesUrl("B", c.inst, c.bar, c.limit), c.want);
}

TEST(FetchOKXCandles, OneConnectionServesManyDownloads) {
  FakeExchange ex;
  const std::string body = makeCandleBody(300);
  // The same answer for every request, whichever instrument and bar it names.
  ex.onCandles([&](const std::string&, const std::string&) { return Reply{200, body}; });
  {
    // One environment spans all thirty downloads. The connection is reused across calls and across
    // changes of the bar.
    TestEnv env;
    for (int i = 0; i < 30; ++i) {
      auto r = fetchOKXCandles(env, ex.base(), kInst, i % 2 ? "1m" : "1H", 300);
      ASSERT_EQ(r.error, std::nullopt);
      ASSERT_EQ(r.candles.size(), 300u);
    }
  }
  // Thirty requests for thirty downloads, so no retry hides a dropped connection.
  EXPECT_EQ(ex.candleRequests(), 30);
  EXPECT_EQ(ex.connectionCount(), 1);
}

TEST(FetchOKXCandles, GzipResponsesAreDecoded) {
  FakeExchange ex;
  Reply gz{200, makeCandleBody(300)};
  gz.gzip = true;
  ex.onCandles({gz});
  {
    TestEnv env;
    auto r = fetchOKXCandles(env, ex.base(), kInst, "1m", 300);
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.candles, makeCandles(300));
  }
  const auto seen = ex.requests();
  ASSERT_EQ(seen.size(), 1u);
  // The request itself has to offer gzip; a decoded body alone would not show that the client
  // asked for it.
  EXPECT_NE(seen[0].acceptEncoding.find("gzip"), std::string::npos) << seen[0].acceptEncoding;
}

TEST(FetchOKXCandles, TakesAtMostTenThousandRows) {
  // The exchange sends at most 300 rows; an answer may hold up to 10000, by either decoder.
  const std::vector<Candle> series = makeCandles(static_cast<int>(kMaxCandleRows));
  for (const std::string& extra : {std::string(), std::string(R"("x":1,)")}) {
    SCOPED_TRACE(extra.empty() ? "plain body" : "body with another key");
    std::string body = candleBodyOf(series);
    // Position 1 is just behind the opening brace, so the body begins {"x":1, and the unknown key
    // sends it to the general decoder. With empty text nothing changes and the quick decoder can
    // take it.
    body.insert(1, extra);
    auto d = download({Reply{200, body}});
    EXPECT_EQ(d.result.error, std::nullopt);
    // Compared inside EXPECT_TRUE so that a failure does not print two lists of ten thousand
    // candles.
    EXPECT_TRUE(d.result.candles == series);

    // One row over the limit. The answer is refused as a whole and not cut to 10000 rows, and
    // since that counts as a decoding failure it is retried, which makes three requests.
    std::string longer = candleBodyOf(makeCandles(static_cast<int>(kMaxCandleRows) + 1));
    longer.insert(1, extra);
    auto refused = download({Reply{200, longer}});
    EXPECT_EQ(errorText(refused.result), "json: more than 10000 candle rows");
    EXPECT_EQ(refused.requests, 3);
  }
}

}  // namespace
}  // namespace fennick::market
