// The candles of a snapshot in a report: each download's good answer decoded as the sweep
// decodes it, its first and last candle read for the window and the market's move.
#include "report/model/snapshot_figures.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "market/candle_series.hpp"
#include "market/envelope_decode.hpp"
#include "market/quick_series.hpp"
#include "snapshot/snapshot.hpp"

namespace fennick::report {

namespace {

// The series a sweep made of a good answer, or nullopt when the answer alone does not give one
// (for example a good code whose rows an earlier attempt supplied).
std::optional<std::vector<Candle>> seriesOf(std::string_view body) {
  market::CandleResult series;
  if (auto quick = market::quickCandleSeries(body)) {
    series = std::move(*quick);
  } else {
    market::CandleResp resp;
    if (!market::decodeCandleResp(body, resp) || resp.Code != "0") return std::nullopt;
    series = market::seriesFromRows(resp.Data);
  }
  if (series.error) return std::nullopt;
  return std::move(series.candles);
}

void widen(std::optional<TimeSpan>& span, std::int64_t first, std::int64_t last) {
  if (!span) {
    span = TimeSpan{first, last};
    return;
  }
  span->firstMs = std::min(span->firstMs, first);
  span->lastMs = std::max(span->lastMs, last);
}

}  // namespace

Result<void> addSnapshotFigures(ReportModel& model, const std::string& dir) {
  auto snap = snapshot::Snapshot::open(dir);
  if (!snap) return std::unexpected(snap.error());
  for (const std::string& symbol : model.symbolNames) {
    SymbolLine* line = nullptr;
    if (model.symbols) {
      for (SymbolLine& l : model.symbols->lines) {
        if (l.symbol == symbol) line = &l;
      }
    }
    for (int i = 0; i < kIntervalCount; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const snapshot::Entry* answer = snap->finalCandles(symbol, kIntervals[at].bar);
      if (answer == nullptr) continue;
      auto body = snap->readBody(*answer);
      if (!body) return std::unexpected(body.error());
      const auto candles = seriesOf(*body);
      if (!candles || candles->empty()) continue;
      const Candle& first = candles->front();
      const Candle& last = candles->back();
      widen(model.windows[at].candles, first.OpenTime, last.OpenTime);
      if (line) line->cells[at].marketRoi = (last.Close / first.Open - 1) * kLeverage * 100;
    }
  }
  return {};
}

}  // namespace fennick::report
