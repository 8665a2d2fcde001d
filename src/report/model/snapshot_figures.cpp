// The candles of a snapshot in a report: each download's good answer decoded as the sweep
// decodes it, its first and last candle read for the window and the market's move.
#include "report/model/snapshot_figures.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/grid.hpp"
#include "format/run_at.hpp"
#include "format/strategies.hpp"
#include "format/vocabulary.hpp"
#include "market/candle_answer.hpp"
#include "report/read/run_groups.hpp"
#include "snapshot/snapshot.hpp"

namespace fennick::report {

namespace {

// The series a sweep made of a good answer, or nullopt when the answer alone does not give one
// (for example a good code whose rows an earlier attempt supplied).
std::optional<std::vector<Candle>> seriesOf(std::string_view body, market::CandleResp& scratch) {
  auto series = market::candlesOfBody(body, scratch);
  if (!series || series->error) return std::nullopt;
  return std::move(series->candles);
}

void widen(std::optional<TimeSpan>& span, std::int64_t first, std::int64_t last) {
  if (!span) {
    span = TimeSpan{first, last};
    return;
  }
  span->firstMs = std::min(span->firstMs, first);
  span->lastMs = std::max(span->lastMs, last);
}

// What sets the snapshot apart from the rows (but the bar sizes it lacks of symbols it has, which
// addSnapshotFigures adds): symbols it has no candles for, candles that
// open long after every run of the rows started, trades outside its candles, no row of the
// recording run.
std::optional<SnapshotMismatch> mismatchOf(const ReportModel& model, const snapshot::Snapshot& snap,
                                           const std::vector<std::string>& missing,
                                           const std::optional<std::int64_t>& lastOpen) {
  SnapshotMismatch m;
  m.missingSymbols = missing.size();
  if (!missing.empty()) m.firstMissing = missing.front();
  std::optional<std::int64_t> latestStart;
  for (const Summary& run : model.runs) {
    const auto start = runAtSeconds(run.RunAt);
    if (start && (!latestStart || *start > *latestStart)) latestStart = start;
  }
  if (lastOpen && latestStart && *lastOpen > *latestStart * 1000 + kSnapshotSlackMs)
    m.candlesPastStart = TimeSpan{*latestStart * 1000, *lastOpen};
  for (int i = 0; i < kIntervalCount; ++i) {
    const IntervalWindow& w = model.windows[static_cast<std::size_t>(i)];
    if (w.trades && w.candles &&
        (w.trades->firstMs < w.candles->firstMs || w.trades->lastMs > w.candles->lastMs)) {
      m.tradesOutside.push_back(i);
    }
  }
  if (!model.runs.empty() &&
      std::none_of(model.runs.begin(), model.runs.end(),
                   [&](const Summary& r) { return r.RunAt == snap.manifest().runAt; })) {
    m.recordedRunAt = snap.manifest().runAt;
  }
  if (!m.any()) return std::nullopt;
  return m;
}

}  // namespace

std::optional<double> holdRoi(std::span<const Candle> candles, bool isShort) {
  if (candles.empty()) return std::nullopt;
  const double entry = candles.front().Open;
  auto roiAt = [&](double price) {
    return (isShort ? entry / price - 1 : price / entry - 1) * kLeverage * 100;
  };
  // The price whose ROI is -100: a fall (long) or rise (short) that eats the whole margin.
  const double wipeFactor = 1 - 1.0 / kLeverage;
  const double wipeLong = entry * wipeFactor;
  const double wipeShort = entry / wipeFactor;
  for (const Candle& c : candles) {
    if (isShort ? c.High >= wipeShort : c.Low <= wipeLong) return -100.0;
  }
  return std::max(-100.0, roiAt(candles.back().Close));
}

Result<void> addSnapshotFigures(ReportModel& model, const std::string& dir) {
  auto snap = snapshot::Snapshot::open(dir);
  if (!snap) return std::unexpected(snap.error());
  const bool tableShort =
      model.symbols &&
      kStrategies[static_cast<std::size_t>(model.symbols->combo.strategy)].side == Side::Short;
  std::vector<std::string> missing;
  std::size_t missingSeries = 0;
  std::string firstMissingSeries;
  std::optional<std::int64_t> lastOpen;
  // Each symbol's line found by a hashed look-up: a walk per symbol would make the whole
  // quadratic in the symbols.
  std::unordered_map<std::string_view, SymbolLine*> lines;
  if (model.symbols) {
    for (SymbolLine& l : model.symbols->lines) lines.insert_or_assign(l.symbol, &l);
  }
  market::CandleResp scratch;
  for (std::size_t s = 0; s < model.symbolNames.size(); ++s) {
    const std::string& symbol = model.symbolNames[s];
    bool found = false;
    unsigned lacking = 0;  // intervals with rows the snapshot has no answer for
    const auto lineAt = lines.find(symbol);
    SymbolLine* line = lineAt == lines.end() ? nullptr : lineAt->second;
    for (int i = 0; i < kIntervalCount; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const snapshot::Entry* answer = snap->finalCandles(symbol, kIntervals[at].bar);
      if (answer == nullptr) {
        if (s < model.symbolIntervals.size() && (model.symbolIntervals[s] >> i & 1u) != 0)
          lacking |= 1u << i;
        continue;
      }
      found = true;
      auto body = snap->readBody(*answer);
      if (!body) return std::unexpected(body.error());
      const auto candles = seriesOf(*body, scratch);
      if (!candles || candles->empty()) continue;
      const Candle& first = candles->front();
      const Candle& last = candles->back();
      // The window ends when the last candle closes, one bar after it opens.
      widen(model.windows[at].candles, first.OpenTime, last.OpenTime + kIntervals[at].ms);
      if (!lastOpen || last.OpenTime > *lastOpen) lastOpen = last.OpenTime;
      const auto longRoi = holdRoi(*candles, false);
      const auto shortRoi = holdRoi(*candles, true);
      for (int side = 0; side < 2; ++side) {
        const double roi = side == 0 ? *longRoi : *shortRoi;
        auto& hold = model.marketHold[at][static_cast<std::size_t>(side)];
        if (!hold) hold = MarketHold{};
        ++hold->symbols;
        hold->meanRoi += roi;  // the sum until every symbol is read
        if (roi <= -100) ++hold->liquidated;
      }
      if (line) line->cells[at].marketRoi = tableShort ? *shortRoi : *longRoi;
    }
    if (!found) {
      missing.push_back(symbol);
      continue;
    }
    for (int i = 0; i < kIntervalCount; ++i) {
      if ((lacking >> i & 1u) == 0) continue;
      if (missingSeries++ == 0) firstMissingSeries = symbol + " " + std::string(intervalLabel(i));
    }
  }
  for (auto& sides : model.marketHold) {
    for (auto& hold : sides) {
      if (hold) hold->meanRoi /= static_cast<double>(hold->symbols);
    }
  }
  model.snapshotMismatch = mismatchOf(model, *snap, missing, lastOpen);
  if (missingSeries > 0) {
    if (!model.snapshotMismatch) model.snapshotMismatch = SnapshotMismatch{};
    model.snapshotMismatch->missingSeries = missingSeries;
    model.snapshotMismatch->firstMissingSeries = std::move(firstMissingSeries);
  }
  return {};
}

}  // namespace fennick::report
