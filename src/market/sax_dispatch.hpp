// Common ground of the envelope decoders: the event interface that nlohmann::json::sax_parse
// drives, with the nesting cap, skipping of unnamed values and the error text in one place.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "market/envelope_decode.hpp"

namespace fennick::market::detail {

enum class JsonKind { Null, Bool, Number, String, Object, Array };

// The kind with its article, for error texts: "a number", "an object".
constexpr std::string_view kindName(JsonKind k) {
  switch (k) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Bool:
      return "a boolean";
    case JsonKind::Number:
      return "a number";
    case JsonKind::String:
      return "a string";
    case JsonKind::Object:
      return "an object";
    case JsonKind::Array:
      return "a list";
  }
  return "a value";
}

// `Decoder` receives onValue(kind, text-or-null), onOpen(kind), onClose() and onKey(key) for
// everything outside values it asked to skip, and calls skipOpened() from onOpen to skip the
// object or list just opened.
template <class Decoder>
class SaxDispatch {
 public:
  std::optional<std::string> error;

  bool null() { return value(JsonKind::Null, nullptr); }
  bool boolean(bool) { return value(JsonKind::Bool, nullptr); }
  bool number_integer(std::int64_t) { return value(JsonKind::Number, nullptr); }
  bool number_unsigned(std::uint64_t) { return value(JsonKind::Number, nullptr); }
  bool number_float(double, const std::string&) { return value(JsonKind::Number, nullptr); }
  bool string(std::string& s) { return value(JsonKind::String, &s); }
  bool binary(nlohmann::json::binary_t&) { return fail("json: unexpected binary value"); }
  bool start_object(std::size_t) { return open(JsonKind::Object); }
  bool start_array(std::size_t) { return open(JsonKind::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) { return skip_ > 0 ? true : self().onKey(k); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    return fail(ex.what());
  }

 protected:
  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }
  void skipOpened() { skip_ = 1; }

 private:
  Decoder& self() { return static_cast<Decoder&>(*this); }

  bool value(JsonKind k, std::string* s) { return skip_ > 0 ? true : self().onValue(k, s); }
  bool open(JsonKind k) {
    if (++depth_ > kMaxJsonDepth) {
      return fail("json: nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    return self().onOpen(k);
  }
  bool close() {
    --depth_;
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    return self().onClose();
  }

  int depth_ = 0;
  int skip_ = 0;  // open objects and lists of the value being skipped
};

// Runs the decoder over the first JSON value of `body`; the text after it is not read.
template <class Decoder>
std::optional<std::string> runSax(std::string_view body, Decoder& d) {
  try {
    const bool ok = nlohmann::json::sax_parse(body.data(), body.data() + body.size(), &d,
                                              nlohmann::json::input_format_t::json,
                                              /*strict=*/false);
    if (ok && !d.error) return std::nullopt;
    return d.error ? d.error : std::optional<std::string>("json: decoding stopped");
  } catch (const std::exception& e) {
    return std::string("json: ") + e.what();
  }
}

}  // namespace fennick::market::detail
