// Tests of MACD: worked values, the NaN layout of every series the simulator computes,
// and short inputs. Expected values are exact bits; NaN positions must be NaN.
#include "indicators/macd.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "indicators/ema.hpp"
#include "indicators/nan_math.hpp"
#include "indicators/rsi.hpp"
#include "support/series_match.hpp"

namespace fennick::indicators {
namespace {

using fennick::testing::bitsOf;
using fennick::testing::definedFrom;
using fennick::testing::seriesMatch;

// Marks positions in the expected series that must be NaN.
const double N = kNaN;

// Closing prices that wander, so no value happens to be exactly representable by luck.
std::vector<double> wandering(std::size_t n) {
  // Purely computed, so equal lengths give equal series and a longer one begins with the values of
  // a shorter one. The first value is 100.05, as the sine of 0 adds nothing.
  std::vector<double> v;
  double x = 100;
  for (std::size_t i = 0; i < n; ++i) {
    x += std::sin(static_cast<double>(i) * 0.7) * 1.3 + 0.05;
    v.push_back(x);
  }
  return v;
}

// The fast average is 1.5, 2.5, 3.5 and so on from index 1, the slow one 2, 3, 4 from index 2, so
// the line is 0.5 wherever both exist. The signal needs two line values and starts at index 3,
// where the histogram, line minus signal, is 0.
TEST(Macd, WorkedValues) {
  const MacdSeries m = macd(std::vector<double>{1, 2, 3, 4, 5, 6}, 2, 3, 2);
  EXPECT_TRUE(seriesMatch(m.line, std::vector<double>{N, N, 0.5, 0.5, 0.5, 0.5}));
  EXPECT_TRUE(seriesMatch(m.sig, std::vector<double>{N, N, N, 0.5, 0.5, 0.5}));
  EXPECT_TRUE(seriesMatch(m.hist, std::vector<double>{N, N, N, 0, 0, 0}));
}

TEST(Macd, TextbookSampleExactBits) {
  const std::vector<double> in = {44.34, 44.09, 44.15, 43.61, 44.33, 44.83, 45.10,
                                  45.42, 45.84, 46.08, 45.89, 46.03, 45.61, 46.28,
                                  46.28, 46.00, 46.03, 46.41, 46.22, 45.64};
  // With periods 3, 6 and 4 the line starts at index 6 - 1 = 5 and the signal at 5 + 4 - 1 = 8.
  // The first signal value is the mean of line[5..8], about 0.33284, and the first histogram value
  // is 0.41376 - 0.33284 = 0.08092.
  const MacdSeries m = macd(in, 3, 6, 4);
  const std::vector<double> line = {N,
                                    N,
                                    N,
                                    N,
                                    N,
                                    0.24791666666666856,
                                    0.3114583333333343,
                                    0.3582291666666677,
                                    0.41375744047618923,
                                    0.4259093324829877,
                                    0.32869081784499343,
                                    0.2770140886392909,
                                    0.12898467268878022,
                                    0.2012620708937689,
                                    0.19832370298215807,
                                    0.10894232830197836,
                                    0.0678857904444925,
                                    0.12495334257474866,
                                    0.08676984796773013,
                                    -0.06354852124444932};
  const std::vector<double> sig = {N,
                                   N,
                                   N,
                                   N,
                                   N,
                                   N,
                                   N,
                                   N,
                                   0.33284040178571495,
                                   0.370067974064624,
                                   0.3535171115767718,
                                   0.3229159024017795,
                                   0.24534341051657976,
                                   0.22771087466745543,
                                   0.21595600599333648,
                                   0.17315053491679322,
                                   0.13104463712787293,
                                   0.12860811930662322,
                                   0.11187281077106598,
                                   0.04170427796485986};
  const std::vector<double> hist = {N,
                                    N,
                                    N,
                                    N,
                                    N,
                                    N,
                                    N,
                                    N,
                                    0.08091703869047429,
                                    0.055841358418363685,
                                    -0.02482629373177836,
                                    -0.045901813762488586,
                                    -0.11635873782779954,
                                    -0.026448803773686524,
                                    -0.017632303011178407,
                                    -0.06420820661481486,
                                    -0.06315884668338043,
                                    -0.0036547767318745594,
                                    -0.02510296280333585,
                                    -0.10525279920930918};
  EXPECT_TRUE(seriesMatch(m.line, line));
  EXPECT_TRUE(seriesMatch(m.sig, sig));
  EXPECT_TRUE(seriesMatch(m.hist, hist));
}

// The series computed for a simulation over at least 80 closes and where each begins.
TEST(Macd, FirstDefinedIndicesOfTheSimulatorSeries) {
  // The smallest length, one just above it and a much longer one: where a series begins must not
  // depend on how many closes follow.
  for (std::size_t n : {80u, 81u, 300u}) {
    SCOPED_TRACE(::testing::Message() << n << " closes");
    const std::vector<double> closes = wandering(n);
    const MacdSeries m = macd(closes, 12, 26, 9);
    struct Row {
      const char* name;
      std::vector<double> series;
      std::size_t first;
    };
    // An EMA begins at its period minus 1. RSI works on changes between closes, so 14 of them need
    // 15 closes and it begins at 14. The line waits for the slow average at 25, and the signal for
    // nine line values, 25 + 9 - 1 = 33.
    const std::vector<Row> rows = {
        {"rsis", rsi(closes, 14), 14},
        {"ef", ema(closes, 12), 11},
        {"es", ema(closes, 26), 25},
        {"line", m.line, 25},
        {"sig", m.sig, 33},
        {"hist", m.hist, 33},
        {"ema20", ema(closes, 20), 19},
        {"ema50", ema(closes, 50), 49},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      // A wrong length ends the test before the layout is checked.
      ASSERT_EQ(r.series.size(), n);
      EXPECT_TRUE(definedFrom(r.series, r.first));
    }
    // The signal is seeded with the mean of line[25..33], summed left to right from 0.
    double sum = 0;
    // Both ends are included, which makes nine values, the signal period.
    for (std::size_t i = 25; i <= 33; ++i) sum += m.line[i];
    // Bits are compared, so the seed must be summed in this same order and then divided once by 9.
    EXPECT_EQ(bitsOf(m.sig[33]), bitsOf(sum / 9));
    EXPECT_EQ(bitsOf(m.hist[33]), bitsOf(m.line[33] - m.sig[33]));
  }
}

// Walks the lengths around each threshold. With 26 values only the last line value exists and no
// signal; with 33 the signal is still one value short; with 34 it appears at the last index, 33.
TEST(Macd, ShortInputs) {
  struct Case {
    std::size_t n;
    std::size_t lineFirst;  // n when NaN throughout
    // Applies to the histogram as well, which exists exactly where the signal does. It equals n
    // when there is no signal.
    std::size_t sigFirst;
  };
  const std::vector<Case> cases = {
      {0, 0, 0}, {11, 11, 11}, {25, 25, 25}, {26, 25, 26}, {33, 25, 33}, {34, 25, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " values");
    const MacdSeries m = macd(wandering(c.n), 12, 26, 9);
    ASSERT_EQ(m.line.size(), c.n);
    ASSERT_EQ(m.sig.size(), c.n);
    ASSERT_EQ(m.hist.size(), c.n);
    EXPECT_TRUE(definedFrom(m.line, c.lineFirst));
    EXPECT_TRUE(definedFrom(m.sig, c.sigFirst));
    EXPECT_TRUE(definedFrom(m.hist, c.sigFirst));
  }
}

TEST(Macd, ConstantSeries) {
  // Averages of 1.0 are exact, so every difference is exactly zero. Comparing bits with 0 also
  // rules out a negative zero, which == would let through.
  const MacdSeries one = macd(std::vector<double>(60, 1.0), 12, 26, 9);
  for (std::size_t i = 25; i < 60; ++i) EXPECT_EQ(bitsOf(one.line[i]), 0u) << i;
  for (std::size_t i = 33; i < 60; ++i) {
    EXPECT_EQ(bitsOf(one.sig[i]), 0u) << i;
    EXPECT_EQ(bitsOf(one.hist[i]), 0u) << i;
  }
  // 0.1 is inexact in binary, and the two averages may round apart, so the results are only
  // required to be close to 0.
  const MacdSeries tenth = macd(std::vector<double>(60, 0.1), 12, 26, 9);
  for (std::size_t i = 33; i < 60; ++i) {
    EXPECT_NEAR(tenth.line[i], 0, 1e-15);
    EXPECT_NEAR(tenth.sig[i], 0, 1e-15);
    EXPECT_NEAR(tenth.hist[i], 0, 1e-15);
  }
}

// Subtracts element by element and leaves NaN where either side is undefined. The second series
// must be at least as long as the first, whose length sets the loop.
std::vector<double> definedDifference(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out(a.size(), std::nan(""));
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!std::isnan(a[i]) && !std::isnan(b[i])) out[i] = a[i] - b[i];
  }
  return out;
}

