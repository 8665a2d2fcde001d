// JSON text of the output records: one object writer walks a record's schema and lays its
// members out compactly or indented.
#include "format/record_json.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "format/json_text.hpp"

namespace fennick {

namespace {

// The punctuation that surrounds members; everything else is the same in both layouts.
struct Layout {
  std::string_view open;
  std::string_view separator;
  std::string_view colon;
  std::string_view close;
};

constexpr Layout kCompact{"{", ",", ":", "}"};
constexpr Layout kIndented{"{\n  ", ",\n  ", ": ", "\n}"};

std::string_view nonFiniteName(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

// Appends the members of `record` in schema order. The first float that cannot be written is
// kept in `error` (naming its key, prefixed by `keyPrefix`); the text is then worthless.
template <class R>
void appendObject(std::string& out, const R& record, const Layout& layout,
                  std::string_view keyPrefix, std::optional<Error>& error) {
  out.append(layout.open);
  bool first = true;
  for (const Field<R>& f : Schema<R>::fields) {
    if (f.optional && (record.*f.text).empty()) continue;
    if (!first) out.append(layout.separator);
    first = false;
    appendJsonString(out, f.key);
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
          error = Error{"cannot encode \"" + std::string(keyPrefix) + std::string(f.key) +
                        "\": " + std::string(nonFiniteName(v)) + " is not a JSON number"};
        }
        break;
      }
      case FieldKind::Metrics:
        if constexpr (!std::is_same_v<R, Metrics>) {
          appendObject(out, record.*f.metrics, kCompact, std::string(f.key) + ".", error);
        }
        break;
    }
  }
  out.append(layout.close);
}

template <class R>
Result<std::string> encode(const R& record, const Layout& layout, std::size_t reserve) {
  std::string out;
  out.reserve(reserve);
  std::optional<Error> error;
  appendObject(out, record, layout, {}, error);
  if (error) return std::unexpected(std::move(*error));
  return out;
}

}  // namespace

Result<std::string> encodeRow(const Row& row) {
  return encode(row, kCompact, 384);
}

Result<std::string> encodeTrade(const Trade& trade) {
  return encode(trade, kCompact, 640);
}

Result<std::string> encodeSummary(const Summary& summary) {
  return encode(summary, kCompact, 256);
}

Result<std::string> encodeSummaryIndented(const Summary& summary) {
  return encode(summary, kIndented, 320);
}

}  // namespace fennick
