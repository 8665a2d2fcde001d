// Everything the terminal report and the HTML page show, computed once from what the input
// passes gathered: which rows and trades count, the figures, the ranking, the window each
// interval covered, one combination per symbol, and the cumulative ROI of the top results.
// Both renderers read this model and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/model/capital_book.hpp"
#include "report/model/figures.hpp"
#include "report/model/walk_forward.hpp"
#include "report/read/input_pass.hpp"

namespace fennick::report {

inline constexpr std::int64_t kDefaultMinTrades = 20;
inline constexpr double kDefaultFeePct = 0.05;
// Results whose cumulative ROI is drawn, and the points each curve keeps at most.
inline constexpr std::size_t kCurveCount = 5;
inline constexpr std::size_t kCurvePoints = 400;
// The share of results without an edge whose 95 % interval still lies wholly above 0.
inline constexpr double kChanceShare = 0.025;

struct ModelSettings {
  double feePct = kDefaultFeePct;  // per side, percent of the notional
  std::int64_t minTrades = kDefaultMinTrades;
  std::optional<RankBy> rank;    // none: net of fees with trade files, gross without
  std::optional<ComboId> combo;  // the per-symbol table's combination; none: the best result
  std::optional<SplitAt> split;  // walk-forward at this split (needs trade files)
};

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

struct TimeSpan {
  std::int64_t firstMs = 0;  // epoch milliseconds
  std::int64_t lastMs = 0;
};

// The period one interval's sweep covered.
struct IntervalWindow {
  std::optional<TimeSpan> trades;  // first entry to last exit of the counted trades
  // First candle's open to last candle's close, from a snapshot of the candles (--snapshot);
  // when present, the
  // text and the page show it instead of the trades' span.
  std::optional<TimeSpan> candles;
};

// What tells a snapshot (--snapshot) apart from the rows' runs.
struct SnapshotMismatch {
  std::size_t missingSymbols = 0;  // symbols with rows that the snapshot has no candles for
  std::string firstMissing;
  // Symbol and interval pairs with rows that the snapshot lacks, of symbols it has candles for
  // at other intervals ("BTC-USDT-SWAP 5m" the first).
  std::size_t missingSeries = 0;
  std::string firstMissingSeries;
  // The snapshot's last candle opens more than kSnapshotSlackMs after the latest run started.
  std::optional<TimeSpan> candlesPastStart;  // the latest run's start, the last candle's open
  std::vector<int> tradesOutside;            // intervals whose trades lie outside its candles
  std::string recordedRunAt;                 // set when no row is of the recording run
  bool any() const {
    return missingSymbols > 0 || missingSeries > 0 || candlesPastStart || !tradesOutside.empty() ||
           !recordedRunAt.empty();
  }
};
// A sweep's candles open before it ends; a day leaves room for the longest sweep.
inline constexpr std::int64_t kSnapshotSlackMs = 86400000;

struct SymbolCell {
  bool hasRow = false;
  std::int64_t trades = 0;
  double roi = 0;     // the symbol's realized ROI
  double netRoi = 0;  // the same less the fees of its trades
  // The market's own move over the window at leverage 5, in the same ROI percent, on the side of
  // the table's strategy: buying (selling) at the first candle's open and closing at the last
  // candle's close, or -100 once a candle's low (high) reaches the price that wipes the margin.
  // It needs the candles of a snapshot (--snapshot); when present, the text and the page show
  // it.
  std::optional<double> marketRoi;
};

// Holding the market over an interval's window, averaged over the symbols with rows that the
// snapshot has candles for: the ROI of each as SymbolCell::marketRoi, on one side.
struct MarketHold {
  std::int64_t symbols = 0;
  double meanRoi = 0;
  std::int64_t liquidated = 0;  // symbols whose position the market wiped out
};

struct SymbolLine {
  std::string symbol;
  std::array<SymbolCell, kIntervalCount> cells;
};

// One combination's strategy and threshold over every symbol and interval.
struct SymbolTable {
  ComboId combo;                  // its interval is the one the lines are ordered by
  bool named = false;             // chosen with --combo, not the best result
  std::vector<SymbolLine> lines;  // best first at the combination's interval; no row last
  // The best symbol's share of the combination's total, when the total is above 0.
  std::optional<double> topShare;
};

struct CurvePoint {
  std::int64_t timeMs = 0;  // exit time
  double roi = 0;           // the book's equity after the trades closed so far, percent
};

struct CumulativeCurve {
  ResultLine result;
  std::int64_t trades = 0;
  std::vector<CurvePoint>
      points;  // by exit time; evenly thinned to about kCurvePoints, the last kept
};

struct ReportModel {
  std::vector<FileStats> mainFiles;
  std::vector<FileStats> tradeFiles;
  bool hasTrades = false;  // trade files were given (even empty ones)
  double feePct = 0;       // per side, percent of the notional
  double feeRoi = 0;       // ROI points per round trip
  RankBy rank = RankBy::kGross;
  std::int64_t minTrades = kDefaultMinTrades;

