// Exact comparison of floating-point series in tests: NaN must meet NaN, every other value
// must have the same bits. Failures name the index and both bit patterns.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace fennick::testing {

inline std::uint64_t bitsOf(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Same bits, or both NaN (of any payload).
inline bool sameValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return bitsOf(a) == bitsOf(b);
}

inline ::testing::AssertionResult seriesMatch(std::span<const double> actual,
                                              std::span<const double> expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "length " << actual.size() << ", expected " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (!sameValue(actual[i], expected[i])) {
      return ::testing::AssertionFailure()
             << "index " << i << ": got " << actual[i] << " (0x" << std::hex << bitsOf(actual[i])
             << "), expected " << std::dec << expected[i] << " (0x" << std::hex
             << bitsOf(expected[i]) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Index of the first non-NaN value, or the length when there is none.
inline std::size_t firstDefined(std::span<const double> s) {
  std::size_t i = 0;
  while (i < s.size() && std::isnan(s[i])) ++i;
  return i;
}

// NaN strictly before `first`, a value at every index from `first` on.
inline ::testing::AssertionResult definedFrom(std::span<const double> s, std::size_t first) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool want = i >= first;
    if (std::isnan(s[i]) == want) {
      return ::testing::AssertionFailure() << "index " << i << " is " << (want ? "NaN" : "defined")
                                           << ", expected first value at " << first;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace fennick::testing
