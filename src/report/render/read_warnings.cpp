// Wording the warnings about what was read: repeated rows, rows replaced by newer ones, trades
// left out, a snapshot that does not match the rows.
#include "report/render/read_warnings.hpp"

#include <fmt/format.h>

#include "report/render/number_text.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

// Turns the model's counters about the input into sentences for the reader, each with an example
// where the model has one. Every check stands on its own and a count of 0 adds nothing, so clean
// input gives an empty list. The order of the checks is the order of the warnings: repeated rows,
// replaced rows, the two kinds of trades left out, and last the snapshot, whose findings are
// joined into one text.
std::vector<ReadWarning> readWarnings(const ReportModel& m) {
  std::vector<ReadWarning> warnings;
  if (m.repeatedRows > 0) {
    std::string text = fmt::format(
        "{} the same run, symbol and combination as a row read "
        "before (a file read twice?); each counts once.",
        plural(m.repeatedRows, "row repeats", "rows repeat"));
    // Differing copies are mentioned only inside the warning about repeats, as they are part of
    // that count. With 3 of them the sentence begins "3 differ from the copy".
    if (m.differingRepeats > 0) {
      text += fmt::format(
          " {} from the copy it repeats; of differing copies the one with the lower realized "
          "ROI counts (of failed downloads, the first error text in byte order), whichever file "
          "is read first.",
          plural(m.differingRepeats, "differs", "differ"));
    }
    // The text is complete here and not used again, so it can be moved.
    warnings.push_back({std::move(text), m.repeatExample});
  }
  if (m.supersededRows > 0) {
    warnings.push_back(
        {fmt::format("{} by a newer source's outcome of the same symbol and combination (a "
                     "row or a failed download); only the newest source's count, a source being "
                     "one run_at and host, the newer the later run_at (on a tie, the greater "
                     "host).",
                     plural(m.supersededRows, "row or failed download is replaced",
                            "rows or failed downloads are replaced")),
         m.supersededExample});
  }
  if (m.replacedTrades > 0) {
    warnings.push_back({fmt::format("{} left out: a newer source holds their symbol and "
                                    "combination, or another file of the same source does and "
                                    "its copy counts.",
                                    counted(m.replacedTrades, "trade line")),
                        {}});
  }
  if (m.otherRunTrades > 0) {
    warnings.push_back({fmt::format("{} left out: they are of another run than the rows that "
                                    "count.",
                                    counted(m.otherRunTrades, "trade line")),
                        {}});
  }
  // Each finding below adds a sentence of its own, and several may apply at once. The opening and
  // closing sentences are written whenever a mismatch is present.
  if (m.snapshotMismatch) {
    const SnapshotMismatch& x = *m.snapshotMismatch;
    std::string text = "The snapshot does not match the rows:";
    if (x.missingSymbols > 0) {
      text += fmt::format(" it has no candles for {} of the {} symbols with rows (the first: {}).",
                          x.missingSymbols, m.symbolNames.size(), x.firstMissing);
    }
    if (x.missingSeries > 0) {
      text += fmt::format(
          " It has no candles for {} with rows of symbols it has at other bar sizes (the "
          "first: {}).",
          plural(static_cast<std::int64_t>(x.missingSeries), "symbol and bar size",
                 "symbol and bar size pairs"),
          x.firstMissingSeries);
    }
    // The two ends of this span have special meanings: lastMs is where the candles end and firstMs
    // is when the latest run started, so they are printed in reverse order.
    if (x.candlesPastStart) {
      text += fmt::format(
          " Its candles reach to {}, more than a day after the latest run of the rows started "
          "({}).",
          utcMinuteText(x.candlesPastStart->lastMs), utcMinuteText(x.candlesPastStart->firstMs));
    }
    // Both spans are dereferenced without a test, so an interval may be listed in tradesOutside
    // only if its window has trades as well as candles.
    for (int i : x.tradesOutside) {
      const IntervalWindow& w = m.windows[static_cast<std::size_t>(i)];
      text += fmt::format(" At {} the trades run from {} to {}, outside its candles from {} to {}.",
                          intervalLabel(i), utcMinuteText(w.trades->firstMs),
                          utcMinuteText(w.trades->lastMs), utcMinuteText(w.candles->firstMs),
                          utcMinuteText(w.candles->lastMs));
    }
    // An empty text means there is no run to name, and the sentence is left out.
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
