// Tests of the JSON text primitives: float layout and shortness, integers, string escaping
// and the repair of invalid UTF-8.
#include "format/json_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace fennick {
namespace {

std::string number(double v) {
  std::string out;
  EXPECT_TRUE(appendJsonNumber(out, v)) << v;
  return out;
}

std::string jsonString(std::string_view s) {
  std::string out;
  appendJsonString(out, s);
  return out;
}

TEST(JsonNumber, WritesTheDocumentedForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {15.0, "15"},
      {-15.0, "-15"},
      {1.0, "1"},
      {0.05, "0.05"},
      {0.1, "0.1"},
      {0.15, "0.15"},
      {0.2, "0.2"},
      {0.25, "0.25"},
      {0.3, "0.3"},
      {0.4, "0.4"},
      {0.5, "0.5"},
      {1.2e-7, "1.2e-7"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {0.0000012345, "0.0000012345"},
      {9.99e-7, "9.99e-7"},
      {-1.2e-7, "-1.2e-7"},
      {1e21, "1e+21"},
      {-1e21, "-1e+21"},
      {1.5e22, "1.5e+22"},
      {1e100, "1e+100"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {999999999999999900000.0, "999999999999999900000"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-3.2, "-3.2"},
      {14.95, "14.95"},
      {0.42503749999999996, "0.42503749999999996"},
      {102.04081633, "102.04081633"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1234.5, "1234.5"},
      {9007199254740993.0, "9007199254740992"},
  };
  for (const auto& c : cases) EXPECT_EQ(number(c.value), c.text) << "value " << c.text;
}

TEST(JsonNumber, RefusesNonFiniteValuesWithoutAppending) {
  const double refused[] = {
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double v : refused) {
    std::string out = "prefix";
    EXPECT_FALSE(appendJsonNumber(out, v));
    EXPECT_EQ(out, "prefix");
  }
}

TEST(JsonNumber, AppendsToExistingText) {
  std::string out = "[";
  ASSERT_TRUE(appendJsonNumber(out, 2.5));
  out += ',';
  ASSERT_TRUE(appendJsonNumber(out, -0.0));
  EXPECT_EQ(out, "[2.5,-0");
}

// Checks the shape rules on a written float, its round trip and that it is the shortest.
void checkFloatText(double v, const std::string& text) {
  SCOPED_TRACE(text);
  // Reads back to the very same bits.
  char* end = nullptr;
  const double back = std::strtod(text.c_str(), &end);
  ASSERT_EQ(end, text.c_str() + text.size());
  ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v));

  const double magnitude = std::fabs(v);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto ePos = text.find('e');
  if (plain) {
    ASSERT_EQ(ePos, std::string::npos);
    if (std::trunc(v) == v) {
      EXPECT_EQ(text.find('.'), std::string::npos);
    }
    return;
  }
  ASSERT_NE(ePos, std::string::npos);
  const char sign = text.at(ePos + 1);
  ASSERT_TRUE(sign == '+' || sign == '-');
  const std::string expDigits = text.substr(ePos + 2);
  if (sign == '-') {
    EXPECT_NE(expDigits.front(), '0');
  } else {
    EXPECT_GE(expDigits.size(), 2u);
  }

  // Shortest: the nearest text with one significant digit less does not read back as v.
  std::string mantissa = text.substr(0, ePos);
  std::size_t significant = 0;
  for (char ch : mantissa) significant += (ch >= '0' && ch <= '9') ? 1 : 0;
  if (significant > 1) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(significant) - 2, v);
    EXPECT_NE(std::strtod(shorter, nullptr), v) << "shorter text " << shorter;
  }
}

void checkPlainShortest(double v, const std::string& text) {
  // For plain texts count significant digits and try one fewer the same way.
  std::size_t significant = 0;
  bool leading = true;
  for (char ch : text) {
    if (ch < '0' || ch > '9') continue;
    if (leading && ch == '0') continue;
    leading = false;
    ++significant;
  }
  // Trailing zeros of an integral text are padding, not digits.
  if (text.find('.') == std::string::npos) {
    for (auto it = text.rbegin(); it != text.rend() && *it == '0' && significant > 1; ++it) {
      --significant;
    }
  }
  if (significant > 1) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(significant) - 2, v);
    EXPECT_NE(std::strtod(shorter, nullptr), v) << text << " vs " << shorter;
  }
}

TEST(JsonNumber, RandomValuesRoundTripInShortestForm) {
  std::mt19937_64 rng(20240501);
  std::uniform_real_distribution<double> logMagnitude(-9.0, 24.0);
  std::uniform_int_distribution<int> decimals(0, 8);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    double v = 0;
    switch (i % 3) {
      case 0:  // any bit pattern: mostly huge and tiny exponents
        v = std::bit_cast<double>(rng());
        break;
      case 1:  // magnitudes around the switch between the notations
        v = std::pow(10.0, logMagnitude(rng)) * ((rng() & 1) ? -1 : 1);
        break;
      default: {  // figures rounded to a few decimals, like the simulator's output
        const double scale = std::pow(10.0, decimals(rng));
        v = std::round(std::pow(10.0, logMagnitude(rng) / 3) * scale) / scale;
        break;
      }
    }
    if (!std::isfinite(v)) continue;
    const std::string text = number(v);
    checkFloatText(v, text);
    if (text.find('e') == std::string::npos) checkPlainShortest(v, text);
    if (::testing::Test::HasFailure()) break;
    ++checked;
  }
  EXPECT_GT(checked, 190000);
}

