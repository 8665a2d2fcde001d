// The exchange that the sweep benchmark runs fennick against: a deterministic market of N symbols
// on 127.0.0.1, a set latency per response, and counts of requests, connections and handler time.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include "base/error.hpp"

namespace fennick::bench {

inline constexpr std::uint64_t kDatasetSeed = 20251215;

struct ExchangeOptions {
  int symbols = 0;                       // live USDT swaps in the instrument list
  std::chrono::milliseconds latency{0};  // slept before every response
  int port = 0;                          // 0: a port the system picks
  bool gzip = false;                     // serve bodies gzip-compressed (compressed once, at start)
  std::uint64_t seed = kDatasetSeed;     // shuffles the instrument list
};

struct ExchangeStats {
  std::int64_t requests = 0;
  std::int64_t instrumentRequests = 0;
  std::int64_t candleRequests = 0;
  std::int64_t unknownRequests = 0;  // other paths, and candles of symbols the market lacks
  std::int64_t connections = 0;      // TCP connections accepted
  std::int64_t bodyBytes = 0;        // response body bytes as sent
  // Summed turnaround of the requests: from the moment a request's last bytes reached the socket
  // to the moment its response has been handed to the socket whole (the server thread's wake-up,
  // the latency as actually slept, the look-up of the precomputed body and the write).
  std::chrono::nanoseconds handlerTime{0};
};

class BenchExchange {
 public:
  // Builds every response body, binds 127.0.0.1 and starts serving on threads of its own.
  static Result<std::unique_ptr<BenchExchange>> start(const ExchangeOptions& opts);

  ~BenchExchange();
  BenchExchange(const BenchExchange&) = delete;
  BenchExchange& operator=(const BenchExchange&) = delete;

  int port() const;
  ExchangeStats stats() const;
  // Stops accepting, finishes the connections being served and joins the threads. Idempotent.
  void stop();

 private:
  struct Impl;
  explicit BenchExchange(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fennick::bench
