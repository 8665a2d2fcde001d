// Tests that need a tool the machine may lack (a browser, GNU parallel): without it the test is
// skipped, and ctest lists it as skipped, never as passed; under CI=true every tool must be there,
// so a missing one fails the test instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace fennick::testing {

inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace fennick::testing

// Ends the current test because `reason` (a tool is missing): skipped, or failed under CI=true.
#define FENNICK_SKIP_WITHOUT_TOOL(reason)                                   \
  do {                                                                      \
    if (::fennick::testing::underCi()) {                                    \
      GTEST_FAIL() << (reason) << "; every tool is required under CI=true"; \
    } else {                                                                \
      GTEST_SKIP() << (reason);                                             \
    }                                                                       \
  } while (false)
