// Reading the lines of the input files: the schema reader takes the JSON apart, and the checks
// here make a row or a trade of it, with the reason when a line is neither.
#include "report/read/record_lines.hpp"

#include <fmt/format.h>

#include "format/grid.hpp"
#include "format/record_read.hpp"
#include "format/vocabulary.hpp"

namespace fennick::report {

namespace {

// A window of a few hundred candles holds far fewer trades, and far shorter ones; the bound
// keeps the sums exact.
constexpr std::int64_t kMaxCount = 1'000'000'000;
// 9999-12-31 23:59:59.999 UTC in epoch milliseconds: the last time a trade line may name.
constexpr std::int64_t kLastMs = 253'402'300'799'999;

struct GridPlace {
  int strategy = 0;
  int interval = 0;
  int threshold = 0;
};

// The grid positions of a combination's identity, or why it is not in the grid.
Result<GridPlace> placeOf(const Identity& id) {
  const auto interval = intervalIndex(id.Interval);
  if (!interval) return fail(fmt::format("unknown interval {}", shortQuote(id.Interval)));
  const auto strategy = strategyIndex(id.Strategy);
  if (!strategy) return fail(fmt::format("unknown strategy {}", shortQuote(id.Strategy)));
  const auto threshold = thresholdIndex(id.Threshold);
  if (!threshold) return fail(fmt::format("threshold {} is not in the grid", id.Threshold));
  return GridPlace{*strategy, *interval, *threshold};
}

}  // namespace

std::string shortQuote(std::string_view text) {
  constexpr std::size_t kMax = 40;
  if (text.size() <= kMax) return fmt::format("\"{}\"", text);
  return fmt::format("\"{}...\"", text.substr(0, kMax));
}

Result<const RowLine*> RowLineParser::parse(std::string_view line) {
  if (auto read = readRecord(line, record_); !read) return std::unexpected(read.error());
  const Row& r = record_;
  RowLine& out = row_;
  out = RowLine{};
  out.runAt = r.RunAt;
  out.host = r.Host;
  out.instId = r.InstID;
  const auto interval = intervalIndex(r.Interval);
  if (!interval) return fail(fmt::format("unknown interval {}", shortQuote(r.Interval)));
  out.interval = *interval;

  if (r.Strategy.empty()) {
    out.isError = true;
    out.error = r.Error;
    return &out;
  }
  if (!r.Error.empty()) return fail("combination row with an error text");
  auto place = placeOf(r);
  if (!place) return std::unexpected(place.error());
  out.strategy = place->strategy;
  out.threshold = place->threshold;
  const Metrics& m = r.Metrics;
  if (m.Trades < 0 || m.Wins < 0 || m.Losses < 0 || m.Trades > kMaxCount || m.Wins > kMaxCount ||
      m.Losses > kMaxCount || m.Wins + m.Losses != m.Trades) {
    return fail(fmt::format("metrics do not add up: {} trades, {} wins, {} losses", m.Trades,
                            m.Wins, m.Losses));
  }
  out.metrics = m;
  return &out;
}

Result<TradeLine> TradeLineParser::parse(std::string_view line) {
  if (auto read = readRecord(line, record_); !read) return std::unexpected(read.error());
  const Trade& t = record_;
  auto place = placeOf(t);
  if (!place) return std::unexpected(place.error());
  const auto reason = exitOf(t.ExitReason);
  if (!reason) return fail(fmt::format("unknown exit reason {}", shortQuote(t.ExitReason)));
  if (t.Side != kLong && t.Side != kShort) {
    return fail(fmt::format("unknown side {}", shortQuote(t.Side)));
  }
  if (t.TPHits < 0 || t.TPHits > kTakeProfitLevels) {
    return fail(fmt::format("tp_hits {} is not 0 to {}", t.TPHits, kTakeProfitLevels));
  }
  if (t.HoldBars < 0 || t.HoldBars > kMaxCount) {
    return fail(fmt::format("hold_bars {} is out of range", t.HoldBars));
  }
  // Candle times of the years 1970 to 9999; anything else is no time a sweep wrote.
  if (t.EntryTime < 0 || t.EntryTime > kLastMs || t.ExitTime < 0 || t.ExitTime > kLastMs) {
    return fail(fmt::format("entry_time {} or exit_time {} is not a time from 1970 to 9999",
                            t.EntryTime, t.ExitTime));
  }
  if (t.ExitTime < t.EntryTime) {
    return fail(fmt::format("exit_time {} is before entry_time {}", t.ExitTime, t.EntryTime));
  }
  TradeLine out;
  out.runAt = t.RunAt;
  out.host = t.Host;
  out.instId = t.InstID;
  out.strategy = place->strategy;
  out.interval = place->interval;
  out.threshold = place->threshold;
  out.isLong = t.Side == kLong;
  out.holdBars = t.HoldBars;
  out.entryTime = t.EntryTime;
  out.exitTime = t.ExitTime;
  out.realizedRoi = t.RealizedROI;
  out.tpHits = static_cast<int>(t.TPHits);
  out.exitReason = static_cast<int>(*reason);
  return out;
}

}  // namespace fennick::report
