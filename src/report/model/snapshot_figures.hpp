// What the candles of a snapshot add to a report: the period each interval's series covered,
// and the market's own move per symbol and interval to set each result against.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/error.hpp"
#include "market/candle.hpp"
#include "report/model/report_model.hpp"

namespace fennick::report {

// Reads, for every symbol with rows and every interval, the good candle answer the snapshot in
// `dir` holds, and fills in:
// - each interval's window: from the earliest first candle's open to the latest last candle's
//   close (its open time and one bar) over those series;
// - the market's own move per symbol and interval (`holdRoi`), in the per-symbol table on the
//   side of its strategy, and its mean over the symbols per interval and side (marketHold).
// A symbol or interval the snapshot lacks stays unknown; with rows there, it is named in the
// model's snapshotMismatch. An unusable snapshot (missing,
// incomplete, or a body whose size or checksum is wrong) is the error.
Result<void> addSnapshotFigures(ReportModel& model, const std::string& dir);

// Holding a position from the first candle's open to the last candle's close at leverage 5, in
// ROI percent: (close / open - 1) x 5 x 100 long, (open / close - 1) x 5 x 100 short; -100 once
// a candle's low (long) or high (short) reaches the price whose ROI is -100, the whole margin.
// None for an empty series.
std::optional<double> holdRoi(std::span<const Candle> candles, bool isShort);

}  // namespace fennick::report
