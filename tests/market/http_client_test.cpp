// Tests of the HTTP client against a fake exchange on 127.0.0.1: what it sends, what it returns
// for any status, body limits, compression, redirects, time-outs and transport failures.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "market/http_client.hpp"
#include "support/fake_exchange.hpp"

namespace fennick::market {
namespace {

using testing::closedBase;
using testing::FakeExchange;
using testing::Reply;

// Repeats the alphabet, so bytes(40) is exactly the start of bytes(100). Tests can thus check that
// a shortened body holds the first bytes, not merely the right number of them.
std::string bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// A text shorter than the prefix compares unequal, so no length check is needed.
bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// An HTTP error status is a result, not a failure: 404 and 503 come back with status and body, and
// the error side is left for requests that got no usable response.
TEST(HttpClient, SendsOnlyTheUserAgentAndReturnsAnyStatus) {
  FakeExchange ex;
  ex.on("/ok", [](const httplib::Request&) { return Reply{200, "fine"}; });
  ex.on("/gone", [](const httplib::Request&) { return Reply{404, "nope"}; });
  ex.on("/broken", [](const httplib::Request&) { return Reply{503, ""}; });
  HttpClient client;

  auto ok = client.get(ex.base() + "/ok");
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "fine");

  auto gone = client.get(ex.base() + "/gone");
  ASSERT_TRUE(gone.has_value()) << gone.error();
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(gone->body, "nope");

  auto broken = client.get(ex.base() + "/broken");
  ASSERT_TRUE(broken.has_value()) << broken.error();
  EXPECT_EQ(broken->status, 503);
  EXPECT_EQ(broken->body, "");

  // Looks at what the server received, for all three requests. Accept-Encoding only has to mention
  // gzip, as the full list may vary with the HTTP library's build.
  for (const auto& seen : ex.requests()) {
    EXPECT_EQ(seen.userAgent, "fennick/1.0");
    EXPECT_NE(seen.acceptEncoding.find("gzip"), std::string::npos) << seen.acceptEncoding;
  }
}

// The limit shortens a body without making the call fail, and the status decides whether it
// applies: 200 and 299 return all 500 bytes, 404 returns the first 200. A body of exactly 200
// bytes comes back unchanged.
TEST(HttpClient, ErrorBodyLimitKeepsTheFirstBytesOfUnsuccessfulResponsesOnly) {
  FakeExchange ex;
  const std::string body = bytes(500);
  ex.on("/404", [&](const httplib::Request&) { return Reply{404, body}; });
  ex.on("/200", [&](const httplib::Request&) { return Reply{200, body}; });
  ex.on("/299", [&](const httplib::Request&) { return Reply{299, body}; });
  ex.on("/short", [&](const httplib::Request&) { return Reply{500, "tiny"}; });
  ex.on("/exact", [&](const httplib::Request&) { return Reply{500, body.substr(0, 200)}; });
  HttpClient client;
  GetOptions opts;
  opts.errorBodyLimit = 200;

  struct Case {
    std::string path;
    long status;
    std::string body;
  };
  // /404 is asked for again at the end, to show that a body cut short earlier leaves the same
  // client fit for later requests.
  for (const Case& c : std::vector<Case>{{"/404", 404, body.substr(0, 200)},
                                         {"/200", 200, body},
                                         {"/299", 299, body},
                                         {"/short", 500, "tiny"},
                                         {"/exact", 500, body.substr(0, 200)},
                                         {"/404", 404, body.substr(0, 200)}}) {
    auto got = client.get(ex.base() + c.path, opts);
    ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error();
    EXPECT_EQ(got->status, c.status) << c.path;
    EXPECT_EQ(got->body, c.body) << c.path;
  }
  // Without the limit the whole body comes back.
  auto whole = client.get(ex.base() + "/404");
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->body, body);
}

// The server stops after 40 of 100 bytes. That is below the limit of 200, so it is the broken
// transfer, not the limit, that ends the reading.
TEST(HttpClient, UnsuccessfulBodyCutOffKeepsTheBytesReadButASuccessfulOneFails) {
  FakeExchange ex;
  ex.on("/404", [](const httplib::Request&) {
    Reply r{404, bytes(100)};
    r.cutAfter = 40;
    return r;
  });
  ex.on("/200", [](const httplib::Request&) {
    Reply r{200, bytes(100)};
    r.cutAfter = 40;
    return r;
  });
  HttpClient client;
  GetOptions opts;
  opts.errorBodyLimit = 200;

  auto notFound = client.get(ex.base() + "/404", opts);
  ASSERT_TRUE(notFound.has_value()) << notFound.error();
  EXPECT_EQ(notFound->status, 404);
  // The partial text of an error response is still worth having, so the 40 bytes are returned
  // along with the status.
  EXPECT_EQ(notFound->body, bytes(40));

  const std::string url = ex.base() + "/200";
  auto ok = client.get(url, opts);
  // A partial successful body must not pass for a whole one, so the same cut is an error here,
  // even with the limit set.
  ASSERT_FALSE(ok.has_value());
  EXPECT_TRUE(startsWith(ok.error().message, "GET \"" + url + "\": ")) << ok.error();
}

