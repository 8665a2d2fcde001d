// Keeping each trade under its symbol and combination, replacing what an earlier file or an
// older run held for them, and tallying the per-strategy distributions. Consecutive trades of
// one symbol and combination, as fennick writes them, cost no lookup.
#include "report/trade_aggregator.hpp"

#include <algorithm>
#include <limits>

#include "report/run_groups.hpp"

namespace fennick::report {

std::uint32_t TradeAggregator::sourceFor(const TradeLine& t) {
  if (lastSource_ < sources_.size()) {
    const TradeSource& last = sources_[lastSource_];
    if (last.runAt == t.runAt && last.host == t.host) return lastSource_;
  }
  lastSource_ = sourceKeys_.intern(runKey(t.runAt, t.host));
  if (lastSource_ == sources_.size()) {
    sources_.push_back(TradeSource{std::string(t.runAt), std::string(t.host)});
  }
  return lastSource_;
}

void TradeAggregator::add(const TradeLine& t) {
  ++lines_;
  const std::uint32_t source = sourceFor(t);
  const std::uint32_t symbol = symbols_.intern(t.instId);
  const int combo = comboIndex({t.strategy, t.interval, t.threshold});
  KeyTrades* key = nullptr;
  if (lastKey_ < keys_.size() && keys_[lastKey_].symbol == symbol && keys_[lastKey_].combo == combo)
    key = &keys_[lastKey_];
  if (!key) {
    const std::uint64_t id =
        std::uint64_t{symbol} * kComboCount + static_cast<std::uint64_t>(combo);
    const auto [at, added] = keyIndex_.try_emplace(id, keys_.size());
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
    // Another file or run holds this symbol and combination: the newer run wins, and of one run
    // (or runs of unknown or equal age) the later file.
    const TradeSource& held = sources_[key->source];
    const auto heldAt = runAtSeconds(held.runAt);
    const auto nowAt = runAtSeconds(t.runAt);
    if (heldAt && nowAt && *nowAt < *heldAt) {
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
