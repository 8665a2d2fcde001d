// A reader for the JSON objects of fennick's files: the flat records of the output files, one per
// line, and a snapshot's manifest. It walks an object's members and an array's elements in
// place, without building a tree, and decodes only what it is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Reads the object at the cursor. For each member, calls onMember(key) with the cursor on the
  // member's value; the callback consumes the value with one of the read or skip calls below and
  // returns false to stop the walk (after an error has been recorded). Keys are decoded.
  template <class OnMember>
  bool readObject(OnMember&& onMember);

  // Reads the array at the cursor. For each element, calls onElement() with the cursor on it;
  // the callback consumes it like a member's value and returns false to stop the walk.
  template <class OnElement>
  bool readArray(OnElement&& onElement);

  // Typed reads of the value at the cursor; `key` names the member in the error text.
  // `raw` is the text between the quotation marks, escapes still in it; `escaped` says whether
  // it holds any (decodeJsonString turns it into the text).
  bool readString(std::string_view key, std::string_view& raw, bool& escaped);
  // The string at the cursor, decoded into `out`.
  bool readText(std::string_view key, std::string& out);
  bool readDouble(std::string_view key, double& value);
  bool readInt(std::string_view key, std::int64_t& value);
  // Checks the value at the cursor for well-formedness and steps over it.
  bool skipValue();

  // After the outermost value: true when only whitespace is left, otherwise records an error.
  bool expectEnd();

  // Records an error (the first one wins) and returns false.
  bool fail(std::string message);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  static constexpr int kMaxDepth = 32;

  void skipWhitespace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool syntaxError(std::string_view what);
  bool scanString(std::string_view& raw, bool& escaped);
  bool scanNumber(std::string_view& text, bool& integral);
  bool skipNested(int depth);
  bool skipValueAt(int depth);
  bool objectKey(std::string_view& key);

  template <class OnMember>
  bool readObjectAt(int depth, OnMember&& onMember);

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string error_;
  std::string keyScratch_;
  int depth_ = 0;
};

// Decodes the raw text of a JSON string (as readString gives it) into UTF-8: the short escapes,
// \uXXXX, and surrogate pairs joined into one character; a lone surrogate becomes U+FFFD.
// The raw text must have passed readString.
void decodeJsonString(std::string_view raw, std::string& out);

template <class OnMember>
bool JsonCursor::readObject(OnMember&& onMember) {
  return readObjectAt(depth_, onMember);
}

template <class OnElement>
bool JsonCursor::readArray(OnElement&& onElement) {
  const int depth = depth_;
  if (depth >= kMaxDepth) return syntaxError("arrays nested too deeply");
  skipWhitespace();
  if (p_ == end_ || *p_ != '[') return syntaxError("expected an array");
  ++p_;
  skipWhitespace();
  if (p_ != end_ && *p_ == ']') {
    ++p_;
    return true;
  }
  depth_ = depth + 1;
  for (;;) {
    if (!onElement()) {
      if (!failed()) syntaxError("element not read");
      break;
    }
    skipWhitespace();
    if (p_ != end_ && *p_ == ',') {
      ++p_;
      continue;
    }
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      depth_ = depth;
      return true;
    }
    syntaxError("expected ',' or ']'");
    break;
  }
  depth_ = depth;
  return false;
}

template <class OnMember>
bool JsonCursor::readObjectAt(int depth, OnMember&& onMember) {
  if (depth >= kMaxDepth) return syntaxError("objects nested too deeply");
  skipWhitespace();
  if (p_ == end_ || *p_ != '{') return syntaxError("expected an object");
  ++p_;
  skipWhitespace();
  if (p_ != end_ && *p_ == '}') {
    ++p_;
    return true;
  }
  const int saved = depth_;
  depth_ = depth + 1;
  for (;;) {
    std::string_view key;
    if (!objectKey(key)) break;
    if (!onMember(key)) {
      if (!failed()) syntaxError("member not read");
      break;
    }
    skipWhitespace();
    if (p_ != end_ && *p_ == ',') {
      ++p_;
      continue;
    }
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      depth_ = saved;
      return true;
    }
    syntaxError("expected ',' or '}'");
    break;
  }
  depth_ = saved;
  return false;
}

}  // namespace fennick
