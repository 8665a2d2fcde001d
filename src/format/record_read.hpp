// Reading a record back from its JSON text, checked against the record's schema: a line of a
// main file (Row), of a trade file (Trade), or a printed summary (Summary). Every key is looked
// up in the record's schema (the member fennick writes next is tried first, so its own files cost
// one comparison per key) and its value read by the member's kind; a missing Required member is
// reported by key, a missing Defaulted or Omitted member takes its absent value. The three
// records are compiled once, in record_read.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "base/error.hpp"
#include "format/json_cursor.hpp"
#include "format/records.hpp"

namespace fennick {

// Reads the JSON object in `text` into `out`. The object must hold every Required member of R's
// schema with its kind (a Float member takes any number, an Int member only one without fraction
// or exponent, a Text member only a string); a Defaulted or Omitted member may be missing and
// then takes its absent value.
// Members the schema does not name are checked for well-formed JSON and skipped; a member given
// twice keeps its last value. Only whitespace may follow the object. The error says why the
// text is not such a record, for example `missing "trades" in "metrics"`.
// `out` is reused between calls: its texts keep their room, so reading many lines of a file
// into one record does not allocate per line.
template <class R>
Result<void> readRecord(std::string_view text, R& out);

namespace record_read_detail {

template <class R>
inline int lookup(std::string_view key, std::size_t hint) {
  const auto& fields = Schema<R>::fields;
  if (hint < fields.size() && fields[hint].key == key) return static_cast<int>(hint);
  return fieldIndex<R>(key);
}

template <class R>
constexpr std::uint32_t requiredMask() {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < Schema<R>::fields.size(); ++i) {
    if (Schema<R>::fields[i].required()) mask |= std::uint32_t{1} << i;
  }
  return mask;
}

template <class R>
constexpr std::uint32_t kAll = (std::uint64_t{1} << Schema<R>::fields.size()) - 1;

// Gives a member a line lacks its absent value (only members that are not Required get here).
template <class R>
inline void putAbsent(R& out, const Field<R>& f) {
  switch (f.kind) {
    case FieldKind::Text:
      (out.*f.text).assign(f.absentText);
      break;
    case FieldKind::Int:
      out.*f.integer = f.absentInteger;
      break;
    case FieldKind::Float:
      out.*f.number = f.absentNumber;
      break;
    case FieldKind::Metrics:
      if constexpr (!std::is_same_v<R, Metrics>) out.*f.metrics = Metrics{};
      break;
  }
}

// Reads the object at the cursor into `out`; the first problem is left in the cursor's error.
// `where` names the enclosing member in the text of a missing member (` in "metrics"`).
template <class R>
inline bool readObject(JsonCursor& cursor, R& out, std::string_view where) {
  const auto& fields = Schema<R>::fields;
  std::uint32_t seen = 0;
  std::size_t hint = 0;
  auto member = [&](std::string_view key) {
    const int index = lookup<R>(key, hint);
    if (index < 0) return cursor.skipValue();
    const auto at = static_cast<std::size_t>(index);
    hint = at + 1;
    seen |= std::uint32_t{1} << at;
    const Field<R>& f = fields[at];
    switch (f.kind) {
      case FieldKind::Text:
        return cursor.readText(key, out.*f.text);
      case FieldKind::Int:
        return cursor.readInt(key, out.*f.integer);
      case FieldKind::Float:
        return cursor.readDouble(key, out.*f.number);
      case FieldKind::Metrics:
        if constexpr (!std::is_same_v<R, Metrics>) {
          return readObject(cursor, out.*f.metrics, fmt::format(" in \"{}\"", key));
        }
        return false;
    }
    return false;
  };
  if (!cursor.readObject(member)) return false;
  constexpr std::uint32_t kRequired = requiredMask<R>();
  if ((seen & kRequired) != kRequired) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if ((kRequired >> i & 1) && !(seen >> i & 1)) {
        return cursor.fail(fmt::format("missing \"{}\"{}", fields[i].key, where));
      }
    }
  }
  if (seen != kAll<R>) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!(seen >> i & 1)) putAbsent(out, fields[i]);
    }
  }
  return true;
}

}  // namespace record_read_detail

template <class R>
Result<void> readRecord(std::string_view text, R& out) {
  static_assert(Schema<R>::fields.size() <= 32, "seen members are kept in 32 bits");
  static_assert(wellFormed<R>());
  JsonCursor cursor(text);
  if (!record_read_detail::readObject(cursor, out, {}) || !cursor.expectEnd()) {
    return fail(cursor.error());
  }
  return {};
}

extern template Result<void> readRecord<Row>(std::string_view, Row&);
extern template Result<void> readRecord<Trade>(std::string_view, Trade&);
extern template Result<void> readRecord<Summary>(std::string_view, Summary&);

}  // namespace fennick
