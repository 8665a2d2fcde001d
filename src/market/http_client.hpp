// The live exchange: plain GET requests over libcurl. One HttpClient is one libcurl handle, so
// consecutive requests through it reuse the exchange's connection.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/env.hpp"

namespace fennick::market {

inline constexpr const char* kUserAgent = "fennick/1.0";

class HttpClient {
 public:
  // `timeout` bounds every request that brings no deadline of its own; 0 sets no bound.
  explicit HttpClient(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET `url` with the header "User-Agent: fennick/1.0". Any response, whatever its status,
  // is a value; a failure to get one is the error `GET "<url>": <reason>`.
  Result<HttpResponse> get(const std::string& url, const GetOptions& options = {});

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::chrono::milliseconds timeout_;
};

// The time-out of every candle download: connecting, waiting and reading the whole body.
inline constexpr std::chrono::seconds kCandleTimeout{20};

// The exchange as a run reaches it: requests with a deadline of their own (the instrument list)
// go over a connection of their own; the others (the candle downloads) share one connection
// bounded by the 20 s candle time-out. Connections open on first use.
class LiveExchange : public Transport {
 public:
  Result<HttpResponse> get(const std::string& url, const GetOptions& options) override;

 private:
  std::unique_ptr<HttpClient> listing_;
  std::unique_ptr<HttpClient> candles_;
};

}  // namespace fennick::market