TEST(JsonInt, WritesDecimalDigits) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {1714550400000, "1714550400000"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonInt(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonString, EscapesAndRepairsText) {
  struct Case {
    std::string input;
    std::string expected;  // without the surrounding quotes
  };
  const Case cases[] = {
      {"", ""},
      {"plain text 123", "plain text 123"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"a/b", "a/b"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\0", 1), "\\u0000"},
      {"\x01\x1f\x0b", "\\u0001\\u001f\\u000b"},
      {"\x1a", "\\u001a"},
      {"\x7f", "\x7f"},
      {"<script>&amp;</script>", "\\u003cscript\\u003e\\u0026amp;\\u003c/script\\u003e"},
      {"\xe2\x80\xa8", "\\u2028"},
      {"\xe2\x80\xa9", "\\u2029"},
      {"x\xe2\x80\xa8y\xe2\x80\xa9z", "x\\u2028y\\u2029z"},
      {"\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},  // neighbours pass
      {"\xc3\xa9", "\xc3\xa9"},                                  // é, 2 bytes
      {"\xc2\x80", "\xc2\x80"},                                  // U+0080, smallest 2-byte
      {"\xe2\x82\xac", "\xe2\x82\xac"},                          // €, 3 bytes
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},                          // U+0800, smallest 3-byte
      {"\xed\x9f\xbf", "\xed\x9f\xbf"},                          // U+D7FF, below surrogates
      {"\xee\x80\x80", "\xee\x80\x80"},                          // U+E000, above surrogates
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},                          // U+FFFD itself
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                  // emoji, 4 bytes
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},                  // U+10FFFF
      {"\x80", "\\ufffd"},                                       // lone continuation
      {"a\xbf"
       "b",
       "a\\ufffdb"},
      {"\xc0\x80", "\\ufffd\\ufffd"},                        // overlong NUL
      {"\xc1\xbf", "\\ufffd\\ufffd"},                        // overlong
      {"\xe0\x80\xaf", "\\ufffd\\ufffd\\ufffd"},             // overlong 3-byte
      {"\xf0\x8f\xbf\xbf", "\\ufffd\\ufffd\\ufffd\\ufffd"},  // overlong 4-byte
      {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},             // surrogate D800
      {"\xed\xbf\xbf", "\\ufffd\\ufffd\\ufffd"},             // surrogate DFFF
      {"\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},  // U+110000
      {"\xf5\x80\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},  // F5 lead
      {"\xf8", "\\ufffd"},
      {"\xff\xfe", "\\ufffd\\ufffd"},
      {"ok\xe2\x82", "ok\\ufffd\\ufffd"},  // truncated at the end
      {"\xf0\x9f\x98", "\\ufffd\\ufffd\\ufffd"},
      {"\xc3", "\\ufffd"},
      {"\xe2\x82"
       "A",
       "\\ufffd\\ufffdA"},                  // cut short by ASCII
      {"\xc3\xc3\xa9", "\\ufffd\xc3\xa9"},  // a bad lead then a good sequence
      {"\xe2\x28\xa1", "\\ufffd(\\ufffd"},
      {"\xe2\x80<", "\\ufffd\\ufffd\\u003c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonString(c.input), "\"" + c.expected + "\"") << "input bytes: " << c.input.size();
  }
}

TEST(JsonString, ErrorTextWithRequestAddress) {
  const std::string error =
      "Get \"https://www.okx.com/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1H&limit=300\": "
      "context deadline exceeded";
  EXPECT_EQ(jsonString(error),
            "\"Get \\\"https://www.okx.com/api/v5/market/candles?instId=BTC-USDT-SWAP\\u0026bar=1H"
            "\\u0026limit=300\\\": context deadline exceeded\"");
}

TEST(JsonString, EveryByteIsHandledOnItsOwn) {
  // Each single byte on its own: ASCII per the table, everything above 0x7F is invalid alone.
  for (int b = 0; b < 256; ++b) {
    const std::string out = jsonString(std::string(1, static_cast<char>(b)));
    if (b >= 0x80) {
      EXPECT_EQ(out, "\"\\ufffd\"") << b;
    } else if (b < 0x20 || b == '"' || b == '\\' || b == '<' || b == '>' || b == '&') {
      EXPECT_EQ(out.at(1), '\\') << b;
    } else {
      EXPECT_EQ(out, std::string("\"") + static_cast<char>(b) + "\"") << b;
    }
  }
}

}  // namespace
}  // namespace fennick
