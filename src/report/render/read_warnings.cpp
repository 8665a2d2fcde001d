// Wording the warnings about what was read: repeated rows, rows of older runs, trades left out,
// a snapshot that does not match the rows.
#include "report/render/read_warnings.hpp"

#include <fmt/format.h>

#include "report/render/number_text.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

std::vector<ReadWarning> readWarnings(const ReportModel& m) {
  std::vector<ReadWarning> warnings;
  if (m.repeatedRows > 0) {
    warnings.push_back({fmt::format("{} the same run, symbol and combination as a row read "
                                    "before (a file read twice?); each counts once.",
                                    plural(m.repeatedRows, "row repeats", "rows repeat")),
                        m.repeatExample});
  }
  if (m.supersededRows > 0) {
    warnings.push_back(
        {fmt::format("{} by a newer run's outcome of the same symbol and "
                     "combination (a row or a failed download); only the newest "
                     "count.",
                     plural(m.supersededRows, "row or failed download of an older run is replaced",
                            "rows or failed downloads of older runs are replaced")),
         m.supersededExample});
  }
  if (m.replacedTrades > 0) {
    warnings.push_back({fmt::format("{} left out: a later file or a newer run holds their "
                                    "symbol and combination.",
                                    counted(m.replacedTrades, "trade line")),
                        {}});
  }
  if (m.otherRunTrades > 0) {
    warnings.push_back({fmt::format("{} left out: they are of another run than the rows that "
                                    "count.",
                                    counted(m.otherRunTrades, "trade line")),
                        {}});
  }
  if (m.snapshotMismatch) {
    const SnapshotMismatch& x = *m.snapshotMismatch;
    std::string text = "The snapshot does not match the rows:";
    if (x.missingSymbols > 0) {
      text += fmt::format(" it has no candles for {} of the {} symbols with rows (the first: {}).",
                          x.missingSymbols, m.symbolNames.size(), x.firstMissing);
    }
    if (x.candlesPastStart) {
      text += fmt::format(
          " Its candles reach to {}, more than a day after the latest run of the rows started "
          "({}).",
          utcMinuteText(x.candlesPastStart->lastMs), utcMinuteText(x.candlesPastStart->firstMs));
    }
    for (int i : x.tradesOutside) {
      const IntervalWindow& w = m.windows[static_cast<std::size_t>(i)];
      text += fmt::format(" At {} the trades run from {} to {}, outside its candles from {} to {}.",
                          intervalLabel(i), utcMinuteText(w.trades->firstMs),
                          utcMinuteText(w.trades->lastMs), utcMinuteText(w.candles->firstMs),
                          utcMinuteText(w.candles->lastMs));
    }
    if (!x.recordedRunAt.empty()) {
      text += fmt::format(
          " It was recorded by the run of {} and no row is of that run (a replay of it stamps "
          "its own time; anything else is another run).",
          x.recordedRunAt);
    }
    text += " Its windows and market moves may be of another period.";
    warnings.push_back({text, {}});
  }
  return warnings;
}

}  // namespace fennick::report
