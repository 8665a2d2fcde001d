// The records fennick writes (Metrics, Row, Trade, Summary), each followed by its JSON form:
// the keys in output order and the member each comes from. To add an output field, add the
// member and its line in the schema below it; the writer and the report's readers follow. A
// field added to a record that files already hold is `.defaultsTo(value)` (old lines read as
// that value) or `.omittedWhenAbsent()` (written only when set, e.g. under a flag); a new
// Required field would make every older line a bad line (format/schema.hpp).
// The simulator fills Metrics and the trade fields; the sweep driver fills the identity.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "format/schema.hpp"

namespace fennick {

struct Metrics {
  std::int64_t Trades = 0;
  std::int64_t Wins = 0;
  std::int64_t Losses = 0;
  double WinRate = 0;
  double RealizedROI = 0;
  double MaxDrawdown = 0;

  bool operator==(const Metrics&) const = default;
};

template <>
struct Schema<Metrics> {
  using M = Metrics;
  static constexpr std::array<Field<M>, 6> fields{
      integer<M>("trades", &M::Trades),
      integer<M>("wins", &M::Wins),
      integer<M>("losses", &M::Losses),
      number<M>("win_rate", &M::WinRate),
      number<M>("realized_roi_pct", &M::RealizedROI),
      number<M>("max_drawdown_pct", &M::MaxDrawdown),
  };
};

// The seven fields that open every row and trade line: which run, symbol and combination.
struct Identity {
  std::string RunAt;
  std::string Host;
  std::string Provider;
  std::string InstID;
  std::string Interval;  // the interval label ("1h"), never the bar code
  std::string Strategy;  // empty in an error row
  double Threshold = 0;
};

template <class R>
constexpr std::array<Field<R>, 7> identityFields() {
  return {
      text<R>("run_at", &R::RunAt),          text<R>("host", &R::Host),
      text<R>("provider", &R::Provider),     text<R>("inst_id", &R::InstID),
      text<R>("interval", &R::Interval),     text<R>("strategy", &R::Strategy),
      number<R>("threshold", &R::Threshold),
  };
}

// One line of the main output file: a combination row, or an error row for a failed download.
struct Row : Identity {
  std::int64_t Candles = 0;
  fennick::Metrics Metrics;
  std::string Error;  // the download's error text; left out of the JSON when empty
};

template <>
struct Schema<Row> {
  static constexpr auto fields =
      concat(identityFields<Row>(), std::array<Field<Row>, 3>{
                                        integer<Row>("candles", &Row::Candles),
                                        nested<Row>("metrics", &Row::Metrics),
                                        text<Row>("error", &Row::Error).omittedWhenAbsent(),
                                    });
};

// One line of the trade output file: one closed trade of a combination.
struct Trade : Identity {
  std::string Side;  // kLong or kShort
  std::int64_t EntryTime = 0;
  std::int64_t ExitTime = 0;
  std::int64_t EntryIndex = 0;
  std::int64_t ExitIndex = 0;
  std::int64_t HoldBars = 0;
  double EntryPrice = 0;
  double ExitPrice = 0;
  double EntryRSI = 0;
  double EntryHist = 0;
  double EntrySlope = 0;
  double Confidence = 0;
  double MFE = 0;
  double MAE = 0;
  double RealizedROI = 0;
  std::int64_t TPHits = 0;
  std::string ExitReason;  // one of kExitReasons
};

template <>
struct Schema<Trade> {
  using T = Trade;
  static constexpr auto fields =
      concat(identityFields<T>(), std::array<Field<T>, 17>{
                                      text<T>("side", &T::Side),
                                      integer<T>("entry_time", &T::EntryTime),
                                      integer<T>("exit_time", &T::ExitTime),
                                      integer<T>("entry_index", &T::EntryIndex),
                                      integer<T>("exit_index", &T::ExitIndex),
                                      integer<T>("hold_bars", &T::HoldBars),
                                      number<T>("entry_price", &T::EntryPrice),
                                      number<T>("exit_price", &T::ExitPrice),
                                      number<T>("entry_rsi", &T::EntryRSI),
                                      number<T>("entry_hist", &T::EntryHist),
                                      number<T>("entry_hist_slope", &T::EntrySlope),
                                      number<T>("confidence", &T::Confidence),
                                      number<T>("mfe_roi_pct", &T::MFE),
                                      number<T>("mae_roi_pct", &T::MAE),
                                      number<T>("realized_roi_pct", &T::RealizedROI),
                                      integer<T>("tp_hits", &T::TPHits),
                                      text<T>("exit_reason", &T::ExitReason),
                                  });
};

// The run summary printed on standard output.
struct Summary {
  std::string RunAt;
  std::string Host;
  std::int64_t Shard = 0;
  std::int64_t Shards = 0;
  std::int64_t Symbols = 0;
  std::int64_t Combos = 0;
  std::int64_t Failed = 0;
  std::int64_t Trades = 0;
  std::int64_t Wins = 0;
  std::int64_t Losses = 0;
  double RealizedROI = 0;        // rounded to 2 decimals once, at the end of the run
  std::string Output;            // the -out flag text
  std::int64_t HistoryDays = 0;  // the -history flag; 0 (and no "history_days") without it

  bool operator==(const Summary&) const = default;
};

template <>
struct Schema<Summary> {
  using S = Summary;
  static constexpr std::array<Field<S>, 13> fields{
      text<S>("run_at", &S::RunAt),
      text<S>("host", &S::Host),
      integer<S>("shard", &S::Shard),
      integer<S>("shards", &S::Shards),
      integer<S>("symbols", &S::Symbols),
      integer<S>("combos", &S::Combos),
      integer<S>("failed", &S::Failed),
      integer<S>("trades", &S::Trades),
      integer<S>("wins", &S::Wins),
      integer<S>("losses", &S::Losses),
      number<S>("realized_roi_pct", &S::RealizedROI),
      text<S>("output", &S::Output),
      integer<S>("history_days", &S::HistoryDays).omittedWhenAbsent(),
  };
};

}  // namespace fennick
