// How a record is described for its JSON form: its members in output order, each with its key,
// its kind and the member of the record it comes from. The writer and the readers both walk
// these descriptions, so a record's form is stated once, next to the record (format/records.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

struct Metrics;

enum class FieldKind {
  Text,     // a JSON string
  Int,      // a JSON number without fraction or exponent
  Float,    // any JSON number; NaN and infinities cannot be written
  Metrics,  // the nested Metrics object
};

template <class R>
struct Field {
  std::string_view key;
  FieldKind kind = FieldKind::Text;
  std::string R::*text = nullptr;
  std::int64_t R::*integer = nullptr;
  double R::*number = nullptr;
  Metrics R::*metrics = nullptr;
  // A text left out of the JSON when it is empty, and empty when a line lacks it.
  bool optional = false;
};

template <class R>
constexpr Field<R> text(std::string_view key, std::string R::*m) {
  return {.key = key, .kind = FieldKind::Text, .text = m};
}
template <class R>
constexpr Field<R> optionalText(std::string_view key, std::string R::*m) {
  return {.key = key, .kind = FieldKind::Text, .text = m, .optional = true};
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
