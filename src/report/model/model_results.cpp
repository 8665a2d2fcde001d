// The results of the report: combinations with identical rows at neighbouring thresholds become
// one result; results are ranked, split by their number of trades, and the best of each interval
// picked among those with enough trades. Also the per-symbol table of one combination.
#include <algorithm>

#include "report/model/model_parts.hpp"

namespace fennick::report {

namespace {

// Turns the per-combination figures into ordered result lists and a table by symbol and interval.
// rankResults reads m.combos, m.comboTrades, m.rank and m.minTrades, so these have to be set
// first. symbolTable falls back on the front of m.ranked and therefore runs after it. Both reach
// rows through byCombo, whose entries are indexes into rows.rows().
bool sameRow(const StoredRow& a, const StoredRow& b) {
  return a.trades == b.trades && a.wins == b.wins && a.losses == b.losses && a.roi == b.roi &&
         a.maxDrawdown == b.maxDrawdown;
}

// Whether two combinations have a row for the same symbols, with the same figures each.
bool identicalRows(const RowAggregator& rows, const KeptRows& kept, const RowsByCombo& byCombo,
                   int a, int b) {
  const auto& rowsA = byCombo[static_cast<std::size_t>(a)];
  // Two empty lists must not count as equal, which all_of over nothing would report. With equal
  // sizes, looking up a's rows in b is enough, given one kept row per symbol and combination.
  if (rowsA.empty() || rowsA.size() != byCombo[static_cast<std::size_t>(b)].size()) return false;
  return std::all_of(rowsA.begin(), rowsA.end(), [&](std::size_t i) {
    const StoredRow& row = rows.rows()[i];
    const auto other = kept.rowOf.find(symbolCombo(row.symbol, b));
    return other != kept.rowOf.end() && sameRow(row, rows.rows()[other->second]);
  });
}

}  // namespace

void rankResults(ReportModel& m, const RowAggregator& rows, const KeptRows& kept,
                 const RowsByCombo& byCombo) {
  std::vector<ResultLine> results;
  for (int c = 0; c < kComboCount; ++c) {
    if (m.combos[static_cast<std::size_t>(c)].rows == 0) continue;
    const ComboId id = comboAt(c);
    if (!results.empty()) {
      ResultLine& last = results.back();
      const ComboId lastId = comboAt(last.combo);
      if (lastId.strategy == id.strategy && lastId.interval == id.interval &&
          last.lastThreshold + 1 == id.threshold &&
          identicalRows(rows, kept, byCombo, last.combo, c)) {
        // The result's combo stays at the first threshold while its end moves: identical rows at
        // thresholds 2, 3 and 4 give one result from 2 to 4. If 3 has no rows, 4 fails the + 1
        // test and starts its own result.
        last.lastThreshold = id.threshold;
        continue;
      }
    }
    results.push_back(ResultLine{c, id.threshold});
  }
  orderResults(results, [&](int combo) {
    const auto at = static_cast<std::size_t>(combo);
    return rankValue(m.rank, m.combos[at], m.comboTrades[at]);
  });
  for (const ResultLine& r : results) {
    const std::int64_t trades = m.combos[static_cast<std::size_t>(r.combo)].trades;
    // Zero is tested first, so a result without trades lands here even when minTrades is 0. With
    // minTrades 20, 19 trades go to tooFew and 20 to ranked.
    if (trades == 0) {
      m.noTrades.push_back(r);
    } else if (trades < m.minTrades) {
      m.tooFew.push_back(r);
    } else {
      m.ranked.push_back(r);
    }
  }
  std::sort(m.noTrades.begin(), m.noTrades.end(),
            [](const ResultLine& a, const ResultLine& b) { return a.combo < b.combo; });
  for (const ResultLine& r : m.ranked) {
    auto& slot = m.bestPerInterval[static_cast<std::size_t>(comboAt(r.combo).interval)];
    // The ranked list is best first, so the first result seen for an interval must not be
    // replaced.
    if (!slot) slot = r;
  }
  if (!m.hasTrades) return;
  markDiscoveries(m.ranked, m.comboTrades);
  for (const ResultLine& r : m.ranked) {
    const ComboTradeFigures& t = m.comboTrades[static_cast<std::size_t>(r.combo)];
    ++m.testedResults;
    // A result without an interval counts as tested but not as clearing.
    if (t.netInterval && t.netInterval->low > 0) ++m.clearingResults;
    if (t.discovery) ++m.discoveries;
  }
}

std::optional<SymbolTable> symbolTable(const ReportModel& m, const RowAggregator& rows,
                                       const RowsByCombo& byCombo,
                                       const std::optional<ComboId>& combo) {
  SymbolTable table;
  if (combo) {
    table.combo = *combo;
    table.named = true;
  } else if (!m.ranked.empty()) {
    table.combo = comboAt(m.ranked.front().combo);
  } else {
    return std::nullopt;
  }
  const bool net = m.rank != RankBy::kGross;
  // The line of each symbol id, -1 until its first row, so rows from several intervals share one
  // line.
  std::vector<int> lineOf(rows.symbols().size(), -1);
  for (int i = 0; i < kIntervalCount; ++i) {
    const int c = comboIndex({table.combo.strategy, i, table.combo.threshold});
    for (std::size_t at : byCombo[static_cast<std::size_t>(c)]) {
      const StoredRow& r = rows.rows()[at];
      int& line = lineOf[r.symbol];
      if (line < 0) {
        line = static_cast<int>(table.lines.size());
        table.lines.push_back(SymbolLine{rows.symbols()[r.symbol], {}});
      }
      SymbolCell& cell =
          table.lines[static_cast<std::size_t>(line)].cells[static_cast<std::size_t>(i)];
      cell.hasRow = true;
      cell.trades = r.trades;
      cell.roi = r.roi;
      cell.netRoi = r.roi - static_cast<double>(r.trades) * m.feeRoi;
    }
  }
  const auto chosen = static_cast<std::size_t>(table.combo.interval);
  auto value = [&](const SymbolLine& l) {
    return net ? l.cells[chosen].netRoi : l.cells[chosen].roi;
  };
  // Cells without a row hold 0 and would sort above losing symbols, hence the hasRow test first.
  // The symbol name makes the order of ties fixed.
  std::sort(table.lines.begin(), table.lines.end(), [&](const SymbolLine& a, const SymbolLine& b) {
    if (a.cells[chosen].hasRow != b.cells[chosen].hasRow) return a.cells[chosen].hasRow;
    if (value(a) != value(b)) return value(a) > value(b);
    return a.symbol < b.symbol;
  });
  const ComboFigures& f = m.combos[static_cast<std::size_t>(comboIndex(table.combo))];
  const double total = net ? f.netRoi : f.totalRoi;
  // A best symbol at 30 of a total of 120 gives 0.25. The share can pass 1 when other symbols
  // lose: 30 of 20 gives 1.5.
  if (!table.lines.empty() && table.lines.front().cells[chosen].hasRow && total > 0)
    table.topShare = value(table.lines.front()) / total;
  return table;
}

}  // namespace fennick::report
