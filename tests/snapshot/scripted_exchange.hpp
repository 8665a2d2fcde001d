// A transport for snapshot tests that answers from a script: per address, its answers in order.
#pragma once

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "base/env.hpp"

namespace fennick::snapshot::testing {

// Stands in for the network: get() logs the address in `asked` and returns that address's next
// scripted answer, with `used_` counting how many were requested. An address without a script, or
// with its answers used up, gets a failure that names it.
class ScriptedExchange : public Transport {
 public:
  std::map<std::string, std::vector<Result<HttpResponse>>> answers;
  std::vector<std::string> asked;

  Result<HttpResponse> get(const std::string& url, const GetOptions&) override {
    asked.push_back(url);
    std::vector<Result<HttpResponse>>& list = answers[url];
    // The count goes up even past the end: with one answer, the first call sees n = 0 and the
    // second n = 1, which fails.
    const std::size_t n = used_[url]++;
    if (n >= list.size()) return fail(fmt::format("GET \"{}\": not scripted", url));
    return list[n];
  }

 private:
  std::map<std::string, std::size_t> used_;
};

inline const std::string kBase = "http://127.0.0.1:9";
inline const std::string kListUrl = kBase + "/api/v5/public/instruments?instType=SWAP";

// The id is pasted in as it stands, so the caller must escape it first.
inline std::string candleUrl(const std::string& escapedId, const std::string& bar) {
  return kBase + "/api/v5/market/candles?instId=" + escapedId + "&bar=" + bar + "&limit=300";
}

}  // namespace fennick::snapshot::testing
