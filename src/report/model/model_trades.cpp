// Which trades count (those of the run whose row counts for their symbol and combination), and
// what the model shows of them: figures and the confidence interval per combination, the
// distributions per strategy, the window of each interval, and the cumulative ROI curves.
#include <algorithm>
#include <unordered_map>

#include "report/model/model_parts.hpp"
#include "report/read/name_index.hpp"

namespace fennick::report {

// Filters trades by run, folds the kept ones into figures, and later pools them into books and
// curves. addTrades returns one flag per entry of trades.keys(), and addBooks takes those flags by
// the same index, so both need the same aggregator. Between the two calls the results have to be
// ranked, because addBooks walks m.ranked and m.tooFew. The trade windows that addTrades widens in
// m.windows also serve addBooks as the period of a book.
std::vector<bool> addTrades(ReportModel& m, const TradeAggregator& trades,
                            const RowAggregator& rows, const RunGroups& groups,
                            const KeptRows& kept,
                            const std::array<std::int64_t, kComboCount>& rowTrades) {
  // The run of each trade source, through the row source of the same run_at and host.
  std::unordered_map<std::string, int> runOfRowSource;
  for (std::size_t s = 0; s < rows.sources().size(); ++s) {
    runOfRowSource.emplace(runKey(rows.sources()[s].runAt, rows.sources()[s].host),
                           groups.runOfSource[s]);
  }
  std::vector<int> runOfTradeSource;
  for (const RunSource& s : trades.sources()) {
    const auto found = runOfRowSource.find(runKey(s.runAt, s.host));
    // -1 marks a trade source whose run has no row source; it stands for no run, so its trades
    // drop out wherever a row counts.
    runOfTradeSource.push_back(found == runOfRowSource.end() ? -1 : found->second);
  }

  const auto& keys = trades.keys();
  std::vector<bool> keep(keys.size(), false);
  std::array<std::vector<std::size_t>, kComboCount> keysOf;
  m.replacedTrades = trades.replaced();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const KeyTrades& key = keys[k];
    if (key.points.empty()) continue;
    // Rows and trades number their symbols separately, so the id is translated through the name.
    const auto symbol = rows.symbolId(trades.symbols()[key.symbol]);
    const auto row = symbol ? kept.rowOf.find(symbolCombo(*symbol, key.combo)) : kept.rowOf.end();
    // Trades without a counting row have no run to be checked against and are kept.
    if (row != kept.rowOf.end()) {
      const int rowRun = groups.runOfSource[rows.rows()[row->second].source];
      if (runOfTradeSource[key.source] != rowRun) {
        m.otherRunTrades += static_cast<std::int64_t>(key.points.size());
        continue;
      }
    }
    keep[k] = true;
    keysOf[static_cast<std::size_t>(key.combo)].push_back(k);
  }

  std::array<StrategyTally, kStrategyCount> tallies{};
  // Both lists are filled in step: rois[i] and days[i] belong to the same trade. They are cleared,
  // not rebuilt, for each combination.
  std::vector<double> rois;
  std::vector<std::int64_t> days;
  constexpr auto kEndOfData = static_cast<std::uint8_t>(Exit::EndOfWindow);
  for (int c = 0; c < kComboCount; ++c) {
    const ComboId id = comboAt(c);
    ComboTrades sums;
    rois.clear();
    days.clear();
    IntervalWindow& window = m.windows[static_cast<std::size_t>(id.interval)];
    for (std::size_t k : keysOf[static_cast<std::size_t>(c)]) {
      const KeyTrades& key = keys[k];
      for (const TradePoint& t : key.points) {
        sums.add(t.roi, t.holdBars, t.exitReason == kEndOfData);
        rois.push_back(t.roi);
        days.push_back(utcDay(t.exitTime));
        tallies[static_cast<std::size_t>(id.strategy)].add(t);
      }
      // The window is shared by all combinations of the interval. The first key seeds it; starting
      // from TimeSpan's zeros, the minimum would stay at 0.
      if (!window.trades) window.trades = TimeSpan{key.firstEntry, key.lastExit};
      window.trades->firstMs = std::min(window.trades->firstMs, key.firstEntry);
      window.trades->lastMs = std::max(window.trades->lastMs, key.lastExit);
    }
    const auto at = static_cast<std::size_t>(c);
    m.comboTrades[at] = comboTradeFigures(sums, m.feeRoi, rois, days);
    m.tradeLines += sums.trades;
    // Compares totals per combination; one without rows or trades is 0 on both sides and does not
    // count.
    if (sums.trades != rowTrades[at]) ++m.tradeCountMismatches;
  }

