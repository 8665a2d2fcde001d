// The first JSON value of a body as a plain tree that keeps object members in body order,
// duplicates included: the ground on which the reference decoders of the fuzz targets work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fennick::fuzz {

struct JsonMember;

struct JsonNode {
  enum class Kind { Null, Bool, Number, String, Object, Array };
  Kind kind = Kind::Null;
  std::string text;  // String
  // Number: its value, and whether it was written as an integer (no fraction, no exponent) that
  // fits a signed 64-bit integer, then also as that integer.
  double number = 0;
  bool isInt64 = false;
  std::int64_t integer = 0;
  std::vector<JsonMember> members;  // Object, in body order
  std::vector<JsonNode> items;      // Array
};

struct JsonMember {
  std::string key;
  JsonNode value;
};

struct Invalid {};  // the first value is not well-formed JSON (or the body is empty)
struct TooDeep {};  // objects and lists nest deeper than the limit somewhere in the first value

// Reads the first JSON value of `body`; text after it is not looked at. The tree is never
// deeper than `maxDepth` levels of objects and lists: a deeper value gives TooDeep.
std::variant<JsonNode, Invalid, TooDeep> readFirstValue(std::string_view body, int maxDepth);

}  // namespace fennick::fuzz
