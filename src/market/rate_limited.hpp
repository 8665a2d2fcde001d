// The exchange's per-IP limits kept for every fennick process on the host: a transport that,
// before each request, takes a slot of its endpoint in the host-wide limit and pauses (through
// the environment) until one is free. The limits, per 2 s: candles 40, history candles 20, the
// instrument list 20; kept at three quarters of that. A single sweep, with its 80 ms pause after
// each download, never waits; several on one host share the exchange's allowance.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "base/env.hpp"
#include "base/host_rate_limit.hpp"

namespace fennick::market {

struct EndpointLimit {
  std::string_view path;  // without the query
  int lane;
  int perWindow;  // what fennick allows itself
};
inline constexpr std::chrono::milliseconds kLimitWindow{2000};
inline constexpr std::array<EndpointLimit, 3> kEndpointLimits{{
    {"/api/v5/market/candles", 0, 30},          // the exchange allows 40
    {"/api/v5/market/history-candles", 1, 15},  // 20
    {"/api/v5/public/instruments", 2, 15},      // 20
}};

class RateLimitedExchange : public Transport {
 public:
  // Sends through `env`'s exchange and waits through `env`; `base` is the exchange's address.
  RateLimitedExchange(Env& env, HostRateLimit limit, std::string base)
      : env_(env), limit_(std::move(limit)), base_(std::move(base)) {}

  // Waits for a slot of the address's endpoint (an address of no listed endpoint, or a state
  // file that fails, waits for nothing), then sends.
  Result<HttpResponse> get(const std::string& url, const GetOptions& options) override;

 private:
  Env& env_;
  HostRateLimit limit_;
  std::string base_;
};

// The limit of the endpoint `url` asks for, or null.
const EndpointLimit* endpointLimitOf(std::string_view url, std::string_view base);

}  // namespace fennick::market
