// What the candles of a snapshot add to a report: the period each interval's series covered,
// and the market's own move per symbol and interval to set each result against.
#pragma once

#include <string>

#include "base/error.hpp"
#include "report/model/report_model.hpp"

namespace fennick::report {

// Reads, for every symbol with rows and every interval, the good candle answer the snapshot in
// `dir` holds, and fills in:
// - each interval's window: from the earliest first candle's open to the latest last candle's
//   close (its open time and one bar) over those series;
// - each symbol's market move in the per-symbol table: buying at the first candle's open and
// selling at the last
//   candle's close at leverage 5, (close / open - 1) x 5 x 100, the ROI unit of the rows, with no
//   stop and no fees.
// A symbol or interval the snapshot lacks stays unknown. An unusable snapshot (missing,
// incomplete, or a body whose size or checksum is wrong) is the error.
Result<void> addSnapshotFigures(ReportModel& model, const std::string& dir);

}  // namespace fennick::report
