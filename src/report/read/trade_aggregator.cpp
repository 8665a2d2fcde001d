// Keeping each trade under its symbol and combination, replacing what an earlier file or an
// older run held for them, and tallying the per-strategy distributions. Consecutive trades of
// one symbol and combination, as fennick writes them, cost no lookup.
#include "report/read/trade_aggregator.hpp"

#include <algorithm>
#include <limits>

#include "report/read/run_groups.hpp"

namespace fennick::report {

void TradeAggregator::add(const TradeLine& t) {
  ++lines_;
  const std::uint32_t source = sources_.indexOf(t.runAt, t.host, {});
  const std::uint32_t symbol = symbols_.intern(t.instId);
  const int combo = comboIndex({t.strategy, t.interval, t.threshold});
  KeyTrades* key = nullptr;
  if (lastKey_ < keys_.size() && keys_[lastKey_].symbol == symbol && keys_[lastKey_].combo == combo)
    key = &keys_[lastKey_];
  if (!key) {
    const auto [at, added] = keyIndex_.try_emplace(symbolCombo(symbol, combo), keys_.size());
    if (added) {
      KeyTrades& fresh = keys_.emplace_back();
      fresh.symbol = symbol;
      fresh.combo = combo;
      fresh.source = source;
      fresh.file = file_;
      fresh.firstEntry = t.entryTime;
      fresh.lastExit = t.exitTime;
    }
    lastKey_ = at->second;
    key = &keys_[lastKey_];
  }
  if (key->source != source || key->file != file_) {
    // Another file or source holds this symbol and combination: the newer source wins, as it
    // does for rows, whichever is read first; of one source, the later file.
    const auto& all = sources_.sources();
    if (newerSource(all[key->source], all[source])) {
      ++replaced_;
      return;
    }
    replaced_ += static_cast<std::int64_t>(key->points.size());
    key->points.clear();
    key->source = source;
    key->file = file_;
    key->firstEntry = t.entryTime;
    key->lastExit = t.exitTime;
  }
  key->firstEntry = std::min(key->firstEntry, t.entryTime);
  key->lastExit = std::max(key->lastExit, t.exitTime);
  key->points.push_back(TradePoint{t.exitTime, t.realizedRoi, static_cast<std::int32_t>(t.holdBars),
                                   static_cast<std::uint8_t>(t.exitReason),
                                   static_cast<std::uint8_t>(t.tpHits)});
}

void HoldCounts::add(std::int64_t bars) {
  ++byBars[static_cast<std::size_t>(std::min<std::int64_t>(bars, kHoldSlots))];
  ++trades;
  barsSum += bars;
  maxBars = std::max(maxBars, bars);
}

void StrategyTally::add(const TradePoint& t) {
  ReasonStats& r = reasons[t.exitReason];
  ++r.trades;
  r.roiSum += t.roi;
  ++tpLevels[t.tpHits];
  hold.add(t.holdBars);
}

}  // namespace fennick::report
