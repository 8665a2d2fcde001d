// One strategy at one confidence threshold over one candle series.
// Pure: reads only its arguments and returns the run's metrics and closed trades.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "format/records.hpp"
#include "format/strategies.hpp"
#include "market/candle.hpp"
#include "sim/position.hpp"
#include "sim/series_indicators.hpp"

namespace fennick::sim {

struct SimResult {
  Metrics metrics;
  std::vector<Trade> trades;  // in closing order; identity fields left empty
};

// The risk levels of a run of `row` over `c`, whose interval label is `intervalLabel`: the row's
// own, or for a row under the bar size's refined long rules, that bar size's stop, break-even
// lock and time stop.
RiskParams runRisk(const StrategyRow& row, std::span<const Candle> c,
                   std::string_view intervalLabel);

// Fewer than kMinCandles candles, or a refined long run its gate refuses, give the all-zero result.
SimResult simulate(std::span<const Candle> c, Strategy strategy, double th);

// The same run over indicator series computed beforehand: `ind` must be seriesIndicators(c)
// (with the trend averages for a strategy whose filter reads them). Gives exactly what
// simulate(c, strategy, th) gives.
SimResult simulate(std::span<const Candle> c, const SeriesIndicators& ind, Strategy strategy,
                   double th);

}  // namespace fennick::sim
