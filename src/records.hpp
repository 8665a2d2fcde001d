// The records fennick writes: Metrics, Row, Trade and Summary, in output member order.
// The simulator fills Metrics and the trade fields; the sweep driver fills identity fields.
#pragma once

#include <cstdint>
#include <string>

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

struct Row {
  std::string RunAt;
  std::string Host;
  std::string Provider;
  std::string InstID;
  std::string Interval;
  std::string Strategy;
  double Threshold = 0;
  std::int64_t Candles = 0;
  fennick::Metrics Metrics;
  std::string Error;  // left out of the JSON text when empty
};

struct Trade {
  std::string RunAt;
  std::string Host;
  std::string Provider;
  std::string InstID;
  std::string Interval;
  std::string Strategy;
  double Threshold = 0;
  std::string Side;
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
  std::string ExitReason;
};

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
  double RealizedROI = 0;
  std::string Output;
};

inline constexpr const char* kProvider = "okx_public";

}  // namespace fennick
