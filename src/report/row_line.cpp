// Reading one line of a main output file into a RowLine, with the checks that make it a row.
// Unknown members are skipped; a missing or mistyped member makes the line a bad line.
#include "row_line.hpp"

#include <fmt/format.h>

#include "grid_index.hpp"

namespace fennick::report {

namespace {

// Reads the JSON object of a line into the parser's buffers and then turns its texts into grid
// positions. Two callbacks take the members, one for the outer object and one for the nested
// metrics, and each sets a bit per known member, so members may come in any order and gaps are
// found once the line is read. Only after those checks are the buffers used, and the returned row
// points into them.
enum RowMember : unsigned {
  kRunAt = 1u << 0,
  kHost = 1u << 1,
  kProvider = 1u << 2,
  kInstId = 1u << 3,
  kInterval = 1u << 4,
  kStrategy = 1u << 5,
  kThreshold = 1u << 6,
  kCandles = 1u << 7,
  kMetrics = 1u << 8,
  // Bits 0 to 8, together 511. The "error" member has no bit because a row may come without it.
  kRowRequired = (1u << 9) - 1,
};

enum MetricsMember : unsigned {
  kTrades = 1u << 0,
  kWins = 1u << 1,
  kLosses = 1u << 2,
  kWinRate = 1u << 3,
  kRealized = 1u << 4,
  kDrawdown = 1u << 5,
  kMetricsRequired = (1u << 6) - 1,
};

// The order must follow the bits of RowMember, since missingText pairs key i with bit i: a line
// without bit 1 is reported as missing "host".
constexpr std::string_view kRowKeys[] = {"run_at",   "host",      "provider", "inst_id", "interval",
                                         "strategy", "threshold", "candles",  "metrics"};
// Same pairing, here with the bits of MetricsMember.
constexpr std::string_view kMetricsKeys[] = {
    "trades", "wins", "losses", "win_rate", "realized_roi_pct", "max_drawdown_pct"};

// Names the first gap in key order, even when several members are missing.
template <std::size_t N>
std::string missingText(unsigned seen, unsigned required, const std::string_view (&keys)[N],
                        std::string_view where) {
  for (std::size_t i = 0; i < N; ++i) {
    if ((required & (1u << i)) && !(seen & (1u << i))) {
      return fmt::format("missing \"{}\"{}", keys[i], where);
    }
  }
  return "missing member";
}

}  // namespace

std::expected<const RowLine*, std::string> RowLineParser::parse(std::string_view line) {
  JsonCursor cursor(line);
  RowLine& r = row_;
  // The parser is reused, so values of the line before must not stay in the row.
  r = RowLine{};
  error_.clear();
  bool hasError = false;
  unsigned seen = 0;
  unsigned metricsSeen = 0;
  double threshold = 0;
  std::int64_t candles = 0;

  auto metricsMember = [&](std::string_view key) {
    if (key == "trades") {
      // The bit is set before the value is read; that does no harm, because a failed read rejects
      // the whole line.
      metricsSeen |= kTrades;
      return cursor.readInt(key, r.trades);
    }
    if (key == "wins") {
      metricsSeen |= kWins;
      return cursor.readInt(key, r.wins);
    }
    if (key == "losses") {
      metricsSeen |= kLosses;
      return cursor.readInt(key, r.losses);
    }
    if (key == "win_rate") {
      metricsSeen |= kWinRate;
      return cursor.readDouble(key, r.winRate);
    }
    if (key == "realized_roi_pct") {
      metricsSeen |= kRealized;
      return cursor.readDouble(key, r.realizedRoi);
    }
    if (key == "max_drawdown_pct") {
      metricsSeen |= kDrawdown;
      return cursor.readDouble(key, r.maxDrawdown);
    }
    return cursor.skipValue();
  };

  // Returns true so that marking a member can be chained with && in front of reading its value.
  auto mark = [&seen](unsigned member) {
    seen |= member;
    return true;
  };
  auto rowMember = [&](std::string_view key) {
    // The length picks the few keys worth comparing. A key of a known length but another text
    // leaves the switch and is skipped like any unknown member.
    switch (key.size()) {
      case 4:
        if (key == "host") return mark(kHost) && readText(cursor, key, host_);
        break;
      case 5:
        if (key == "error") {
          hasError = true;
          return readText(cursor, key, error_);
        }
        break;
      case 6:
        if (key == "run_at") return mark(kRunAt) && readText(cursor, key, runAt_);
        break;
      case 7:
        if (key == "inst_id") return mark(kInstId) && readText(cursor, key, instId_);
        if (key == "candles") return mark(kCandles) && cursor.readInt(key, candles);
        if (key == "metrics") return mark(kMetrics) && cursor.readObject(metricsMember);
        break;
      case 8:
        // The provider must be present, but its value is not kept in the row.
        if (key == "provider") return mark(kProvider) && skipText(cursor, key);
        if (key == "interval") return mark(kInterval) && readText(cursor, key, interval_);
        if (key == "strategy") return mark(kStrategy) && readText(cursor, key, strategy_);
        break;
      case 9:
        if (key == "threshold") return mark(kThreshold) && cursor.readDouble(key, threshold);
        break;
      default:
        break;
    }
    return cursor.skipValue();
  };

  strategy_.clear();
  if (!cursor.readObject(rowMember) || !cursor.expectEnd()) {
    return std::unexpected(cursor.error());
  }
  // This comes before the buffers are used: a member absent from this line could still have the
  // text of an earlier line in its buffer. It holds for error rows too, which must carry a
  // threshold and complete metrics.
  if ((seen & kRowRequired) != kRowRequired) {
    return std::unexpected(missingText(seen, kRowRequired, kRowKeys, ""));
  }
  if ((metricsSeen & kMetricsRequired) != kMetricsRequired) {
    return std::unexpected(
        missingText(metricsSeen, kMetricsRequired, kMetricsKeys, " in \"metrics\""));
  }

  r.runAt = runAt_.view();
  r.host = host_.view();
  r.instId = instId_.view();
  const auto interval = intervalIndex(interval_.view());
  if (!interval)
    return std::unexpected(fmt::format("unknown interval {}", shortQuote(interval_.view())));
  r.interval = *interval;

  // An empty strategy is what makes an error row. It returns before the threshold and the metrics
  // are checked, so its counts may hold anything and must not be summed. A missing error text
  // becomes an empty one.
  if (strategy_.view().empty()) {
    r.isError = true;
    r.error = hasError ? error_.view() : std::string_view();
    return &r;
  }
  // The presence of the member decides, not its content: an empty "error" text also rejects a
  // combination row.
  if (hasError) return std::unexpected("combination row with an error text");
  const auto strategy = strategyIndex(strategy_.view());
  if (!strategy)
    return std::unexpected(fmt::format("unknown strategy {}", shortQuote(strategy_.view())));
  const auto thresholdAt = thresholdIndex(threshold);
  if (!thresholdAt)
    return std::unexpected(fmt::format("threshold {} is not in the grid", threshold));
  r.strategy = *strategy;
  r.threshold = *thresholdAt;
  // A window of a few hundred candles holds far fewer trades; the bound keeps the sums exact.
  constexpr std::int64_t kMaxCount = 1'000'000'000;
  // The range checks stand before the addition, so wins + losses is at most 2,000,000,000 and
  // cannot overflow. The sign checks are needed as well: 5 wins and -2 losses would add up to 3
  // trades.
  if (r.trades < 0 || r.wins < 0 || r.losses < 0 || r.trades > kMaxCount || r.wins > kMaxCount ||
      r.losses > kMaxCount || r.wins + r.losses != r.trades) {
    return std::unexpected(fmt::format("metrics do not add up: {} trades, {} wins, {} losses",
                                       r.trades, r.wins, r.losses));
  }
  return &r;
}

}  // namespace fennick::report
