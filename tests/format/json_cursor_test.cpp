// The flat JSON reader: string decoding (escapes, \u, surrogate pairs), number grammar and
// ranges, type errors, skipping of unknown values and the syntax errors that make a bad line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/json_cursor.hpp"

namespace fennick {
namespace {

// Reads {"k": VALUE} and hands the cursor on the value to `read`.
template <class Read>
std::string readMember(const std::string& text, Read read) {
  // The callback's result feeds readObject, and expectEnd runs only once the object was read, so
  // text after the closing brace also counts as a failure.
  JsonCursor cursor(text);
  const bool ok = cursor.readObject([&](std::string_view key) {
    EXPECT_EQ(key, "k");
    return read(cursor);
  }) && cursor.expectEnd();
  // A false result must come with failed() set, and a true one without it. Callers see just the
  // error text, where an empty string means success.
  EXPECT_EQ(ok, !cursor.failed());
  return cursor.error();
}

std::string decoded(const std::string& jsonString) {
  std::string out;
  const std::string error = readMember("{\"k\":" + jsonString + "}", [&](JsonCursor& c) {
    std::string_view raw;
    bool escaped = false;
    if (!c.readString("k", raw, escaped)) return false;
    // An unescaped string is already its own text and can be copied as it stands; one with escapes
    // is still in source form in raw and has to go through decodeJsonString.
    if (escaped) {
      decodeJsonString(raw, out);
    } else {
      out = raw;
    }
    return true;
  });
  // This check is not fatal, so a failed read still returns an empty string. For the case that
  // expects "", it is what tells a failure from a correct result.
  EXPECT_EQ(error, "") << jsonString;
  return out;
}

TEST(JsonCursor, DecodesStrings) {
  struct Case {
    std::string json;
    std::string text;
  };
  // A pair combines as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x1F600, the
  // bytes F0 9F 98 80. A surrogate without its partner becomes U+FFFD, and the character after it
  // is still decoded: in the case of two highs and a low, the second high pairs normally.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20ac")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u003cb\u003e \u0026 \u2028")", "<b> & \xE2\x80\xA8"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("x\ud83dy")", "x\xEF\xBF\xBDy"},  // lone high surrogate
      {R"("\ude00")", "\xEF\xBF\xBD"},      // lone low surrogate
      {R"("\ud83d\u0041")",
       "\xEF\xBF\xBD"
       "A"},  // high surrogate, then no low one
      {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"raw \xff stays\"", "raw \xff stays"},  // bytes pass; the display layer repairs them
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.json), c.text) << c.json;
}

TEST(JsonCursor, ReadsNumbersExactly) {
  struct Case {
    std::string json;
    double value;
  };
  const Case cases[] = {
      {"0.1", 0.1},       {"0.05", 0.05},     {"15", 15},
      {"-12.34", -12.34}, {"1.2e-7", 1.2e-7}, {"1e+21", 1e21},
      {"0.000001", 1e-6}, {"2.5E3", 2500},    {"1234567.89", 1234567.89},
  };
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(readMember("{\"k\":" + c.json + "}",
                         [&](JsonCursor& cur) { return cur.readDouble("k", v); }),
              "");
    // Compared without a tolerance: the value read must be the same double the compiler makes of
    // the literal.
    EXPECT_EQ(v, c.value) << c.json;
  }
  // Starts at 1 so that a read which stores nothing fails the check below.
  double negZero = 1;
  readMember(R"({"k":-0})", [&](JsonCursor& cur) { return cur.readDouble("k", negZero); });
  // -0 == 0 holds for doubles, so the sign bit has to be tested separately.
  EXPECT_TRUE(negZero == 0 && std::signbit(negZero));
}

TEST(JsonCursor, ReadsIntegersAndRefusesOthers) {
  std::int64_t v = 0;
  // v is shared by the calls below, so its value is checked only after reads that succeed.
  auto readInt = [&](const std::string& json) {
    return readMember("{\"k\":" + json + "}", [&](JsonCursor& c) { return c.readInt("k", v); });
  };
  EXPECT_EQ(readInt("9223372036854775807"), "");
  EXPECT_EQ(v, INT64_MAX);
  EXPECT_EQ(readInt("-42"), "");
  EXPECT_EQ(v, -42);
  // One above INT64_MAX, the smallest positive integer that does not fit.
  EXPECT_EQ(readInt("9223372036854775808"), "\"k\" is out of range");
  // 1.0 and 1e3 have whole values but are refused for their form: a fraction or an exponent is
  // enough.
  EXPECT_EQ(readInt("1.0"), "\"k\" is not an integer");
  EXPECT_EQ(readInt("1e3"), "\"k\" is not an integer");
  EXPECT_EQ(readInt("\"3\""), "\"k\" is a string, not an integer");
  double d = 0;
  // Valid number grammar, but beyond the largest double of about 1.8e308, so it is an error and
  // not infinity.
  EXPECT_EQ(readMember(R"({"k":1e400})", [&](JsonCursor& c) { return c.readDouble("k", d); }),
            "\"k\" is out of range");
}

