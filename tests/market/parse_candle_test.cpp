// Tests of candle row parsing: which written forms of open times and decimal numbers are taken,
// which are refused, and how a row is read as a whole.
#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "market/candle_parse.hpp"

namespace fennick::market {
namespace {

// An empty want means that the text must be refused.
struct IntCase {
  std::string text;
  std::optional<std::int64_t> want;
};

// The whole text has to be one integer, with at most one sign and no spaces around it. Leading
// zeros are allowed and do not make it octal.
TEST(ParseOpenTime, AcceptsSignedBase10IntegersOnly) {
  // Eighteen digits always fit in 64 bits, while nineteen may not: 9223372036854775807 is taken
  // and 9223372036854775808 refused. The last text holds a zero byte, which must not end it early
  // as "1". Its literal is in two pieces because "\02" would be read as a single octal escape.
  const std::vector<IntCase> cases = {
      {"0", 0},
      {"1700000040000", 1700000040000},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"999999999999999999", 999999999999999999},  // 18 digits, read at once
      {"1000000000000000000", 1000000000000000000},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1.0", std::nullopt},
      {"1700000040000.5", std::nullopt},
      {"1e3", std::nullopt},
      {"1E3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"\t1", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0x10", std::nullopt},
      {"1_000", std::nullopt},
      {"+-1", std::nullopt},
      {"-+1", std::nullopt},
      {"--1", std::nullopt},
      {"++1", std::nullopt},
      {"12a", std::nullopt},
      {"inf", std::nullopt},
      {std::string("1\0"
                   "2",
                   3),
       std::nullopt},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(parseOpenTime(c.text), c.want) << "text: \"" << c.text << "\"";
  }
}

struct DecimalCase {
  std::string text;
  std::optional<double> want;
};

// Results are compared with == and no tolerance, so each value must be the double nearest to the
// written number, not merely close to it.
TEST(ParseDecimal, AcceptsPlainDecimalWithOptionalExponent) {
  const double maxD = std::numeric_limits<double>::max();
  const double minSub = std::numeric_limits<double>::denorm_min();
  // Some rows sit right at a rounding edge. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and goes to the even one below. 900719925474099.2 has digits that make exactly 2^53,
  // and the .3 after it is one past. 3e-324 is more than half of the smallest subnormal, about
  // 4.9e-324, so it rounds up instead of vanishing.
  const std::vector<DecimalCase> cases = {
      {"0", 0.0},
      {"41610", 41610.0},
      {"41610.1", 41610.1},
      {"+1.5", 1.5},
      {"-1.5", -1.5},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5e-3", -0.0005},
      {"1e5", 1e5},
      {"1E+5", 1e5},
      {"2.5e-3", 0.0025},
      {"00012.50", 12.5},
      {"0.1000000000000000055511151231257827", 0.1},
      {"0.30000000000000004", 0.30000000000000004},
      {"610010.6330729499", 610010.6330729499},
      {"1.7976931348623157e308", maxD},
      {"1e-310", 1e-310},  // subnormal, kept
      {"4.9e-324", minSub},
      {"3e-324", minSub},  // rounds up to the smallest subnormal
      // Around the bounds of the exact short form (an integer of at most 2^53 over 10^0..10^22)
      // and past them, where the general reader takes over.
      {"9007199254740992", 9007199254740992.0},
      {"9007199254740993", 9007199254740992.0},  // ties to even
      {"900719925474099.2", 900719925474099.2},
      {"900719925474099.3", 900719925474099.3},
      {"1234567890123456789", 1234567890123456789.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"0.0000000000000000000001", 1e-22},
      {"0.00000000000000000000001", 1e-23},
      {"-0.00012345", -0.00012345},
      {"4602156.4526721", 4602156.4526721},
  };
  for (const DecimalCase& c : cases) {
    auto got = parseDecimal(c.text);
    ASSERT_TRUE(got.has_value()) << "text: \"" << c.text << "\"";
    EXPECT_EQ(*got, *c.want) << "text: \"" << c.text << "\"";
  }
}

// Underflow is not an error, unlike overflow, which the next test wants refused. 2e-324 is under
// half the smallest subnormal and gives zero, and an exponent too long for a 64-bit integer does
// the same.
TEST(ParseDecimal, ValuesTooSmallForADoubleBecomeZeroOfTheirSign) {
  for (const char* text : {"1e-400", "2e-324", "0.0000000001e-320", "1e-99999999999999999999"}) {
    auto got = parseDecimal(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, 0.0) << text;
    // The sign needs its own check because 0.0 and -0.0 compare equal.
    EXPECT_FALSE(std::signbit(*got)) << text;
  }
  auto neg = parseDecimal("-1e-400");
  ASSERT_TRUE(neg.has_value());
  EXPECT_EQ(*neg, 0.0);
  EXPECT_TRUE(std::signbit(*neg));
  for (const char* text : {"-0", "-0.000", "-0e5"}) {
    auto negZero = parseDecimal(text);
    ASSERT_TRUE(negZero.has_value()) << text;
    EXPECT_EQ(*negZero, 0.0) << text;
    EXPECT_TRUE(std::signbit(*negZero)) << text;
  }
}

// Several of these, such as "inf", "nan(1)", "0x1p3" and a leading space, are forms that strtod
// accepts, so a reader built on it has to screen them out first.
TEST(ParseDecimal, RefusesOtherFormsAndValuesBeyondTheDoubleRange) {
  // 1.7976931348623159e308 is past the midpoint above the largest double, so it rounds out of
  // range, whereas the same number ending in 157 is that largest double. The 400 nines overflow
  // with no exponent at all.
  const std::vector<std::string> refused = {
      "",
      "+",
      "-",
      ".",
      "-.",
      "e5",
      ".e5",
      "1e",
      "1e+",
      "1e-",
      "1e5.5",
      "inf",
      "-inf",
      "+inf",
      "INF",
      "infinity",
      "Infinity",
      "nan",
      "NaN",
      "-nan",
      "nan(1)",
      "0x10",
      "0x1p3",
      "0X1P3",
      "1e999",
      "-1e999",
      "1.7976931348623159e308",
      "1e99999999999999999999",
      std::string(400, '9'),
      " 1",
      "1 ",
      "1,5",
      "1..2",
      "1.2.3",
      "abc",
      "+-1",
      "-+1",
      "--1",
      "1_000.5",
      "1d",
      "1f",
  };
  for (const std::string& text : refused) {
    EXPECT_EQ(parseDecimal(text), std::nullopt) << "text: \"" << text << "\"";
  }
}

// The quick readers take the usual forms straight from a body, up to the closing quote, and
// leave everything else to the general readers.
TEST(QuickNumbers, TakeTheUsualFormsBeforeAQuoteAndDeclineTheRest) {
  // The lengths count the characters before the closing quote; nullopt means that the quick reader
  // declines, which says nothing about whether the text is valid.
  struct Case {
    std::string text;  // what follows the opening quote
    std::optional<std::size_t> timeLength;
    std::optional<std::size_t> decimalLength;
  };
  // The open-time reader takes up to 18 digits. The decimal reader takes up to 19, counting
  // leading zeros, provided that the digits without the point make at most 2^53. "1.", ".5" and
  // "1e5" are declined here although parseDecimal takes them.
  const std::vector<Case> cases = {
      {"1644169500000\",\"1.12\"", 13, 13},
      {"999999999999999999\"", 18, std::nullopt},   // as a price, beyond 2^53
      {"0000000000000000001\"", std::nullopt, 19},  // 19 digits: the general open-time reader
      {"00000000000000000001\"", std::nullopt, std::nullopt},  // 20: the general decimal reader
      {"0.05\"]", std::nullopt, 4},
      {"-1.5\"", std::nullopt, 4},
      {"+1.5\"", std::nullopt, 4},
      {"9007199254740992\"", 16, 16},            // 2^53
      {"9007199254740993\"", 16, std::nullopt},  // beyond 2^53: the general decimal reader
      {"0.0000000000000000000001\"", std::nullopt, std::nullopt},  // 22 fraction digits, 23 in all
      {"1.\"", std::nullopt, std::nullopt},
      {".5\"", std::nullopt, std::nullopt},
      {"1e5\"", std::nullopt, std::nullopt},
      {"1 \"", std::nullopt, std::nullopt},
      {"12", std::nullopt, std::nullopt},  // no closing quote
      {"\"", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = quickOpenTime(c.text);
    ASSERT_EQ(t.has_value(), c.timeLength.has_value());
    if (t) {
      EXPECT_EQ(t->length, *c.timeLength);
      // Whatever a quick reader takes must equal what the general reader makes of the same
      // characters, so that the choice of reader never changes a result.
      EXPECT_EQ(t->value, parseOpenTime(c.text.substr(0, t->length)));
    }
    const auto d = quickDecimal(c.text);
    ASSERT_EQ(d.has_value(), c.decimalLength.has_value());
    if (d) {
      EXPECT_EQ(d->length, *c.decimalLength);
      const auto general = parseDecimal(c.text.substr(0, d->length));
      ASSERT_TRUE(general.has_value());
      // Comparing bit patterns is stricter than ==, which would let a zero of the wrong sign pass.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(d->value), std::bit_cast<std::uint64_t>(*general));
    }
  }
  // Digits are read eight at a time where eight bytes can be read: runs of every length, cut
  // anywhere, at the end of the text and with more text after them.
  const std::string digits = "9876543210123456789";
  // With n = 3 and the point at 1 the text is "9.87". A point of 0 means none is inserted, and
  // otherwise it has at least one digit on both sides, as the quick form requires.
  for (std::size_t n = 1; n <= digits.size(); ++n) {
    // The first tail ends the text at the quote, so there may be fewer than eight bytes left to
    // read; the second leaves more text behind the number.
    for (const std::string tail : {"\"", "\",\"1.5\",\"2\"]"}) {
      for (std::size_t point = 0; point < n; ++point) {
        std::string text = digits.substr(0, n);
        if (point > 0) text.insert(point, ".");
        SCOPED_TRACE(text + tail);
        const auto d = quickDecimal(text + tail);
        const auto general = parseDecimal(text);
        // Only the digits count for the limit, not where the point stands: the first 15 digits are
        // below 2^53 and the first 16 are above it, so longer runs are declined. All 19 digits
        // exceed the signed 64-bit range, hence the unsigned conversion.
        if (std::stoull(digits.substr(0, n)) <= (std::uint64_t{1} << 53)) {
          ASSERT_TRUE(d.has_value());
          EXPECT_EQ(d->length, text.size());
          EXPECT_EQ(d->value, *general);
        } else {
          EXPECT_FALSE(d.has_value());
        }
        // Open times are checked up to 18 digits, so runs of 16 to 18 are taken as times even
        // though they were just declined as decimals.
        if (point == 0 && n <= 18) {
          EXPECT_EQ(quickOpenTime(text + tail)->value, std::stoll(text));
        }
      }
    }
  }
  EXPECT_EQ(quickDecimal("1.12\"")->value, 1.12);
  EXPECT_EQ(quickDecimal("-0.05\"")->value, -0.05);
  EXPECT_EQ(quickOpenTime("1644169500000\"")->value, 1644169500000);
}

// The first row has nine elements, of which the last three leave no trace in the candle.
TEST(ParseCandle, ReadsElementsZeroToFiveIntoTheCandle) {
  const std::vector<std::string> row = {"1747094040000", "102806.1",      "102820.4",
                                        "102806",        "102820.4",      "1040.37",
                                        "10.4037",       "1069603.34883", "1"};
  auto c = parseCandle(row);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(*c, (Candle{1747094040000, 102806.1, 102820.4, 102806.0, 102820.4, 1040.37}));

  // Six elements are enough. A negative time, a negative price and a number with an exponent are
  // all taken as written.
  const std::vector<std::string> six = {"-1", "0", "-2.5", "0", "1e2", "0"};
  auto d = parseCandle(six);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(*d, (Candle{-1, 0.0, -2.5, 0.0, 100.0, 0.0}));  // no plausibility checks
}

// One bad element among the first six fails the whole row; there is no partly filled candle.
TEST(ParseCandle, FailsOnTheFirstElementThatDoesNotParse) {
  const std::vector<std::string> good = {"1700000040000", "1", "2", "0.5", "1.5", "10", "x", "y"};
  // This shows that the row parses as it stands, so each failure below comes from the one element
  // replaced.
  ASSERT_TRUE(parseCandle(good).has_value());
  for (std::size_t i = 0; i < 6; ++i) {
    // Each of these texts is refused both as an open time and as a decimal, so the same list
    // serves all six positions.
    for (const char* bad : {"", "abc", "inf", "nan", "1e999", "0x1"}) {
      std::vector<std::string> row = good;
      row[i] = bad;
      EXPECT_EQ(parseCandle(row), std::nullopt) << "element " << i << " = \"" << bad << "\"";
    }
  }
  // The first two are well-formed decimals, so their refusal shows that element 0 goes through the
  // integer rules and not the price rules.
  for (const char* badTime : {"1700000040000.0", "1.7e12", " 1700000040000", "1700000040000 "}) {
    std::vector<std::string> row = good;
    row[0] = badTime;
    EXPECT_EQ(parseCandle(row), std::nullopt) << badTime;
  }
  // Elements after the sixth are never read.
  std::vector<std::string> trailing = good;
  trailing[6] = "not a number";
  trailing[7] = "inf";
  EXPECT_TRUE(parseCandle(trailing).has_value());
}

}  // namespace
}  // namespace fennick::market
