// Building the report model: runs and the rows that count, figures per combination, then the
// trades, the results and their ranking, the per-symbol table and the curves.
#include "report/model/report_model.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "report/model/model_parts.hpp"

namespace fennick::report {

// Assembles the model in an order set by what each step reads. Fee and ranking unit come first,
// then the kept rows are summed per combination, and these sums feed the trades, the ranking, the
// table and the books in turn. The text helpers only label combinations and repeated rows.
std::string comboText(ComboId id) {
  return fmt::format("{} {} {}", strategyName(id.strategy), intervalLabel(id.interval),
                     thresholdValue(id.threshold));
}

namespace {

std::string repeatText(const RowAggregator& rows, const std::optional<RepeatedRow>& r) {
  if (!r) return {};
  const std::string& symbol = rows.symbols()[r->symbol];
  // A negative combo marks a failed download, which has an interval but no combination for comboAt
  // to look up.
  if (r->combo < 0)
    return fmt::format("{} {} (failed download)", symbol, intervalLabel(r->interval));
  return fmt::format("{} {}", symbol, comboText(comboAt(r->combo)));
}

}  // namespace

ReportModel buildModel(std::vector<FileStats> mainFiles, std::vector<FileStats> tradeFiles,
                       const RowAggregator& rows, const TradeAggregator* trades,
                       const BadLineLog& bad, const ModelSettings& settings) {
  ReportModel m;
  m.mainFiles = std::move(mainFiles);
  m.tradeFiles = std::move(tradeFiles);
  m.hasTrades = trades != nullptr;
  m.feePct = settings.feePct;
  m.feeRoi = roundTripFeeRoi(settings.feePct);
  // Settled before the row loop, since positiveRows, the ranking, the table and the books all
  // depend on this unit.
  m.rank = settings.rank.value_or(m.hasTrades ? RankBy::kNet : RankBy::kGross);
  m.minTrades = settings.minTrades;

  const RunGroups groups = groupRuns(rows);
  const KeptRows kept = keepNewest(rows);
  m.runs = runTotals(rows, groups);
  m.overall = keptTotals(rows, kept);
  m.failures = sortFailures(rows.failures(&kept.errors));
  m.repeatedRows = rows.repeats();
  m.differingRepeats = rows.differingRepeats();
  m.repeatExample = repeatText(rows, rows.firstRepeat());
  m.supersededRows = kept.superseded;
  m.supersededExample = repeatText(rows, kept.firstSuperseded);

  std::array<ComboRows, kComboCount> comboRows{};
  RowsByCombo byCombo;
  for (std::size_t i = 0; i < rows.rows().size(); ++i) {
    // rows still holds superseded rows, so each loop over it has to check this flag or a symbol
    // would count twice.
    if (!kept.rows[i]) continue;
    const StoredRow& r = rows.rows()[i];
    byCombo[static_cast<std::size_t>(r.combo)].push_back(i);
    ComboRows& c = comboRows[static_cast<std::size_t>(r.combo)];
    ++c.rows;
    // A row is positive in the ranking's unit: net of its trades' fees unless ranked gross.
    const double rowRoi =
        m.rank == RankBy::kGross ? r.roi : r.roi - static_cast<double>(r.trades) * m.feeRoi;
    // With a fee of 0.5 points, a row of ROI 3 from 10 trades is -2 net and not positive, though
    // it is when ranked gross.
    if (rowRoi > 0) ++c.positiveRows;
    c.trades += r.trades;
    c.wins += r.wins;
    c.losses += r.losses;
    c.roiSum += r.roi;
    // The first row sets the value, so the field's starting value takes no part in the maximum.
    if (c.rows == 1 || r.maxDrawdown > c.worstDrawdown) c.worstDrawdown = r.maxDrawdown;
  }
  // Per symbol, bit i set: a row that counts at interval i.
  std::vector<std::uint8_t> rowIntervals(rows.symbols().size());
  for (std::size_t i = 0; i < rows.rows().size(); ++i) {
    if (!kept.rows[i]) continue;
    const StoredRow& r = rows.rows()[i];
    // Rows at intervals 0 and 2 give 1 + 4 = 5. The byte has room for intervals 0 to 7.
    rowIntervals[r.symbol] |= static_cast<std::uint8_t>(1u << comboAt(r.combo).interval);
  }
  std::vector<std::uint32_t> withRows;
  for (std::uint32_t s = 0; s < rowIntervals.size(); ++s) {
    if (rowIntervals[s] != 0) withRows.push_back(s);
  }
  // Ids are sorted, not names, so that symbolNames and symbolIntervals can be filled in step and
  // keep matching indexes.
  std::sort(withRows.begin(), withRows.end(), [&](std::uint32_t a, std::uint32_t b) {
    return rows.symbols()[a] < rows.symbols()[b];
  });
  for (std::uint32_t s : withRows) {
    m.symbolNames.push_back(rows.symbols()[s]);
    m.symbolIntervals.push_back(rowIntervals[s]);
  }

  std::array<std::int64_t, kComboCount> rowTrades{};
  for (int i = 0; i < kComboCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    m.combos[at] = comboFigures(comboAt(i), comboRows[at], m.feeRoi);
    rowTrades[at] = comboRows[at].trades;
  }

  std::vector<bool> keptKeys;
  // Has to come before rankResults, which passes m.comboTrades to rankValue.
  if (trades) keptKeys = addTrades(m, *trades, rows, groups, kept, rowTrades);
  rankResults(m, rows, kept, byCombo);
  // Needs the ranking when no combination is set, as it then takes the best result.
  m.symbols = symbolTable(m, rows, byCombo, settings.combo);
  if (trades) addBooks(m, *trades, keptKeys);
  if (trades && settings.split) m.walk = walkForward(m, *trades, keptKeys, *settings.split);

  m.badLineCount = bad.count();
  m.badLines = bad.kept();
  return m;
}

}  // namespace fennick::report