TEST(HttpClient, DecodesGzipBodies) {
  FakeExchange ex;
  // The padding gives the compressor something to shrink. Comparing with the plain text then shows
  // that the client undoes the compression before it returns the body.
  const std::string body = R"({"code":"0","msg":"","data":[]})" + std::string(5000, ' ');
  ex.on("/gz", [&](const httplib::Request&) {
    Reply r{200, body};
    r.gzip = true;
    return r;
  });
  HttpClient client;
  auto got = client.get(ex.base() + "/gz");
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->body, body);
}

// The cap is inclusive: 1000 bytes pass under a cap of 1000. Unlike errorBodyLimit, going beyond
// it fails the request and returns no part of the body.
TEST(HttpClient, BodiesBeyondTheCapFail) {
  FakeExchange ex;
  ex.on("/big", [](const httplib::Request&) { return Reply{200, bytes(2000)}; });
  ex.on("/fits", [](const httplib::Request&) { return Reply{200, bytes(1000)}; });
  ex.on("/big404", [](const httplib::Request&) { return Reply{404, bytes(2000)}; });
  HttpClient client;
  GetOptions copts;
  copts.maxBodyBytes = 1000;

  auto fits = client.get(ex.base() + "/fits", copts);
  ASSERT_TRUE(fits.has_value()) << fits.error();
  EXPECT_EQ(fits->body.size(), 1000u);

  const std::string url = ex.base() + "/big";
  auto big = client.get(url, copts);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().message, "GET \"" + url + "\": response body larger than 1000 bytes");

  // No errorBodyLimit is set, so a 404 body is held to the cap like any other and the status is
  // lost with it.
  auto big404 = client.get(ex.base() + "/big404", copts);
  EXPECT_FALSE(big404.has_value());
}

// One byte more than the default cap of 67108864 bytes, which is 64 * 1024 * 1024, with no options
// given, so the default has to apply by itself.
TEST(HttpClient, DefaultCapEndsAHugeTransfer) {
  FakeExchange ex;
  const std::string huge(kDefaultMaxBodyBytes + 1, 'x');
  ex.on("/huge", [&](const httplib::Request&) { return Reply{200, huge}; });
  HttpClient client;
  auto got = client.get(ex.base() + "/huge");
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().message.find("response body larger than 67108864 bytes"), std::string::npos)
      << got.error();
}

// Covers a redirect that arrives, one that never ends and one to a local file.
TEST(HttpClient, FollowsRedirectsOverHttpOnlyAndAtMostTenTimes) {
  FakeExchange ex;
  ex.on("/target", [](const httplib::Request&) { return Reply{200, "arrived"}; });
  ex.on("/hop", [](const httplib::Request&) {
    return Reply{302, "", "text/plain", {{"Location", "/target"}}};
  });
  ex.on("/loop", [](const httplib::Request&) {
    return Reply{302, "", "text/plain", {{"Location", "/loop"}}};
  });
  ex.on("/file", [](const httplib::Request&) {
    return Reply{302, "", "text/plain", {{"Location", "file:///etc/hostname"}}};
  });
  ex.on("/multiple", [](const httplib::Request&) { return Reply{300, "choices"}; });
  HttpClient client;

  auto hop = client.get(ex.base() + "/hop");
  ASSERT_TRUE(hop.has_value()) << hop.error();
  EXPECT_EQ(hop->status, 200);
  EXPECT_EQ(hop->body, "arrived");

  const std::string loopUrl = ex.base() + "/loop";
  auto loop = client.get(loopUrl);
  // Running out of redirects is an error; the last 302 is not handed back as a response.
  ASSERT_FALSE(loop.has_value());
  EXPECT_TRUE(startsWith(loop.error().message, "GET \"" + loopUrl + "\": ")) << loop.error();
  EXPECT_EQ(ex.requestCount("/loop"), 11);  // the first request and ten redirects

  // Following this Location would read a file from the machine the client runs on, so it has to
  // end as an error and not as a body.
  auto file = client.get(ex.base() + "/file");
  ASSERT_FALSE(file.has_value());
  EXPECT_TRUE(startsWith(file.error().message, "GET \"")) << file.error();

  // A 300 without a Location is a plain response.
  auto multiple = client.get(ex.base() + "/multiple");
  ASSERT_TRUE(multiple.has_value()) << multiple.error();
  EXPECT_EQ(multiple->status, 300);
}

