// Fuzz target: the candle row parser on its own, where mutations reach the number grammar
// directly. An input is a row of texts separated by commas; each text is also read alone as an
// open time and as a decimal, and every result is held against strtoll/strtod; the quick readers,
// which stop at a quote, are held against the general ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "market/candle_parse.hpp"
#include "support/check.hpp"
#include "support/number_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick;
  using namespace fennick::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> row;
  for (std::size_t start = 0;;) {
    const std::size_t comma = input.find(',', start);
    row.emplace_back(input.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }

  for (const std::string& text : row) {
    const auto t = market::parseOpenTime(text);
    const auto tRef = referenceOpenTime(text);
    check(t == tRef, "open time read as strtoll reads it", text);
    const auto d = market::parseDecimal(text);
    const auto dRef = referenceDecimal(text);
    check(d.has_value() == dRef.has_value(), "decimal taken exactly when the grammar takes it",
          text);
    if (d) check(sameBits(*d, *dRef), "decimal rounded as strtod rounds it", text);
    // The quick readers, which stop at a quote, give what the general readers give for the text
    // before it.
    if (const auto q = market::quickOpenTime(text)) {
      check(q->length < text.size() && text[q->length] == '"', "quick open time ends at a quote",
            text);
      check(market::parseOpenTime(text.substr(0, q->length)) == q->value,
            "quick open time read as the general reader reads it", text);
    }
    if (const auto q = market::quickDecimal(text)) {
      check(q->length < text.size() && text[q->length] == '"', "quick decimal ends at a quote",
            text);
      const auto general = market::parseDecimal(text.substr(0, q->length));
      check(general.has_value() && sameBits(*general, q->value),
            "quick decimal read as the general reader reads it", text);
    }
  }
  if (row.size() >= 6) {
    const auto c = market::parseCandle(row);
    const auto ref = referenceCandle(row);
    check(c.has_value() == ref.has_value(), "row taken exactly when the reference takes it");
    if (c) check(sameCandle(*c, *ref), "row read as the reference reads it");
  }
  return 0;
}
