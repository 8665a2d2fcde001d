// A small HTTP/1.1 server for GET requests on 127.0.0.1, one blocking thread per connection, so the
// benchmark exchange answers as soon as a request arrives and times its own turnaround exactly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include "base/error.hpp"

namespace fennick::bench {

struct HttpRequest {
  std::string path;   // the target up to '?', as sent
  std::string query;  // the text after '?', still percent-encoded
};

// Value of `key` in an application/x-www-form-urlencoded query, decoded; empty when absent.
std::string queryValue(std::string_view query, std::string_view key);

struct HttpResponse {
  int status = 200;
  const std::string* body = nullptr;  // borrowed; must outlive the response being written
  bool gzip = false;                  // adds "Content-Encoding: gzip"
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class LeanHttpServer {
 public:
  // Binds 127.0.0.1:port (0: a port the system picks) and starts accepting on a thread of its own.
  static Result<std::unique_ptr<LeanHttpServer>> start(int port, HttpHandler handler);
  ~LeanHttpServer();
  LeanHttpServer(const LeanHttpServer&) = delete;
  LeanHttpServer& operator=(const LeanHttpServer&) = delete;

  int port() const;
  std::int64_t connections() const;  // TCP connections accepted
  // Summed turnaround: from the moment the last bytes of a request reached the socket (the
  // kernel's receive stamp) to the moment its response has been handed to the socket whole.
  std::chrono::nanoseconds turnaround() const;
  // Stops accepting, closes every connection and joins the threads. Idempotent.
  void stop();

 private:
  struct Impl;
  explicit LeanHttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fennick::bench
