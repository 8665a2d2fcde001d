// The steps of building the report model, one file each: which trades count and their figures
// (model_trades.cpp), and the results, their ranking and the per-symbol table
// (model_results.cpp). Only report_model.cpp calls them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "report/model/report_model.hpp"
#include "report/read/run_groups.hpp"

namespace fennick::report {

// The kept rows of each combination, as indices into RowAggregator::rows(), in reading order.
using RowsByCombo = std::array<std::vector<std::size_t>, kComboCount>;

// Fills the trade figures, strategy distributions, windows, warnings about left-out trades and
// trade count mismatches of `m`; `rowTrades` are the rows' trade counts per combination. Returns,
// per TradeAggregator::keys() entry, whether it counts.
std::vector<bool> addTrades(ReportModel& m, const TradeAggregator& trades,
                            const RowAggregator& rows, const RunGroups& groups,
                            const KeptRows& kept,
                            const std::array<std::int64_t, kComboCount>& rowTrades);

// Fills the ranked, too-few and no-trade results and the best per interval of `m`.
void rankResults(ReportModel& m, const RowAggregator& rows, const KeptRows& kept,
                 const RowsByCombo& byCombo);

// The per-symbol table of `combo` (or of the best ranked result); none without one.
std::optional<SymbolTable> symbolTable(const ReportModel& m, const RowAggregator& rows,
                                       const RowsByCombo& byCombo,
                                       const std::optional<ComboId>& combo);

// The equity curves of the pooled books of the top ranked results, and the book figures of
// every ranked result and of every result too few to rank, from the kept trades.
void addBooks(ReportModel& m, const TradeAggregator& trades, const std::vector<bool>& keptKeys);

// The walk-forward of the kept trades split at `split` (walk_forward.cpp).
WalkForward walkForward(const ReportModel& m, const TradeAggregator& trades,
                        const std::vector<bool>& keptKeys, SplitAt split);

}  // namespace fennick::report
