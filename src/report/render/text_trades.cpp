// Writing the trade sections of the terminal report: trade figures of the leaderboard rows,
// exit reasons, take-profit levels and holding times per strategy.
#include "report/render/text_trades.hpp"

#include <fmt/format.h>

#include "report/render/number_text.hpp"
#include "report/render/text_report.hpp"

namespace fennick::report {

namespace {

// A row of the tables by strategy: a label column and, per strategy, a count and a second figure.
constexpr auto kLabelCell = "  {:<16}";
constexpr auto kStrategyCells = " {:>8} {:>10}";

void appendStrategyHeader(std::string& out, std::string_view first, std::string_view second) {
  out += fmt::format(kLabelCell, "");
  for (const StrategyRow& s : kStrategies) out += fmt::format(" {:>19}", s.name);
  out += '\n';
  out += fmt::format(kLabelCell, "");
  for (std::size_t s = 0; s < kStrategies.size(); ++s) {
    out += fmt::format(kStrategyCells, first, second);
  }
  out += '\n';
}

std::string intervalText(const ComboTradeFigures& f) {
  if (!f.netInterval) return "-";
  return fmt::format("[{}, {}]", fixed(f.netInterval->low), fixed(f.netInterval->high));
}

void appendTradeFigureRows(std::string& out, const ReportModel& m,
                           const std::vector<ResultLine>& rows) {
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<9} {:>6} {:>7} {:>8} {:>9} {:>18} {:>5}{}\n";
  for (std::size_t rank = 0; rank < rows.size(); ++rank) {
    const ComboTradeFigures& f = m.comboTrades[static_cast<std::size_t>(rows[rank].combo)];
    const ComboId id = comboAt(rows[rank].combo);
    out += fmt::format(kRow, rank + 1, strategyName(id.strategy), intervalLabel(id.interval),
                       thresholdRangeText(rows[rank]), f.trades, fixed(f.profitFactor),
                       fixed(f.expectancy), fixed(f.netExpectancy), intervalText(f),
                       fixed(f.avgHoldBars, 1), f.mayBeLuck() ? " *" : "");
  }
}

void appendTradeFigures(std::string& out, const ReportModel& m,
                        const std::vector<ResultLine>& ranked,
                        const std::vector<ResultLine>& tooFew) {
  out += fmt::format(
      "\nTrade figures of the results above (fee {} % per side = {} ROI points per round "
      "trip)\n",
      fmt::format("{}", m.feePct), fixed(m.feeRoi));
  if (ranked.empty() && tooFew.empty()) {
    out += "  no results\n";
    return;
  }
  out += fmt::format("{:>3} {:<18} {:<3} {:<9} {:>6} {:>7} {:>8} {:>9} {:>18} {:>5}\n", "#",
                     "strategy", "int", "thr", "trades", "prof.f.", "expect.", "net/trade",
                     "95% CI net/trade", "bars");
  appendTradeFigureRows(out, m, ranked);
  if (!tooFew.empty()) {
    out += fmt::format("  too few trades to rank (1 to {}):\n", m.minTrades - 1);
    appendTradeFigureRows(out, m, tooFew);
  }
  out +=
      "  * the 95% interval of the mean trade net of fees (Student's t) includes 0, or there are\n"
      "    fewer than 2 trades: the result may be luck.\n";
  if (m.tradeCountMismatches > 0) {
    out += fmt::format(
        "  Note: for {} the trade files hold another number of trades than the rows count;\n"
        "  the trade files may come from another run.\n",
        m.tradeCountMismatches == 1 ? std::string("1 combination")
                                    : fmt::format("{} combinations", m.tradeCountMismatches));
  }
}

void appendExitReasons(std::string& out, const ReportModel& m) {
  out += "\nExit reasons by strategy: trades and mean realized ROI\n";
  appendStrategyHeader(out, "trades", "mean ROI");
  for (std::size_t r = 0; r < kExitReasons.size(); ++r) {
    std::string row = fmt::format(kLabelCell, kExitReasons[r]);
    for (const StrategyTradeFigures& s : m.strategies) {
      row += fmt::format(kStrategyCells, s.reasons[r].trades, fixed(s.reasons[r].meanRoi));
    }
    out += row + '\n';
  }
}

void appendTpLevels(std::string& out, const ReportModel& m) {
  out += "\nTake-profit levels reached by strategy: trades and share\n";
  appendStrategyHeader(out, "trades", "share");
  for (int h = 0; h < kTpLevelCount; ++h) {
    std::string row = fmt::format(kLabelCell, h == 1 ? "1 level" : fmt::format("{} levels", h));
    for (const StrategyTradeFigures& s : m.strategies) {
      const std::int64_t n = s.tpLevels[static_cast<std::size_t>(h)];
      row += fmt::format(kStrategyCells, n, share(n, s.trades));
    }
    out += row + '\n';
  }
}

void appendHoldTimes(std::string& out, const ReportModel& m) {
  out += "\nHolding time in bars by strategy: trades and share\n";
  appendStrategyHeader(out, "trades", "share");
  for (std::size_t b = 0; b < kHoldBuckets.size(); ++b) {
    std::string row = fmt::format(kLabelCell, kHoldBuckets[b].label);
    for (const StrategyTradeFigures& s : m.strategies) {
      row += fmt::format(kStrategyCells, s.holdBuckets[b], share(s.holdBuckets[b], s.trades));
    }
    out += row + '\n';
  }
  auto summaryRow = [&](std::string_view label, auto value) {
    std::string row = fmt::format(kLabelCell, label);
    for (const StrategyTradeFigures& s : m.strategies) {
      row += fmt::format(kStrategyCells, "", s.hold ? value(*s.hold) : std::string("-"));
    }
    out += row + '\n';
  };
  summaryRow("mean", [](const HoldSummary& h) { return fixed(h.mean, 1); });
  summaryRow("median", [](const HoldSummary& h) { return fmt::format("{}", h.median); });
  summaryRow("90th percentile", [](const HoldSummary& h) { return fmt::format("{}", h.p90); });
  summaryRow("longest", [](const HoldSummary& h) { return fmt::format("{}", h.max); });
}

}  // namespace

void appendTradeSections(std::string& out, const ReportModel& m,
                         const std::vector<ResultLine>& ranked,
                         const std::vector<ResultLine>& tooFew) {
  appendTradeFigures(out, m, ranked, tooFew);
  if (m.tradeLines == 0) {
    out += "\nExit reasons, take-profit levels, holding times: no trades\n";
    return;
  }
  appendExitReasons(out, m);
  appendTpLevels(out, m);
  appendHoldTimes(out, m);
}

}  // namespace fennick::report