TEST(JsonCursor, NamesTheTypeThatWasFound) {
  struct Case {
    std::string value;
    std::string error;
  };
  const Case cases[] = {
      {"12", "\"k\" is a number, not a string"},    {"null", "\"k\" is null, not a string"},
      {"true", "\"k\" is a boolean, not a string"}, {"{}", "\"k\" is an object, not a string"},
      {"[]", "\"k\" is an array, not a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readMember("{\"k\":" + c.value + "}",
                         [](JsonCursor& cur) {
                           std::string_view raw;
                           bool escaped = false;
                           return cur.readString("k", raw, escaped);
                         }),
              c.error);
  }
}

TEST(JsonCursor, SkipsValuesOfAnyShape) {
  // The nested keys, the escaped quote inside "x\"y" and the empty array are places where a skip
  // could stop too early and take inner text for the next member.
  JsonCursor cursor(R"( { "a" : [1, {"b": null, "c": [true, false]}, "x\"y"], "d" : {"e": []},
      "f": -1.5e-3, "g": "\u00e9" } )");
  std::vector<std::string> keys;
  EXPECT_TRUE(cursor.readObject([&](std::string_view key) {
    keys.emplace_back(key);
    return cursor.skipValue();
  }));
  EXPECT_TRUE(cursor.expectEnd());
  // Keys come in document order and from the outer object alone; b, c and e vanish with the values
  // skipped.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "d", "f", "g"}));
}

TEST(JsonCursor, DecodesEscapedKeys) {
  JsonCursor cursor(R"({"str\u0061tegy":1})");
  std::string key;
  EXPECT_TRUE(cursor.readObject([&](std::string_view k) {
    key = k;
    return cursor.skipValue();
  }));
  EXPECT_EQ(key, "strategy");
}

TEST(JsonCursor, RefusesMalformedText) {
  // The last case is balanced and would be valid JSON; it is refused for its 5000 levels of
  // nesting. The cases with text after a complete object depend on expectEnd.
  const std::string cases[] = {
      "",
      "   ",
      "[1]",
      "\"text\"",
      "{",
      R"({"a":"x)",
      R"({"a":"\x"})",
      R"({"a":"\u12"})",
      R"({"a":"\u12g4"})",
      "{\"a\":\"tab\there\"}",
      "{\"a\":\"line\nbreak\"}",
      R"({"a":01})",
      R"({"a":1.})",
      R"({"a":.5})",
      R"({"a":-})",
      R"({"a":1e})",
      R"({"a":+1})",
      R"({"a":tru})",
      R"({"a":nul})",
      R"({"a":1 2})",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({a:1})",
      R"({"a":1}x)",
      R"({"a":1}{"b":2})",
      R"({"a":[1,2})",
      R"({"a":[1 2]})",
      R"({"a":{"b":1})",
      R"({"a":NaN})",
      R"({"a":Infinity})",
      std::string("{\"a\":") + std::string(5000, '[') + std::string(5000, ']') + "}",
  };
  for (const std::string& text : cases) {
    JsonCursor cursor(text);
    const bool ok = cursor.readObject([&](std::string_view) { return cursor.skipValue(); }) &&
                    cursor.expectEnd();
    // The text is cut to 60 characters because the nesting case is over 10000 long.
    EXPECT_FALSE(ok) << text.substr(0, 60);
    EXPECT_TRUE(cursor.error().starts_with("invalid JSON at column ")) << cursor.error();
  }
}

TEST(JsonCursor, ColumnPointsAtTheFault) {
  JsonCursor cursor(R"({"a":1,"b":tru})");
  EXPECT_FALSE(cursor.readObject([&](std::string_view) { return cursor.skipValue(); }));
  // Columns count from 1: the first member and its comma fill 1 to 7, "b": fills 8 to 11, so 12 is
  // the t where the bad value starts.
  EXPECT_EQ(cursor.error(), "invalid JSON at column 12: expected a value");
}

}  // namespace
}  // namespace fennick
