// The HTTP client of the market data client: plain GET requests over libcurl with one handle
// per client, so that consecutive requests reuse the exchange's connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace fennick::market {

inline constexpr const char* kUserAgent = "fennick/1.0";

// Bodies beyond this size are refused: the transfer ends and the request fails.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpClientOptions {
  std::chrono::milliseconds timeout{0};  // 0: no overall client time-out
  std::size_t maxBodyBytes = kMaxBodyBytes;
};

struct GetOptions {
  // Bounds this request alone (connecting, redirects, waiting and reading the whole body) in
  // place of the client's time-out; 0 leaves the client's time-out in force.
  std::chrono::milliseconds deadline{0};
  // For a status outside 200..299: keep at most this many body bytes and stop reading after
  // them. A transfer that breaks off while such a body is read keeps the bytes read so far.
  std::optional<std::size_t> errorBodyLimit;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions opts = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET `url` with the header "User-Agent: fennick/1.0". Any response, whatever its status,
  // is a value; a failure to get one is the error `GET "<url>": <reason>`.
  std::expected<HttpResponse, std::string> get(const std::string& url, const GetOptions& opts = {});

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpClientOptions opts_;
};

// The client that serves every candle download of a run: 20 s per request, keep-alive.
HttpClient makeCandleClient();

}  // namespace fennick::market
