// Tests of the seeded EMA and the NaN-skipping EMA: worked values, NaN layouts and seeds.
// Expected values are exact bits; NaN positions must be NaN.
#include "indicators/ema.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "indicators/nan_math.hpp"
#include "support/series_match.hpp"

namespace fennick::indicators {
namespace {

using fennick::testing::bitsOf;
using fennick::testing::definedFrom;
using fennick::testing::seriesMatch;

// Short name that keeps the expected tables readable; it marks positions where the result must be
// NaN.
const double N = kNaN;

// Twenty values, enough for a period of 10 to give a seed at index 9 and ten smoothed values after
// it.
const std::vector<double> kSample = {44.34, 44.09, 44.15, 43.61, 44.33, 44.83, 45.10,
                                     45.42, 45.84, 46.08, 45.89, 46.03, 45.61, 46.28,
                                     46.28, 46.00, 46.03, 46.41, 46.22, 45.64};

// Shared by the tables of both EMA variants. The expected series has the length of the input, with
// NaN where no average exists.
struct Case {
  const char* name;
  std::vector<double> in;
  int period;
  std::vector<double> want;
};

// The first average is the plain mean of the first period values, placed at index period - 1. With
// period 2, {1, 2} seeds 1.5; then k = 2/3 and 3 * 2/3 + 1.5 * 1/3 = 2.5. Each result feeds the
// next, so a NaN in the input spoils everything from there on.
TEST(Ema, WorkedValues) {
  const std::vector<Case> cases = {
      {"worked", {1, 2, 3, 4}, 2, {N, 1.5, 2.5, 3.5}},
      {"empty", {}, 2, {}},
      {"shorter than period", {1, 2}, 3, {N, N}},
      {"exactly period values holds only the mean", {1, 2, 6}, 3, {N, N, 3}},
      {"constant 1 stays exact", {1, 1, 1, 1, 1}, 3, {N, N, 1, 1, 1}},
      {"NaN inside the seed window", {1, N, 3, 4, 5}, 2, {N, N, N, N, N}},
      {"NaN after the seed", {1, 2, 3, N, 5, 6}, 2, {N, 1.5, 2.5, N, N, N}},
      // out[i] = vals[i] * k + (1 - k) * out[i-1]; from index 11 on the bits differ from the
      // regrouped form out[i-1] + k * (vals[i] - out[i-1]).
      {"textbook sample",
       kSample,
       10,
       {N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        N,
        44.779,
        44.981,
        45.17172727272727,
        45.25141322314049,
        45.438429000751306,
        45.59144190970561,
        45.66572519885004,
        45.7319569808773,
        45.8552375298087,
        45.92155797893439,
        45.87036561912813}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(seriesMatch(ema(c.in, c.period), c.want));
  }
}

// 0.1 has no exact binary form, so rounding in the seed sum and in each step may move the result
// slightly; hence a tolerance instead of exact bits.
TEST(Ema, ConstantTenthStaysCloseToItself) {
  const std::vector<double> in(60, 0.1);
  const std::vector<double> out = ema(in, 20);
  EXPECT_TRUE(definedFrom(out, 19));
  for (std::size_t i = 19; i < out.size(); ++i) EXPECT_NEAR(out[i], 0.1, 1e-15);
}

TEST(Ema, NaNAtIndexJ) {
  for (std::size_t j : {0u, 3u, 9u, 10u, 15u}) {
    SCOPED_TRACE(::testing::Message() << "NaN at " << j);
    std::vector<double> in = kSample;
    in[j] = std::nan("");
    const std::vector<double> out = ema(in, 10);
    // A NaN at index 9 or before falls in the seed window and leaves no defined value at all. A
    // later one, such as 15, leaves 9 to 14 defined and everything from 15 on NaN.
    const std::size_t from = j > 9 ? j : 9;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(std::isnan(out[i]), i < 9 || i >= from) << i;
    }
  }
}

// Only leading NaN are skipped. With three of them and period 3, the seed is the mean of 2, 4 and
// 6 at index 5, and the next value is 8 * 0.5 + 4 * 0.5 = 6. A NaN after the first number is not
// stepped over: it ends the defined values just as in the plain EMA.
TEST(EmaSkipNaN, WorkedValues) {
  const std::vector<Case> cases = {
      {"leading NaN", {N, 1, 2, 3, 4}, 2, {N, N, 1.5, 2.5, 3.5}},
      {"NaN after the seed", {N, 1, 2, N, 4, 5}, 2, {N, N, 1.5, N, N, N}},
      {"no leading NaN", {1, 2, 3, 4}, 2, {N, 1.5, 2.5, 3.5}},
      {"three leading NaN seed at s + period - 1", {N, N, N, 2, 4, 6, 8}, 3, {N, N, N, N, N, 4, 6}},
      {"NaN throughout", {N, N, N}, 1, {N, N, N}},
      {"empty", {}, 2, {}},
      {"too few after start", {N, N, 1, 2}, 3, {N, N, N, N}},
      {"exactly period after start", {N, 1, 2, 6}, 3, {N, N, N, 3}},
      {"NaN inside the seed window is summed", {N, 1, N, 3, 4}, 2, {N, N, N, N, N}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(seriesMatch(emaSkipNaN(c.in, c.period), c.want));
  }
}

TEST(EmaFamily, FillsWithThePlaceholderNaN) {
  // NaN never compares equal to itself, so the fill value can only be checked through its bits.
  for (double x : ema(std::vector<double>{1.0, 2.0}, 5)) EXPECT_EQ(bitsOf(x), 0x7ff8000000000001u);
  // The seed lands at index 2. Indices 0 and 1 lie before it, and index 3 has a NaN input, where
  // the output must hold the placeholder.
  const std::vector<double> skipped =
      emaSkipNaN(std::vector<double>{std::nan(""), 1.0, 2.0, std::nan(""), 4.0}, 2);
  EXPECT_EQ(bitsOf(skipped[0]), 0x7ff8000000000001u);
  EXPECT_EQ(bitsOf(skipped[1]), 0x7ff8000000000001u);
  EXPECT_EQ(bitsOf(skipped[3]), 0x7ff8000000000001u);
}

// The algorithms written out directly over whole arrays, to hold the running versions to.
std::vector<double> referenceEma(const std::vector<double>& v, int period) {
  // Starting from NaN throughout means that short inputs and the positions before the seed need no
  // further handling.
  std::vector<double> out(v.size(), std::nan(""));
  const auto p = static_cast<std::size_t>(period);
  // The period must be at least 1: with 0 this check would pass and p - 1 below would wrap around.
  if (v.size() < p) return out;
  double sum = 0;
  // Summed left to right from 0, because another order could round differently and break the
  // comparison of bits.
  for (std::size_t j = 0; j < p; ++j) sum += v[j];
  out[p - 1] = sum / static_cast<double>(period);
  const double k = 2 / static_cast<double>(period + 1);
  for (std::size_t i = p; i < v.size(); ++i) out[i] = v[i] * k + (1 - k) * out[i - 1];
  return out;
}

std::vector<double> referenceEmaSkipNaN(const std::vector<double>& v, int period) {
  std::vector<double> out(v.size(), std::nan(""));
  const auto p = static_cast<std::size_t>(period);
  std::size_t start = 0;
  while (start < v.size() && std::isnan(v[start])) ++start;
  // Without a full period of values after the leading NaN there is no seed. This also keeps the
  // sum below inside the array.
  if (start == v.size() || v.size() < start + p) return out;
  double sum = 0;
  // NaN within the window are added like any other value, so they make the seed NaN.
  for (std::size_t j = start; j < start + p; ++j) sum += v[j];
  const std::size_t idx = start + p - 1;
  out[idx] = sum / static_cast<double>(period);
  const double k = 2 / static_cast<double>(period + 1);
  for (std::size_t i = idx + 1; i < v.size(); ++i) {
    // A skipped position stays NaN and the next step reads it as out[i - 1], so nothing after it
    // becomes defined again.
    if (!std::isnan(v[i])) out[i] = v[i] * k + (1 - k) * out[i - 1];
  }
  return out;
}

TEST(EmaFamily, MatchesTheWholeArrayAlgorithmsBitForBit) {
  // The fixed seed, and a generator whose output the standard specifies, give the same series on
  // every run. Adding or moving a draw changes all the series after it.
  std::mt19937_64 g(42);
  // Takes the top 53 bits, as many as a double holds exactly, and scales them into [0, 1). The
  // library's real distributions may differ between implementations.
  auto uniform = [&g] { return static_cast<double>(g() >> 11) * 0x1.0p-53; };
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 0 to 89 and periods from 1 to 30, so empty series and series shorter than
    // the period occur as well.
    const std::size_t n = g() % 90;
    std::vector<double> v;
    double x = 1 + 1000 * uniform();
    for (std::size_t i = 0; i < n; ++i) {
      x *= 0.97 + 0.06 * uniform();
      v.push_back(x);
    }
    // Sprinkle NaN and infinite values into some series, leading NaN into others.
    const std::size_t holes = n == 0 ? 0 : g() % 3;
    for (std::size_t h = 0; h < holes; ++h) {
      v[g() % n] = (g() % 4 == 0) ? std::numeric_limits<double>::infinity() : std::nan("");
    }
    // At most a third of the series becomes leading NaN, which may overwrite some of the holes
    // placed above.
    const std::size_t lead = n == 0 ? 0 : g() % (n / 3 + 1);
    for (std::size_t i = 0; i < lead; ++i) v[i] = std::nan("");
    const int period = 1 + static_cast<int>(g() % 30);
    SCOPED_TRACE(::testing::Message() << "round " << round << " n " << n << " period " << period);
    EXPECT_TRUE(seriesMatch(ema(v, period), referenceEma(v, period)));
    EXPECT_TRUE(seriesMatch(emaSkipNaN(v, period), referenceEmaSkipNaN(v, period)));
  }
}

// The reference functions need a positive period, so these values are checked on their own.
TEST(EmaFamily, NonPositivePeriodGivesNaNThroughout) {
  for (int p : {0, -1}) {
    for (double v : ema(kSample, p)) EXPECT_TRUE(std::isnan(v));
    for (double v : emaSkipNaN(kSample, p)) EXPECT_TRUE(std::isnan(v));
  }
}

}  // namespace
}  // namespace fennick::indicators
