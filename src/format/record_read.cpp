// The three records' readers, compiled once (the walk itself is in record_read.hpp).
#include "format/record_read.hpp"

namespace fennick {

template Result<void> readRecord<Row>(std::string_view, Row&);
template Result<void> readRecord<Trade>(std::string_view, Trade&);
template Result<void> readRecord<Summary>(std::string_view, Summary&);

}  // namespace fennick
