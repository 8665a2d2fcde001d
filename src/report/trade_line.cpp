// Reading one line of a trade file into a TradeLine, with the checks that make it a trade.
// Members the report does not aggregate are still checked for their type.
#include "trade_line.hpp"

#include <fmt/format.h>

#include "exit_reasons.hpp"
#include "grid_index.hpp"

namespace fennick::report {

namespace {

// Reads a line in two stages: a callback reads each value as the object is walked, then the checks
// after it decide whether the values make a trade. A key's position in this table picks its entry
// in kTradeKinds, its Kept case and its bit in the seen mask, so these must change together. Kept
// texts sit in the parser's fields only until parse has turned them into grid positions, so the
// returned TradeLine holds no view of the line. The first check that fails ends parse with its
// reason.
constexpr std::string_view kTradeKeys[] = {"run_at",           "host",        "provider",
                                           "inst_id",          "interval",    "strategy",
                                           "threshold",        "side",        "entry_time",
                                           "exit_time",        "entry_index", "exit_index",
                                           "hold_bars",        "entry_price", "exit_price",
                                           "entry_rsi",        "entry_hist",  "entry_hist_slope",
                                           "confidence",       "mfe_roi_pct", "mae_roi_pct",
                                           "realized_roi_pct", "tp_hits",     "exit_reason"};
constexpr std::size_t kTradeKeyCount = std::size(kTradeKeys);
static_assert(kTradeKeyCount == 24);

enum class Kind { Text, Int, Float };

// The kind of each member, in the order of kTradeKeys.
constexpr Kind kTradeKinds[] = {Kind::Text,  Kind::Text,  Kind::Text,  Kind::Text,  Kind::Text,
                                Kind::Text,  Kind::Float, Kind::Text,  Kind::Int,   Kind::Int,
                                Kind::Int,   Kind::Int,   Kind::Int,   Kind::Float, Kind::Float,
                                Kind::Float, Kind::Float, Kind::Float, Kind::Float, Kind::Float,
                                Kind::Float, Kind::Float, Kind::Int,   Kind::Text};
// This catches a missing or extra entry, but not two entries in the wrong order, which would
// demand the wrong type for a key.
static_assert(std::size(kTradeKinds) == kTradeKeyCount);

// Members whose values the report keeps.
enum Kept : int {
  // Positions in kTradeKeys counted from 0: "interval" is the fifth key, hence 4. A key inserted
  // ahead of any of these means renumbering them.
  kInterval = 4,
  kStrategy = 5,
  kThreshold = 6,
  kSide = 7,
  kHoldBars = 12,
  kRealized = 21,
  kTpHits = 22,
  kExitReason = 23,
};

// Compares whole keys, exactly and case-sensitively. A result of -1 marks a key outside the table,
// whose value parse skips and which sets no bit in the seen mask.
int memberIndex(std::string_view key) {
  for (std::size_t i = 0; i < kTradeKeyCount; ++i) {
    if (kTradeKeys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::expected<TradeLine, std::string> TradeLineParser::parse(std::string_view line) {
  JsonCursor cursor(line);
  TradeLine t;
  std::uint32_t seen = 0;
  double threshold = 0;
  std::int64_t tpHits = 0;

  auto member = [&](std::string_view key) {
    const int index = memberIndex(key);
    if (index < 0) return cursor.skipValue();
    seen |= 1u << index;
    switch (index) {
      case kInterval:
        return readText(cursor, key, interval_);
      case kStrategy:
        return readText(cursor, key, strategy_);
      case kThreshold:
        return cursor.readDouble(key, threshold);
      case kSide:
        return readText(cursor, key, side_);
      case kHoldBars:
        return cursor.readInt(key, t.holdBars);
      case kRealized:
        return cursor.readDouble(key, t.realizedRoi);
      case kTpHits:
        return cursor.readInt(key, tpHits);
      case kExitReason:
        return readText(cursor, key, exitReason_);
      default:
        break;
    }
    switch (kTradeKinds[index]) {
      case Kind::Text:
        return skipText(cursor, key);
      case Kind::Int: {
        std::int64_t unused = 0;
        return cursor.readInt(key, unused);
      }
      case Kind::Float: {
        double unused = 0;
        return cursor.readDouble(key, unused);
      }
    }
    return false;
  };

  // The end of the line is checked only after the object was read, so the error returned belongs
  // to the step that failed.
  if (!cursor.readObject(member) || !cursor.expectEnd()) return std::unexpected(cursor.error());
  // One bit per key: (1u << 24) - 1 sets the 24 low bits. The mask has 32 bits and the shift must
  // stay below 32, so this form holds up to 31 keys.
  constexpr std::uint32_t kAll = (1u << kTradeKeyCount) - 1;
  if (seen != kAll) {
    // Only the first gap in table order is named. If bits 4 and 21 are both clear, the reason is
    // the missing "interval".
    for (std::size_t i = 0; i < kTradeKeyCount; ++i) {
      if (!(seen & (1u << i))) return std::unexpected(fmt::format("missing \"{}\"", kTradeKeys[i]));
    }
  }

  const auto strategy = strategyIndex(strategy_.view());
  if (!strategy)
    return std::unexpected(fmt::format("unknown strategy {}", shortQuote(strategy_.view())));
  const auto interval = intervalIndex(interval_.view());
  if (!interval)
    return std::unexpected(fmt::format("unknown interval {}", shortQuote(interval_.view())));
  const auto thresholdAt = thresholdIndex(threshold);
  if (!thresholdAt)
    return std::unexpected(fmt::format("threshold {} is not in the grid", threshold));
  const auto reason = exitReasonIndex(exitReason_.view());
  if (!reason) {
    return std::unexpected(fmt::format("unknown exit reason {}", shortQuote(exitReason_.view())));
  }
  if (side_.view() != "LONG" && side_.view() != "SHORT") {
    return std::unexpected(fmt::format("unknown side {}", shortQuote(side_.view())));
  }
  // Checked on the 64-bit value, before it is narrowed to int below; otherwise a huge number could
  // turn into one that looks valid.
  if (tpHits < 0 || tpHits >= 4)
    return std::unexpected(fmt::format("tp_hits {} is not 0 to 3", tpHits));
  // A window of a few hundred candles holds far shorter trades; the bound keeps the sums exact.
  constexpr std::int64_t kMaxHoldBars = 1'000'000'000;
  // Both ends are allowed: 0 bars and exactly 1,000,000,000 bars pass.
  if (t.holdBars < 0 || t.holdBars > kMaxHoldBars) {
    return std::unexpected(fmt::format("hold_bars {} is out of range", t.holdBars));
  }

  // Nothing can fail from here on. holdBars and realizedRoi are not set here because the callback
  // wrote them straight into t.
  t.strategy = *strategy;
  t.interval = *interval;
  t.threshold = *thresholdAt;
  t.isLong = side_.view() == "LONG";
  t.tpHits = static_cast<int>(tpHits);
  t.exitReason = *reason;
  return t;
}

}  // namespace fennick::report
