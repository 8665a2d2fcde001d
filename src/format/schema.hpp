// How a record is described for its JSON form: its members in output order, each with its key,
// its kind, the member of the record it comes from and its presence. The writer and the readers
// both walk these descriptions, so a record's form is stated once, next to the record
// (format/records.hpp).
//
// Presence is what lets the form grow without breaking files already written:
//   Required   always written; a line without it is refused.
//   Defaulted  always written; a line without it (written before the member existed) reads as
//              the member's default.
//   Omitted    written only when it differs from its absent value (an empty text, a zero, or the
//              value given), and read as that value when a line lacks it: a member a flag or a
//              failure turns on.
// Readers skip keys the schema does not name, so a newer file still reads with an older reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace fennick {

struct Metrics;

enum class FieldKind {
  Text,     // a JSON string
  Int,      // a JSON number without fraction or exponent
  Float,    // any JSON number; NaN and infinities cannot be written
  Metrics,  // the nested Metrics object
};

enum class Presence { Required, Defaulted, Omitted };

template <class R>
struct Field {
  std::string_view key;
  FieldKind kind = FieldKind::Text;
  std::string R::*text = nullptr;
  std::int64_t R::*integer = nullptr;
  double R::*number = nullptr;
  Metrics R::*metrics = nullptr;
  Presence presence = Presence::Required;
  // The value a line without the member reads as (Defaulted, Omitted), and the value an Omitted
  // member is left out at; a nested record's is its default-constructed value.
  std::string_view absentText = {};
  std::int64_t absentInteger = 0;
  double absentNumber = 0;

  constexpr bool required() const { return presence == Presence::Required; }

  // This member, read as `value` from lines that lack it.
  template <class V>
  constexpr Field defaultsTo(V value) const {
    Field f = *this;
    f.presence = Presence::Defaulted;
    if constexpr (std::is_convertible_v<V, std::string_view>) {
      f.absentText = value;
    } else if (kind == FieldKind::Int) {
      f.absentInteger = static_cast<std::int64_t>(value);
    } else {
      f.absentNumber = static_cast<double>(value);
    }
    return f;
  }
  // This member, left out of the JSON while it holds its absent value (an empty text or zero
  // unless `defaultsTo` gave another), and read as that value from lines that lack it.
  constexpr Field omittedWhenAbsent() const {
    Field f = *this;
    f.presence = Presence::Omitted;
    return f;
  }
};

template <class R>
constexpr Field<R> text(std::string_view key, std::string R::*m) {
  return {.key = key, .kind = FieldKind::Text, .text = m};
}
template <class R>
constexpr Field<R> integer(std::string_view key, std::int64_t R::*m) {
  return {.key = key, .kind = FieldKind::Int, .integer = m};
}
template <class R>
constexpr Field<R> number(std::string_view key, double R::*m) {
  return {.key = key, .kind = FieldKind::Float, .number = m};
}
template <class R>
constexpr Field<R> nested(std::string_view key, Metrics R::*m) {
  return {.key = key, .kind = FieldKind::Metrics, .metrics = m};
}

// Each record type specialises Schema with `static constexpr std::array<Field<R>, N> fields`.
template <class R>
struct Schema;

template <class R, std::size_t A, std::size_t B>
constexpr std::array<Field<R>, A + B> concat(const std::array<Field<R>, A>& a,
                                             const std::array<Field<R>, B>& b) {
  std::array<Field<R>, A + B> out{};
  for (std::size_t i = 0; i < A; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

// Whether a key is written as it stands between quotes: letters, digits and '_' only.
constexpr bool plainKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// Whether a schema can be read and written: keys plain and distinct, and only texts and
// numbers omitted.
template <class R>
constexpr bool wellFormed() {
  const auto& fields = Schema<R>::fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!plainKey(fields[i].key)) return false;
    if (fields[i].presence == Presence::Omitted && fields[i].kind == FieldKind::Metrics) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (fields[i].key == fields[j].key) return false;
    }
  }
  return true;
}

// The position of `key` in R's members, or -1.
template <class R>
constexpr int fieldIndex(std::string_view key) {
  const auto& fields = Schema<R>::fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace fennick