// Scheme, host and port must all match those of the first request. The host is compared as text,
// so localhost is refused although it reaches the same server, while capitals in the scheme make
// no difference.
TEST(HttpClient, RefusesRedirectsThatLeaveTheOrigin) {
  FakeExchange elsewhere;
  elsewhere.on("/target", [](const httplib::Request&) { return Reply{200, "not the exchange"}; });
  FakeExchange ex;
  ex.on("/target", [](const httplib::Request&) { return Reply{200, "arrived"}; });
  const std::string port = std::to_string(ex.port());
  struct Case {
    std::string name;
    std::string location;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"same origin, absolute", "http://127.0.0.1:" + port + "/target", true},
      {"same origin, relative", "/target", true},
      {"same origin, host in capitals", "HTTP://127.0.0.1:" + port + "/target", true},
      {"another port", elsewhere.base() + "/target", false},
      {"another host name for the same machine", "http://localhost:" + port + "/target", false},
      {"another scheme", "https://127.0.0.1:" + port + "/target", false},
      {"plain http from the default port", "http://127.0.0.1/target", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // /hop is registered again in each pass with that case's Location. The handler holds a
    // reference to the case, which lasts through the one request made to it.
    ex.on("/hop", [&c](const httplib::Request&) {
      return Reply{302, "moved", "text/plain", {{"Location", c.location}}};
    });
    HttpClient client;
    GetOptions opts;
    opts.errorBodyLimit = 200;  // as the instrument list asks
    const std::string url = ex.base() + "/hop";
    auto got = client.get(url, opts);
    if (c.followed) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(got->body, "arrived");
      continue;
    }
    // A refused redirect is an error even though errorBodyLimit is set and the 302 has a body of
    // its own, "moved", that could have been returned.
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(
        startsWith(got.error().message,
                   "GET \"" + url + "\": redirect to another scheme, host or port refused: "))
        << got.error();
  }
  // Proves that the other server was never contacted, which the returned errors alone would not
  // show.
  EXPECT_EQ(elsewhere.requestCount("/target"), 0);
}

// The message must name the full URL, query included, and then give a reason.
TEST(HttpClient, TransportFailureNamesTheRequestAndKeepsTheReason) {
  const std::string url = closedBase() + "/api/v5/public/instruments?instType=SWAP";
  HttpClient client;
  auto got = client.get(url);
  ASSERT_FALSE(got.has_value());
  const std::string prefix = "GET \"" + url + "\": ";
  ASSERT_TRUE(startsWith(got.error().message, prefix)) << got.error();
  // Something has to follow the prefix; an empty reason would pass the check before this one.
  EXPECT_GT(got.error().message.size(), prefix.size());
  // Leaves out the first letter so that both "Connect" and "connect" match.
  EXPECT_NE(got.error().message.find("onnect"), std::string::npos) << got.error();

  auto bad = client.get("ht!tp://nowhere");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(startsWith(bad.error().message, "GET \"ht!tp://nowhere\": ")) << bad.error();
}

// The handler holds its answer until the test releases it, so the client's limit ends the wait.
struct HeldReply {
  // Must stay declared before the future, whose initializer uses it, since members are initialized
  // in declaration order.
  std::promise<void> release;
  // A shared future, because get_future may be called only once while more than one request may
  // wait: the test below sends two.
  std::shared_future<void> released = release.get_future().share();
  Reply wait() {
    // The wait is bounded so that a handler still ends when a failed ASSERT leaves the test before
    // the release.
    released.wait_for(std::chrono::seconds(10));
    return Reply{200, "late"};
  }
};

// The same limit of 200 ms is set once for the whole client and once for a single request, and
// each has to work without the other.
TEST(HttpClient, ClientTimeOutAndPerRequestDeadlineEndARequest) {
  HeldReply held;  // outlives the exchange, whose handler waits on it
  FakeExchange ex;
  ex.on("/slow", [&](const httplib::Request&) { return held.wait(); });
  const std::string url = ex.base() + "/slow";
  {
    HttpClient client(std::chrono::milliseconds(200));
    auto got = client.get(url);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(startsWith(got.error().message, "GET \"" + url + "\": ")) << got.error();
    // Matches "Timed out" and "timed out" alike.
    EXPECT_NE(got.error().message.find("imed out"), std::string::npos) << got.error();
  }
  {
    HttpClient client;  // no time-out of its own
    GetOptions opts;
    opts.deadline = std::chrono::milliseconds(200);
    auto got = client.get(url, opts);
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().message.find("imed out"), std::string::npos) << got.error();
  }
  // Releases the waiting handlers before the exchange is destroyed at the end of the test, so that
  // they need not sit out their ten seconds.
  held.release.set_value();
}

// Five requests before the move and five after it must share one connection, so moving a client
// has to carry its open connection along and not start a new one.
TEST(HttpClient, ReusesOneConnectionAndSurvivesAMove) {
  FakeExchange ex;
  ex.on("/x", [](const httplib::Request&) { return Reply{200, "x"}; });
  HttpClient first(kCandleTimeout);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(first.get(ex.base() + "/x").has_value());
  HttpClient second = std::move(first);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(second.get(ex.base() + "/x").has_value());
  EXPECT_EQ(ex.requestCount("/x"), 10);
  EXPECT_EQ(ex.connectionCount(), 1);

  // A moved-from client must still answer a call with an ordinary error that names the request,
  // instead of crashing.
  auto moved = first.get(ex.base() + "/x");  // NOLINT(bugprone-use-after-move)
  ASSERT_FALSE(moved.has_value());
  EXPECT_TRUE(startsWith(moved.error().message, "GET \"")) << moved.error();
}

}  // namespace
}  // namespace fennick::market
