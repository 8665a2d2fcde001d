// A fake of the exchange's REST API on 127.0.0.1 for tests: handlers per path, a record of every
// request it served and the number of TCP connections it accepted.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fennick::testing {

// One answer of the fake exchange.
struct Reply {
  using Headers = std::vector<std::pair<std::string, std::string>>;

  Reply() = default;
  Reply(int status_, std::string body_, std::string contentType_ = "application/json",
        Headers headers_ = {})
      : status(status_),
        body(std::move(body_)),
        contentType(std::move(contentType_)),
        headers(std::move(headers_)) {}

  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  Headers headers;    // e.g. {"Location", "..."}
  bool gzip = false;  // send the body gzip-compressed with "Content-Encoding: gzip"
  // Announce the whole body's length but send only this many bytes, then drop the connection.
  std::optional<std::size_t> cutAfter;
};

// What the fake exchange saw of one request.
struct SeenRequest {
  std::string path;
  std::string target;  // path and query exactly as sent
  std::string userAgent;
  std::string acceptEncoding;
  std::map<std::string, std::string> params;  // decoded query parameters
  int remotePort = 0;
  std::chrono::steady_clock::time_point at;  // when it arrived
  bool refused = false;                      // answered 429 for going over a limit
};

class FakeExchange {
 public:
  using Handler = std::function<Reply(const httplib::Request&)>;
  using CandlesHandler = std::function<Reply(const std::string& instId, const std::string& bar)>;

  // Listens on 127.0.0.1 at a port the system picks, on a thread of its own.
  FakeExchange();
  // Stops the server and joins its thread. Clients that keep a connection open should be gone
  // first, or the server waits for their idle connection to time out.
  ~FakeExchange();
  FakeExchange(const FakeExchange&) = delete;
  FakeExchange& operator=(const FakeExchange&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base() const;
  int port() const { return port_; }

  // Serves GET `path`; a path without a handler answers 404.
  void on(const std::string& path, Handler h);
  // GET /api/v5/public/instruments
  void onInstruments(Handler h);
  // GET /api/v5/market/candles, called with the decoded instId and bar.
  void onCandles(CandlesHandler h);
  // Answers the n-th request to the path with replies[n], and the last reply from then on.
  void onInstruments(std::vector<Reply> replies);
  void onCandles(std::vector<Reply> replies);

  // At most `count` requests to `path` from one client address within any `window`, as the
  // exchange limits them per IP; one more is answered 429 with code "50011".
  void limitPerIp(const std::string& path, int count, std::chrono::milliseconds window);

  // Requests served so far for `path`.
  int requestCount(const std::string& path) const;
  int instrumentRequests() const;
  int candleRequests() const;
  // Distinct TCP connections the requests came on (each has its own client port).
  int connectionCount() const;
  std::vector<SeenRequest> requests() const;

 private:
  void serve(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, std::pair<int, std::chrono::milliseconds>> limits_;
  std::vector<SeenRequest> seen_;
};

// A handler that answers its n-th call with replies[n] and repeats the last reply after them.
FakeExchange::Handler replySequence(std::vector<Reply> replies);

// A base address on 127.0.0.1 where nothing listens (the port of a fake exchange that has
// been shut down), for transport failures.
std::string closedBase();

inline constexpr const char* kInstrumentsPathOnly = "/api/v5/public/instruments";
inline constexpr const char* kCandlesPathOnly = "/api/v5/market/candles";
inline constexpr const char* kHistoryPathOnly = "/api/v5/market/history-candles";
// The exchange's answer over a rate limit (sent with status 429).
inline constexpr const char* kTooManyRequests = R"({"msg":"Too Many Requests","code":"50011"})";

}  // namespace fennick::testing
