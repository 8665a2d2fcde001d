// Keeping each trade under its symbol and combination, replacing what an older run held for
// them and keeping one of two copies of the same run's, and tallying the per-strategy
// distributions. Consecutive trades of one symbol and combination, as fennick writes them, cost no
// lookup.
#include "report/read/trade_aggregator.hpp"

#include <algorithm>
#include <compare>
#include <limits>
#include <utility>

#include "report/read/run_groups.hpp"

namespace fennick::report {

namespace {

// Of two copies of one source's trades for a symbol and combination, the one that counts: the
// lesser summed ROI (each copy summed in its own order), then fewer trades, then the trades
// compared one by one. It never depends on which copy was read first.
bool countsBefore(const std::vector<TradePoint>& a, const std::vector<TradePoint>& b) {
  double sumA = 0;
  double sumB = 0;
  for (const TradePoint& t : a) sumA += t.roi;
  for (const TradePoint& t : b) sumB += t.roi;
  if (auto c = std::strong_order(sumA, sumB); c != 0) return c < 0;
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TradePoint& x = a[i];
    const TradePoint& y = b[i];
    if (x.exitTime != y.exitTime) return x.exitTime < y.exitTime;
    if (auto c = std::strong_order(x.roi, y.roi); c != 0) return c < 0;
    if (x.holdBars != y.holdBars) return x.holdBars < y.holdBars;
    if (x.exitReason != y.exitReason) return x.exitReason < y.exitReason;
    if (x.tpHits != y.tpHits) return x.tpHits < y.tpHits;
  }
  return false;
}

TradePoint pointOf(const TradeLine& t) {
  return TradePoint{t.exitTime, t.realizedRoi, static_cast<std::int32_t>(t.holdBars),
                    static_cast<std::uint8_t>(t.exitReason), static_cast<std::uint8_t>(t.tpHits)};
}

bool samePoint(const TradePoint& a, const TradePoint& b) {
  return a.exitTime == b.exitTime && std::strong_order(a.roi, b.roi) == 0 &&
         a.holdBars == b.holdBars && a.exitReason == b.exitReason && a.tpHits == b.tpHits;
}

void addPoint(KeyTrades& key, const TradeLine& t) {
  key.firstEntry = std::min(key.firstEntry, t.entryTime);
  key.lastExit = std::max(key.lastExit, t.exitTime);
  key.points.push_back(pointOf(t));
}

}  // namespace

void TradeAggregator::finishFile() {
  for (auto& [k, rival] : rivals_) {
    KeyTrades& held = keys_[k];
    if (!rival.diverged && rival.matched == held.points.size()) {
      replaced_ += static_cast<std::int64_t>(rival.matched);  // the same trades again
      continue;
    }
    if (!rival.diverged)
      rival.copy.points.assign(held.points.begin(), held.points.begin() + rival.matched);
    if (countsBefore(rival.copy.points, held.points)) std::swap(held, rival.copy);
    replaced_ += static_cast<std::int64_t>(rival.copy.points.size());
  }
  rivals_.clear();
}

namespace {

// The trades of one symbol and combination from one source and file, starting with `t`'s times.
KeyTrades keyOf(std::uint32_t symbol, int combo, std::uint32_t source, std::uint32_t file,
                const TradeLine& t) {
  KeyTrades k;
  k.symbol = symbol;
  k.combo = combo;
  k.source = source;
  k.file = file;
  k.firstEntry = t.entryTime;
  k.lastExit = t.exitTime;
  return k;
}

}  // namespace

void TradeAggregator::add(const TradeLine& t) {
  ++lines_;
  const std::uint32_t source = sources_.indexOf(t.runAt, t.host, {});
  const std::uint32_t symbol = symbols_.intern(t.instId);
  const int combo = comboIndex({t.strategy, t.interval, t.threshold});
  if (lastKey_ >= keys_.size() || keys_[lastKey_].symbol != symbol ||
      keys_[lastKey_].combo != combo) {
    const auto [at, added] = keyIndex_.try_emplace(symbolCombo(symbol, combo), keys_.size());
    if (added) keys_.push_back(keyOf(symbol, combo, source, file_, t));
    lastKey_ = at->second;
  }
  KeyTrades* key = &keys_[lastKey_];
  if (key->source != source) {
    // Another source holds this symbol and combination: the newer source wins, as it does for
    // rows, whichever is read first.
    const auto& all = sources_.sources();
    if (newerSource(all[key->source], all[source])) {
      ++replaced_;
      return;
    }
    replaced_ += static_cast<std::int64_t>(key->points.size());
    if (const auto rival = rivals_.find(lastKey_); rival != rivals_.end()) {
      replaced_ += static_cast<std::int64_t>(
          rival->second.diverged ? rival->second.copy.points.size() : rival->second.matched);
      rivals_.erase(rival);
    }
    key->points.clear();
    key->source = source;
    key->file = file_;
    key->firstEntry = t.entryTime;
    key->lastExit = t.exitTime;
  } else if (key->file != file_) {
    // Another file of the same source holds it too: a copy, weighed against the one held when
    // this file ends (finishFile).
    const auto [at, added] = rivals_.try_emplace(lastKey_);
    Rival& rival = at->second;
    KeyTrades& copy = rival.copy;
    if (added) copy = keyOf(symbol, combo, source, file_, t);
    // While the copy repeats the trades held one for one, it is only counted, so a file read
    // twice costs no memory.
    const TradePoint point = pointOf(t);
    if (!rival.diverged && rival.matched < key->points.size() &&
        samePoint(key->points[rival.matched], point)) {
      ++rival.matched;
      copy.firstEntry = std::min(copy.firstEntry, t.entryTime);
      copy.lastExit = std::max(copy.lastExit, t.exitTime);
      return;
    }
    if (!rival.diverged) {
      copy.points.assign(key->points.begin(), key->points.begin() + rival.matched);
      rival.diverged = true;
    }
    key = &copy;
  }
  addPoint(*key, t);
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
