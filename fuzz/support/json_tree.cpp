// The first JSON value of a body as a plain tree that keeps object members in body order,
// built from the events of the same JSON reader that the decoders use.
#include "support/json_tree.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>

namespace fennick::fuzz {
namespace {

using Kind = JsonNode::Kind;

// Builds the tree from the parser's events, from the inside out: a container waits on open_ while
// its children arrive and joins its parent only when it closes. keys_ grows and shrinks together
// with open_, so the backs of both belong to the same container. An event that returns false stops
// the parse.
class TreeBuilder {
 public:
  explicit TreeBuilder(int maxDepth) : maxDepth_(maxDepth) {}

  std::optional<JsonNode> root;
  bool tooDeep = false;

  bool null() { return leaf(Kind::Null, {}); }
  bool boolean(bool) { return leaf(Kind::Bool, {}); }
  bool number_integer(std::int64_t v) { return number(static_cast<double>(v), true, v); }
  bool number_unsigned(std::uint64_t v) {
    // The reader reports non-negative integers here, so 9223372036854775808, one past INT64_MAX,
    // becomes a Number with isInt64 false and integer 0.
    const bool fits = v <= static_cast<std::uint64_t>(INT64_MAX);
    return number(static_cast<double>(v), fits, fits ? static_cast<std::int64_t>(v) : 0);
  }
  bool number_float(double v, const std::string&) { return number(v, false, 0); }
  bool string(std::string& s) { return leaf(Kind::String, s); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Kind::Object); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool key(std::string& k) {
    // Overwrites the previous member's key; attach copies it out, so a repeated key yields a
    // second member.
    keys_.back() = k;
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool leaf(Kind kind, const std::string& text) {
    JsonNode n;
    n.kind = kind;
    n.text = text;
    attach(std::move(n));
    return true;
  }

  bool number(double value, bool isInt64, std::int64_t integer) {
    JsonNode n;
    n.kind = Kind::Number;
    n.number = value;
    n.isInt64 = isInt64;
    n.integer = integer;
    attach(std::move(n));
    return true;
  }

  bool open(Kind kind) {
    // Tested before the push: with maxDepth 2, [[1]] passes and a third nested opening is refused.
    if (static_cast<int>(open_.size()) >= maxDepth_) {
      tooDeep = true;
      return false;
    }
    JsonNode n;
    n.kind = kind;
    open_.push_back(std::move(n));
    keys_.emplace_back();
    return true;
  }

  bool close() {
    JsonNode n = std::move(open_.back());
    open_.pop_back();
    // Must go before attach, which needs the parent's pending key at the back.
    keys_.pop_back();
    attach(std::move(n));
    return true;
  }

  void attach(JsonNode n) {
    if (open_.empty()) {
      root = std::move(n);
    } else if (open_.back().kind == Kind::Object) {
      open_.back().members.push_back(JsonMember{keys_.back(), std::move(n)});
    } else {
      open_.back().items.push_back(std::move(n));
    }
  }

  int maxDepth_;
  std::vector<JsonNode> open_;     // objects and lists being read, outermost first
  std::vector<std::string> keys_;  // the pending key of each open object
};

}  // namespace

std::variant<JsonNode, Invalid, TooDeep> readFirstValue(std::string_view body, int maxDepth) {
  TreeBuilder b(maxDepth);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(body.data(), body.data() + body.size(), &b,
                                   nlohmann::json::input_format_t::json, /*strict=*/false);
  } catch (const std::exception&) {
    ok = false;
  }
  // Comes first because a refused opening also leaves ok false and would otherwise read as
  // Invalid.
  if (b.tooDeep) return TooDeep{};
  if (!ok || !b.root) return Invalid{};
  return std::move(*b.root);
}

}  // namespace fennick::fuzz
