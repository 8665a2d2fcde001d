// Reading a record back from its JSON text: every key is looked up in the record's schema (the
// member fennick writes next is tried first, so its own files cost one comparison per key) and
// its value read by the member's kind; missing members are reported by key.
#include "format/record_read.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace fennick {

namespace {

static_assert(Schema<Trade>::fields.size() <= 32, "seen members are kept in 32 bits");

template <class R>
int lookup(std::string_view key, std::size_t hint) {
  const auto& fields = Schema<R>::fields;
  if (hint < fields.size() && fields[hint].key == key) return static_cast<int>(hint);
  return fieldIndex<R>(key);
}

template <class R>
constexpr std::uint32_t requiredMask() {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < Schema<R>::fields.size(); ++i) {
    if (!Schema<R>::fields[i].optional) mask |= std::uint32_t{1} << i;
  }
  return mask;
}

// Reads the object at the cursor into `out`; the first problem is left in the cursor's error.
// `where` names the enclosing member in the text of a missing member (` in "metrics"`).
template <class R>
bool readObject(JsonCursor& cursor, R& out, std::string_view where) {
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
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].optional && !(seen >> i & 1)) (out.*fields[i].text).clear();
  }
  return true;
}

}  // namespace

template <class R>
Result<void> readRecord(std::string_view text, R& out) {
  JsonCursor cursor(text);
  if (!readObject(cursor, out, {}) || !cursor.expectEnd()) return fail(cursor.error());
  return {};
}

template Result<void> readRecord<Row>(std::string_view, Row&);
template Result<void> readRecord<Trade>(std::string_view, Trade&);
template Result<void> readRecord<Summary>(std::string_view, Summary&);

}  // namespace fennick
