// Waiting for a slot of the host-wide limit before each request.
#include "market/rate_limited.hpp"

namespace fennick::market {

const EndpointLimit* endpointLimitOf(std::string_view url, std::string_view base) {
  if (!url.starts_with(base)) return nullptr;
  std::string_view path = url.substr(base.size());
  path = path.substr(0, path.find('?'));
  for (const EndpointLimit& e : kEndpointLimits) {
    if (path == e.path) return &e;
  }
  return nullptr;
}

Result<HttpResponse> RateLimitedExchange::get(const std::string& url, const GetOptions& options) {
  if (const EndpointLimit* e = endpointLimitOf(url, base_)) {
    for (;;) {
      auto wait = limit_.tryTake(e->lane, e->perWindow, kLimitWindow, env_.steadyNow());
      if (!wait || wait->count() == 0) break;  // a failing state file limits nothing
      env_.sleep(*wait);
    }
  }
  return env_.exchange().get(url, options);
}

}  // namespace fennick::market
