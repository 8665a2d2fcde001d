// Reading a record back from its JSON text, checked against the record's schema: a line of a
// main file (Row), of a trade file (Trade), or a printed summary (Summary).
#pragma once

#include <string_view>

#include "base/error.hpp"
#include "format/json_cursor.hpp"
#include "format/records.hpp"

namespace fennick {

// Reads the JSON object in `text` into `out`. The object must hold every member of R's schema
// with its kind (a Float member takes any number, an Int member only one without fraction or
// exponent, a Text member only a string); an optional text may be missing and is then empty.
// Members the schema does not name are checked for well-formed JSON and skipped; a member given
// twice keeps its last value. Only whitespace may follow the object. The error says why the
// text is not such a record, for example `missing "trades" in "metrics"`.
// `out` is reused between calls: its texts keep their room, so reading many lines of a file
// into one record does not allocate per line.
template <class R>
Result<void> readRecord(std::string_view text, R& out);

extern template Result<void> readRecord<Row>(std::string_view, Row&);
extern template Result<void> readRecord<Trade>(std::string_view, Trade&);
extern template Result<void> readRecord<Summary>(std::string_view, Summary&);

}  // namespace fennick