  std::array<ComboFigures, kComboCount> combos;  // grid order; rows 0 where nothing was read
  std::array<ComboTradeFigures, kComboCount> comboTrades;
  std::vector<ResultLine> ranked;    // results with at least minTrades trades, best first
  std::vector<ResultLine> tooFew;    // results with 1 to minTrades - 1 trades, in rank order
  std::vector<ResultLine> noTrades;  // results with rows but no trade, in grid order
  std::array<std::optional<ResultLine>, kIntervalCount> bestPerInterval;  // of the ranked
  // With trade files, the test of each ranked result's net mean trade: how many were tested (all
  // ranked results), how many have an interval above 0, and how many survive the false
  // discovery control. If no result had an edge, about kChanceShare of the tested would still
  // have an interval above 0.
  std::int64_t testedResults = 0;
  std::int64_t clearingResults = 0;
  std::int64_t discoveries = 0;
  std::vector<FailureGroup> failures;  // by falling count
  std::vector<Summary> runs;           // in order of first appearance
  Summary overall;                     // the rows that count

  std::vector<std::string> symbolNames;  // every symbol with a row that counts, in byte order
  // Per symbol of symbolNames, the intervals it has such rows at: bit i for interval i.
  std::vector<std::uint8_t> symbolIntervals;
  std::array<IntervalWindow, kIntervalCount> windows;
  std::optional<SymbolTable> symbols;
  // The equity of the pooled book of the top ranked results, with trade files.
  std::vector<CumulativeCurve> curves;
  // With trade files, the pooled book of each ranked result and each result too few to rank (at
  // its first combination).
  std::array<std::optional<BookFigures>, kComboCount> books;
  std::optional<WalkForward> walk;  // with --split

  // Rows (and failed downloads) read again for the same run, symbol and combination (and how
  // many of those differ from the copy they repeat), and rows of an older source replaced by a
  // newer source's for the same symbol and combination; each counts once. The examples name the
  // first one ("BTC-USDT-SWAP 1m strategy1_baseline 0.05").
  std::int64_t repeatedRows = 0;
  std::int64_t differingRepeats = 0;
  std::string repeatExample;
  std::int64_t supersededRows = 0;
  std::string supersededExample;
  // Trade lines left out: held by a newer source, or a copy of the same source's that counts
  // instead, or of another run than the row that counts for their symbol and combination.
  std::int64_t replacedTrades = 0;
  std::int64_t otherRunTrades = 0;

  std::int64_t tradeLines = 0;  // the trades that count
  std::array<StrategyTradeFigures, kStrategyCount> strategies;
  // Combinations whose trade count in the trade files differs from the rows' "trades".
  std::int64_t tradeCountMismatches = 0;

  std::int64_t badLineCount = 0;
  std::vector<BadLine> badLines;  // the first few

  std::optional<SnapshotMismatch> snapshotMismatch;  // with --snapshot, when one is found
  // With --snapshot: holding the market per interval, long [0] and short [1].
  std::array<std::array<std::optional<MarketHold>, 2>, kIntervalCount> marketHold;
};

// `trades` is null when no trade file was given.
ReportModel buildModel(std::vector<FileStats> mainFiles, std::vector<FileStats> tradeFiles,
                       const RowAggregator& rows, const TradeAggregator* trades,
                       const BadLineLog& bad, const ModelSettings& settings);

// The text of a combination: "strategy1_baseline 1m 0.05".
std::string comboText(ComboId id);

}  // namespace fennick::report
