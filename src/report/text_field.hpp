// A text member of a parsed line: a view of the line itself when the JSON text had no escapes,
// otherwise a view of the decoded copy this field keeps. Valid until the field is set again.
#pragma once

#include <string>
#include <string_view>

#include "json_cursor.hpp"

namespace fennick::report {

class TextField {
 public:
  void set(std::string_view raw, bool escaped) {
    if (!escaped) {
      view_ = raw;
      return;
    }
    decodeJsonString(raw, storage_);
    view_ = storage_;
  }
  void clear() { view_ = {}; }
  std::string_view view() const { return view_; }

 private:
  std::string_view view_;
  std::string storage_;
};

// Reads the string at the cursor into `field`.
inline bool readText(JsonCursor& cursor, std::string_view key, TextField& field) {
  std::string_view raw;
  bool escaped = false;
  if (!cursor.readString(key, raw, escaped)) return false;
  field.set(raw, escaped);
  return true;
}

// Checks that the value at the cursor is a string without keeping it.
inline bool skipText(JsonCursor& cursor, std::string_view key) {
  std::string_view raw;
  bool escaped = false;
  return cursor.readString(key, raw, escaped);
}

// A text from a line, quoted and cut to a few dozen bytes, for the reason of a bad line.
std::string shortQuote(std::string_view text);

}  // namespace fennick::report
