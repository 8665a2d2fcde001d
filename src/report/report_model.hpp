// Everything the terminal report and the HTML page show, computed once from what the input
// passes gathered. Both renderers read this model and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "report/figures.hpp"
#include "report/input_pass.hpp"

namespace fennick::report {

struct ReasonFigures {
  std::int64_t trades = 0;
  std::optional<double> meanRoi;
};

struct StrategyTradeFigures {
  std::int64_t trades = 0;
  std::array<ReasonFigures, kExitReasonCount> reasons;
  std::array<std::int64_t, kTpLevelCount> tpLevels{};
  std::array<std::int64_t, kHoldBuckets.size()> holdBuckets{};
  std::optional<HoldSummary> hold;
};

struct ReportModel {
  std::vector<FileStats> mainFiles;
  std::vector<FileStats> tradeFiles;
  bool hasTrades = false;  // trade files were given (even empty ones)
  double feePct = 0;       // per side, percent of the notional
  double feeRoi = 0;       // ROI points per round trip

  std::array<ComboFigures, kComboCount> combos;  // grid order; rows 0 where nothing was read
  std::vector<int> ranking;                      // combinations with rows, best first
  std::array<std::optional<int>, kIntervalCount> bestPerInterval;
  std::vector<FailureGroup> failures;  // by falling count
  std::vector<RunTotals> runs;         // in order of first appearance
  RunTotals overall;

  std::int64_t tradeLines = 0;
  std::array<ComboTradeFigures, kComboCount> comboTrades;
  std::array<StrategyTradeFigures, kStrategyCount> strategies;
  // Combinations whose trade count in the trade files differs from the rows' "trades".
  std::int64_t tradeCountMismatches = 0;

  std::int64_t badLineCount = 0;
  std::vector<BadLine> badLines;  // the first few
};

// `trades` is null when no trade file was given.
ReportModel buildModel(std::vector<FileStats> mainFiles, std::vector<FileStats> tradeFiles,
                       const RowAggregator& rows, const TradeAggregator* trades,
                       const BadLineLog& bad, double feePct);

}  // namespace fennick::report
