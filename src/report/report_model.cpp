// Building the report model from the aggregators: figures per combination, the ranking, the
// per-strategy trade distributions and the cross-check of trade counts.
#include "report/report_model.hpp"

namespace fennick::report {

// Turns the sums gathered while reading into one finished model, so that nothing has to go back to
// the input to show it. The row sums fill the combination figures, ranking, failures and runs; the
// trade sums fill their part when the pointer is set and otherwise leave it at its defaults. The
// aggregators are read and not changed, so they must have taken in their last line before the
// call.
ReportModel buildModel(std::vector<FileStats> mainFiles, std::vector<FileStats> tradeFiles,
                       const RowAggregator& rows, const TradeAggregator* trades,
                       const BadLineLog& bad, double feePct) {
  ReportModel m;
  m.mainFiles = std::move(mainFiles);
  m.tradeFiles = std::move(tradeFiles);
  m.hasTrades = trades != nullptr;
  m.feePct = feePct;
  m.feeRoi = roundTripFeeRoi(feePct);

  const auto& comboRows = rows.combos();
  for (int i = 0; i < kComboCount; ++i) {
    m.combos[static_cast<std::size_t>(i)] =
        comboFigures(comboAt(i), comboRows[static_cast<std::size_t>(i)]);
  }
  m.ranking = rankCombos(comboRows);
  m.bestPerInterval = bestPerInterval(m.ranking);
  m.failures = sortFailures(rows.failures());
  m.runs = rows.runs();
  m.overall = rows.overall();

  if (trades) {
    m.tradeLines = trades->trades();
    for (int i = 0; i < kComboCount; ++i) {
      const auto at = static_cast<std::size_t>(i);
      m.comboTrades[at] = comboTradeFigures(trades->combos()[at], m.feeRoi);
      // Both arrays use the same grid position. A combination with 5 trades in its rows and 3 in
      // the trade files adds 1 here, not 2.
      if (comboRows[at].trades != trades->combos()[at].trades) ++m.tradeCountMismatches;
    }
    for (int s = 0; s < kStrategyCount; ++s) {
      StrategyTradeFigures& f = m.strategies[static_cast<std::size_t>(s)];
      for (int r = 0; r < kExitReasonCount; ++r) {
        const ReasonStats& stats = trades->reason(s, r);
        ReasonFigures& out = f.reasons[static_cast<std::size_t>(r)];
        out.trades = stats.trades;
        // A reason without trades keeps its mean unset, which also avoids dividing by zero.
        if (stats.trades > 0) out.meanRoi = stats.roiSum / static_cast<double>(stats.trades);
      }
      for (int h = 0; h < kTpLevelCount; ++h)
        f.tpLevels[static_cast<std::size_t>(h)] = trades->tpLevel(s, h);
      f.trades = trades->hold(s).trades;
      f.holdBuckets = holdBucketCounts(trades->hold(s));
      f.hold = holdSummary(trades->hold(s));
    }
  }

  m.badLineCount = bad.count();
  m.badLines = bad.kept();
  return m;
}

}  // namespace fennick::report
