// JSON text of the output records, laid out from their schemas: compact one-line Row, Trade and
// Summary objects, and the two-space indented Summary printed at the end of a run. One object
// writer walks a record's schema and lays its members out compactly or indented.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "format/json_text.hpp"
#include "format/records.hpp"

namespace fennick {

// Compact JSON objects without a trailing newline, members in schema order. An Omitted member
// ("error") is left out while it holds its absent value. A NaN or infinite float makes the whole
// record fail; the error names the key, for example `cannot encode "metrics.win_rate": NaN is not a
// JSON number`.
Result<std::string> encodeRow(const Row& row);
Result<std::string> encodeTrade(const Trade& trade);
Result<std::string> encodeSummary(const Summary& summary);

// The Summary laid out with the opening brace alone on the first line, one `  "key": value`
// member per line with commas between, and the closing brace alone on the last line.
// No newline after the closing brace.
Result<std::string> encodeSummaryIndented(const Summary& summary);

namespace record_json_detail {

// The punctuation that surrounds members; everything else is the same in both layouts.
struct Layout {
  std::string_view open;
  std::string_view separator;
  std::string_view colon;
  std::string_view close;
};

inline constexpr Layout kCompact{"{", ",", ":", "}"};
inline constexpr Layout kIndented{"{\n  ", ",\n  ", ": ", "\n}"};

inline std::string_view nonFiniteName(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

// Whether an Omitted member holds the value it is left out at (a number by its bits, so that a
// negative zero is still written).
template <class R>
inline bool holdsAbsent(const R& record, const Field<R>& f) {
  switch (f.kind) {
    case FieldKind::Text:
      return record.*f.text == f.absentText;
    case FieldKind::Int:
      return record.*f.integer == f.absentInteger;
    case FieldKind::Float:
      return std::bit_cast<std::uint64_t>(record.*f.number) ==
             std::bit_cast<std::uint64_t>(f.absentNumber);
    case FieldKind::Metrics:
      return false;
  }
  return false;
}

// Appends the members of `record` in schema order. The first float that cannot be written is
// kept in `error` (naming its key, after `parentKey` and a point when the record is nested);
// the text is then worthless.
template <class R>
inline void appendObject(std::string& out, const R& record, const Layout& layout,
                         std::string_view parentKey, std::optional<Error>& error) {
  static_assert(wellFormed<R>(), "keys are written as they stand");
  out.append(layout.open);
  bool first = true;
  for (const Field<R>& f : Schema<R>::fields) {
    if (f.presence == Presence::Omitted && holdsAbsent(record, f)) continue;
    if (!first) out.append(layout.separator);
    first = false;
    out += '"';
    out.append(f.key);
    out += '"';
    out.append(layout.colon);
    switch (f.kind) {
      case FieldKind::Text:
        appendJsonString(out, record.*f.text);
        break;
      case FieldKind::Int:
        appendJsonInt(out, record.*f.integer);
        break;
      case FieldKind::Float: {
        const double v = record.*f.number;
        if (!appendJsonNumber(out, v) && !error) {
          const std::string prefix = parentKey.empty() ? "" : std::string(parentKey) + ".";
          error = Error{"cannot encode \"" + prefix + std::string(f.key) +
                        "\": " + std::string(nonFiniteName(v)) + " is not a JSON number"};
        }
        break;
      }
      case FieldKind::Metrics:
        if constexpr (!std::is_same_v<R, Metrics>) {
          appendObject(out, record.*f.metrics, kCompact, f.key, error);
        }
        break;
    }
  }
  out.append(layout.close);
}

template <class R>
inline Result<std::string> encode(const R& record, const Layout& layout, std::size_t reserve) {
  std::string out;
  out.reserve(reserve);
  std::optional<Error> error;
  appendObject(out, record, layout, {}, error);
  if (error) return std::unexpected(std::move(*error));
  return out;
}

}  // namespace record_json_detail

// Any record with a schema as a compact object, as encodeRow lays a Row out.
template <class R>
Result<std::string> encodeRecord(const R& record, std::size_t reserve = 256) {
  return record_json_detail::encode(record, record_json_detail::kCompact, reserve);
}

}  // namespace fennick
