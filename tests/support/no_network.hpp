// A transport that must not be used: a replay or an offline sweep asks the network for nothing.
// Every call fails and is counted.
#pragma once

#include <string>

#include "base/env.hpp"

namespace fennick::testing {

class NoNetwork : public Transport {
 public:
  Result<HttpResponse> get(const std::string& url, const GetOptions&) override {
    ++calls;
    return fail("GET \"" + url + "\": no network here");
  }
  int calls = 0;
};

}  // namespace fennick::testing