// The one-pass MACD gives the bits of the series functions composed step by step.
TEST(Macd, EqualsTheComposedSeriesBitForBit) {
  // A fixed seed keeps the rounds repeatable, so the round number in a failure message identifies
  // the series.
  std::mt19937_64 g(7);
  // Uniform in [0, 1) from the top 53 bits, the precision of a double.
  auto uniform = [&g] { return static_cast<double>(g() >> 11) * 0x1.0p-53; };
  struct Params {
    int fast, slow, sigp;
  };
  // Beyond the usual 12, 26, 9 these cover a fast period longer than the slow one, equal periods,
  // and periods of 1, where an average just follows its input. A signal period of 40 starts only
  // at index 25 + 39 = 64, so many series have a line but no signal.
  const std::vector<Params> params = {{12, 26, 9}, {2, 3, 2}, {26, 12, 9}, {1, 1, 1},
                                      {5, 5, 3},   {3, 8, 1}, {12, 26, 40}};
  for (int round = 0; round < 300; ++round) {
    // Lengths from 0 to 119 reach from empty series to ones well past the start of the signal.
    const std::size_t n = g() % 120;
    std::vector<double> v;
    double x = 0.01 + 500 * uniform();
    for (std::size_t i = 0; i < n; ++i) {
      x *= 0.95 + 0.1 * uniform();
      v.push_back(x);
    }
    // The three kinds of special value can meet in one round, such as round 0, and a later one may
    // land on the index of an earlier one. The check on n avoids a modulo by zero.
    if (n > 0 && round % 3 == 0) v[g() % n] = std::nan("");
    if (n > 0 && round % 7 == 0) v[g() % n] = std::numeric_limits<double>::infinity();
    if (n > 0 && round % 11 == 0) v[g() % n] = 1e307;  // overflows one seed sum, not the other
    // Cycles through the seven parameter sets, so each gets 42 or 43 of the 300 rounds.
    const Params p = params[static_cast<std::size_t>(round) % params.size()];
    SCOPED_TRACE(::testing::Message() << "round " << round << " n " << n);
    const MacdSeries m = macd(v, p.fast, p.slow, p.sigp);
    const std::vector<double> line = definedDifference(ema(v, p.fast), ema(v, p.slow));
    // The line begins with NaN, so the signal needs the variant that skips them; the plain EMA
    // would sum them into its seed and be NaN throughout.
    const std::vector<double> sig = emaSkipNaN(line, p.sigp);
    EXPECT_TRUE(seriesMatch(m.line, line));
    EXPECT_TRUE(seriesMatch(m.sig, sig));
    EXPECT_TRUE(seriesMatch(m.hist, definedDifference(line, sig)));
  }
}

