// The trade files' lines as read, kept per symbol and combination: the few figures of each trade
// the report uses (24 bytes a trade) and the span of entry and exit times. When a newer run holds
// the same symbol and combination, its trades replace the ones kept; when another file of the
// same run holds them (a file read twice, or a copy), one copy counts, chosen by its trades and
// not by which file came first: the lesser summed ROI, then fewer trades, then trade by trade. The
// per-strategy distributions are tallied from what is kept.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "report/read/name_index.hpp"
#include "report/read/record_lines.hpp"

namespace fennick::report {

inline constexpr int kExitReasonCount = static_cast<int>(kExitReasons.size());
// Slots for the take-profit levels a trade reaches: 0 to 3.
inline constexpr int kTpLevelCount = kTakeProfitLevels + 1;

// What the report keeps of one trade.
struct TradePoint {
  std::int64_t exitTime = 0;  // epoch milliseconds
  double roi = 0;             // realized ROI
  std::int32_t holdBars = 0;
  std::uint8_t exitReason = 0;  // position in kExitReasons
  std::uint8_t tpHits = 0;
};
static_assert(sizeof(TradePoint) == 24);

// The trades of one symbol and combination, from one source and file.
struct KeyTrades {
  std::uint32_t symbol = 0;  // index into symbols()
  int combo = 0;
  std::uint32_t source = 0;  // index into sources()
  std::uint32_t file = 0;    // position of the file among the trade files read
  std::int64_t firstEntry = 0;
  std::int64_t lastExit = 0;
  std::vector<TradePoint> points;  // in reading order
};

class TradeAggregator {
 public:
  // Starts the next trade file; add() files its trades under it, and finishFile() settles which
  // copy counts where it repeats trades another file of the same source holds.
  void startFile() { file_ = files_++; }
  void add(const TradeLine& trade);
  void finishFile();

  std::int64_t trades() const { return lines_; }  // trade lines added
  // Trades dropped because a newer run, or a copy of the same run's that counts instead, held the
  // same symbol and combination.
  std::int64_t replaced() const { return replaced_; }
  const std::vector<std::string>& symbols() const { return symbols_.names(); }
  const std::vector<RunSource>& sources() const { return sources_.sources(); }
  // In order of each symbol and combination's first trade.
  const std::vector<KeyTrades>& keys() const { return keys_; }

 private:
  std::uint32_t files_ = 0;
  std::uint32_t file_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t replaced_ = 0;
  NameIndex symbols_;
  SourceIndex sources_;
  std::vector<KeyTrades> keys_;
  std::unordered_map<std::uint64_t, std::size_t> keyIndex_;  // symbol x kComboCount + combo
  // Per position in keys_, the current file's copy of trades the same source held from another
  // file; empty but for files that repeat another's. A copy that so far repeats the held trades
  // one for one keeps only their count.
  struct Rival {
    KeyTrades copy;
    std::size_t matched = 0;  // leading trades equal to the held ones, not stored
    bool diverged = false;    // copy.points holds them all
  };
  std::unordered_map<std::size_t, Rival> rivals_;
  std::size_t lastKey_ = SIZE_MAX;
};

// Per-strategy distributions of trades: exit reasons, take-profit levels and holding times.
struct ReasonStats {
  std::int64_t trades = 0;
  double roiSum = 0;
};

// Holding times are counted bar by bar up to this many bars; longer ones share one slot.
inline constexpr int kHoldSlots = 1024;

struct HoldCounts {
  std::array<std::int64_t, kHoldSlots + 1> byBars{};  // the last slot: kHoldSlots bars or more
  std::int64_t trades = 0;
  std::int64_t barsSum = 0;
  std::int64_t maxBars = 0;

  void add(std::int64_t bars);
};

struct StrategyTally {
  std::array<ReasonStats, kExitReasonCount> reasons{};
  std::array<std::int64_t, kTpLevelCount> tpLevels{};
  HoldCounts hold;

  void add(const TradePoint& t);
};

}  // namespace fennick::report
