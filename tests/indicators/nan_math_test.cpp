// Tests of the NaN-aware max, min and clamp and of the placeholder NaN's bit pattern.
// These helpers decide whether a NaN reaches a comparison, so every NaN case is pinned down.
#include "indicators/nan_math.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/series_match.hpp"

namespace fennick::indicators {
namespace {

using fennick::testing::bitsOf;
using fennick::testing::sameValue;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kQuiet = std::numeric_limits<double>::quiet_NaN();

TEST(NanMath, PlaceholderNaNHasItsOwnBitPattern) {
  EXPECT_TRUE(std::isnan(kNaN));
  EXPECT_EQ(bitsOf(kNaN), 0x7ff8000000000001u);
}

TEST(NanMath, MaxMinAndClampTable) {
  struct Case {
    double a, b, max, min;
  };
  const std::vector<Case> cases = {
      {1, 2, 2, 1},
      {2, 1, 2, 1},
      {-3, 0, 0, -3},
      {5, 5, 5, 5},
      {kInf, 1, kInf, 1},
      {-kInf, 1, 1, -kInf},
      {kQuiet, 0, kNaN, kNaN},
      {0, kQuiet, kNaN, kNaN},
      {kQuiet, kInf, kNaN, kNaN},
      {-kInf, kQuiet, kNaN, kNaN},
      {kNaN, kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "a=" << c.a << " b=" << c.b);
    EXPECT_TRUE(sameValue(nanMax(c.a, c.b), c.max));
    EXPECT_TRUE(sameValue(nanMin(c.a, c.b), c.min));
  }
  // A NaN answer is the placeholder itself.
  EXPECT_EQ(bitsOf(nanMax(kQuiet, 1)), 0x7ff8000000000001u);
  EXPECT_EQ(bitsOf(nanMin(1, -kQuiet)), 0x7ff8000000000001u);
}

TEST(NanMath, SignedZeros) {
  EXPECT_FALSE(std::signbit(nanMax(-0.0, 0.0)));
  EXPECT_FALSE(std::signbit(nanMax(0.0, -0.0)));
  EXPECT_TRUE(std::signbit(nanMin(-0.0, 0.0)));
  EXPECT_TRUE(std::signbit(nanMin(0.0, -0.0)));
}

TEST(NanMath, ClampKeepsNaNAndBounds) {
  struct Case {
    double x, want;
  };
  const std::vector<Case> cases = {
      {-0.5, 0}, {0, 0}, {0.25, 0.25}, {1, 1}, {1.5, 1}, {kInf, 1}, {-kInf, 0}, {kQuiet, kQuiet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x=" << c.x);
    EXPECT_TRUE(sameValue(clamp(c.x, 0, 1), c.want));
  }
  // A NaN makes every comparison with a threshold false.
  EXPECT_FALSE(clamp(kQuiet, 0, 1) >= 0.0);
}

}  // namespace
}  // namespace fennick::indicators