  for (int s = 0; s < kStrategyCount; ++s) {
    const StrategyTally& tally = tallies[static_cast<std::size_t>(s)];
    StrategyTradeFigures& f = m.strategies[static_cast<std::size_t>(s)];
    for (int r = 0; r < kExitReasonCount; ++r) {
      const ReasonStats& stats = tally.reasons[static_cast<std::size_t>(r)];
      ReasonFigures& out = f.reasons[static_cast<std::size_t>(r)];
      out.trades = stats.trades;
      // A reason without trades keeps an empty mean, which also avoids dividing by zero.
      if (stats.trades > 0) out.meanRoi = stats.roiSum / static_cast<double>(stats.trades);
    }
    f.tpLevels = tally.tpLevels;
    f.trades = tally.hold.trades;
    f.holdBuckets = holdBucketCounts(tally.hold);
    f.hold = holdSummary(tally.hold);
  }
  return keep;
}

void addBooks(ReportModel& m, const TradeAggregator& trades, const std::vector<bool>& keptKeys) {
  // Fees follow the ranking's unit, so a gross ranking gets gross books and curves.
  const double fee = m.rank == RankBy::kGross ? 0 : m.feeRoi;
  std::array<std::vector<std::size_t>, kComboCount> keysOf;
  for (std::size_t k = 0; k < trades.keys().size(); ++k) {
    if (keptKeys[k]) keysOf[static_cast<std::size_t>(trades.keys()[k].combo)].push_back(k);
  }
  std::vector<BookTrade> book;
  // The ranked results first: the curves are theirs. The results too few to rank get their
  // book's figures for the leaderboard's drawdown column.
  const std::size_t ranked = m.ranked.size();
  // One index runs over both lists: with 3 ranked results, r = 3 is tooFew[0].
  for (std::size_t r = 0; r < ranked + m.tooFew.size(); ++r) {
    const ResultLine& result = r < ranked ? m.ranked[r] : m.tooFew[r - ranked];
    const auto at = static_cast<std::size_t>(result.combo);
    const ComboId id = comboAt(result.combo);
    const std::int64_t bar = kIntervals[static_cast<std::size_t>(id.interval)].ms;
    book.clear();
    for (std::size_t k : keysOf[at]) {
      // The entry time is derived from the exit: an exit at 600000 ms after 3 bars of 60000 ms
      // gives an entry at 420000 ms.
      for (const TradePoint& t : trades.keys()[k].points)
        book.push_back(BookTrade{t.exitTime - t.holdBars * bar, t.exitTime, t.roi - fee});
    }
    if (book.empty()) continue;
    const IntervalWindow& w = m.windows[static_cast<std::size_t>(id.interval)];
    const auto& span = w.candles ? w.candles : w.trades;
    const std::int64_t from = span ? span->firstMs : book.front().entryMs;
    const std::int64_t to = span ? span->lastMs : book.front().exitMs;
    const double slices = static_cast<double>(m.combos[at].rows);
    m.books[at] = pooledBook(book, m.combos[at].rows, from, to);
    // The limit counts curves made, not results seen, so a result skipped for an empty book uses
    // up no place.
    if (r >= ranked || m.curves.size() >= kCurveCount) continue;

    // The book's equity by exit time (pooledBook left the trades in exit order).
    CumulativeCurve curve{result, static_cast<std::int64_t>(book.size()), {}};
    const std::size_t n = book.size();
    // Evenly spaced points when there are too many, always with the last.
    const std::size_t step = (n + kCurvePoints - 1) / kCurvePoints;
    double equity = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Each row that counts has an equal slice of the capital: with 4 rows, a trade of +8 lifts
      // the equity by 2. Results come only from combinations with rows, so slices is above 0.
      equity += book[i].roi / slices;
      // Equity sums every trade; only the points are thinned. With 1001 trades the step is 3:
      // indexes 0 to 999 give 334 points and the last trade adds one. With 800 the step is 2 and
      // the curve has 401 points.
      if (i % step == 0 || i + 1 == n) curve.points.push_back(CurvePoint{book[i].exitMs, equity});
    }
    m.curves.push_back(std::move(curve));
  }
}

}  // namespace fennick::report