// If either average is undefined so is the line, and with it the signal and the histogram.
TEST(Macd, NonPositivePeriods) {
  const std::vector<double> v = wandering(40);
  for (const MacdSeries& m : {macd(v, 0, 26, 9), macd(v, 12, -1, 9)}) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_TRUE(std::isnan(m.line[i]) && std::isnan(m.sig[i]) && std::isnan(m.hist[i])) << i;
    }
  }
  // A bad signal period leaves the line intact, since the line does not depend on it.
  const MacdSeries noSignal = macd(v, 12, 26, 0);
  EXPECT_TRUE(definedFrom(noSignal.line, 25));
  // A first index equal to the length means that no value is defined.
  EXPECT_TRUE(definedFrom(noSignal.sig, v.size()));
  EXPECT_TRUE(definedFrom(noSignal.hist, v.size()));
}

// Other tests accept NaN in the undefined positions without looking at its bits; here the exact
// pattern is required.
TEST(Macd, UndefinedDifferencesUseThePlaceholderNaN) {
  const MacdSeries m = macd(wandering(40), 12, 26, 9);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(bitsOf(m.line[i]), 0x7ff8000000000001u) << i;
  // The histogram is undefined up to index 32 even though the line exists from 25, because the
  // signal is still missing there.
  for (std::size_t i = 0; i < 33; ++i) {
    EXPECT_EQ(bitsOf(m.sig[i]), 0x7ff8000000000001u) << i;
    EXPECT_EQ(bitsOf(m.hist[i]), 0x7ff8000000000001u) << i;
  }
}

}  // namespace
}  // namespace fennick::indicators
