// The sweep loop: every symbol and interval is downloaded once, simulated 24 times and written
// at once; the run totals are kept in the Summary.
#include "sweep.hpp"

#include <chrono>

#include "grid.hpp"
#include "market/candles.hpp"
#include "market/http_client.hpp"
#include "rounding.hpp"
#include "sim/simulate.hpp"

namespace fennick {
namespace {

constexpr std::chrono::milliseconds kPauseAfterDownload{80};

// Fills only the fields that error rows and result rows share; the caller adds either Error or the
// strategy, threshold and metrics.
Row identityRow(const SweepInputs& in, const std::string& symbol, std::string_view interval) {
  Row row;
  row.RunAt = in.runAt;
  row.Host = in.host;
  row.Provider = kProvider;
  row.InstID = symbol;
  row.Interval = interval;
  return row;
}

// Copies the identity from the finished row, so Strategy and Threshold must be set on the row
// before this is called.
void stampTrade(Trade& t, const Row& row) {
  t.RunAt = row.RunAt;
  t.Host = row.Host;
  t.Provider = row.Provider;
  t.InstID = row.InstID;
  t.Interval = row.Interval;
  t.Strategy = row.Strategy;
  t.Threshold = row.Threshold;
}

}  // namespace

// Adds to whatever counters `sum` already holds and resets none of them, so the caller passes in a
// fresh one.
void runSweep(const SweepInputs& in, SweepOutputs out, Summary& sum, const Sleeper& sleep,
              SweepObserver* observer) {
  market::HttpClient client = market::makeCandleClient();
  std::int64_t rowsWritten = 0;
  if (observer) observer->sweepStarting(in.symbols.size());

  for (std::size_t s = 0; s < in.symbols.size(); ++s) {
    const std::string& symbol = in.symbols[s];
    for (const IntervalBar& iv : kIntervals) {
      if (observer) observer->downloadStarting(s, symbol, iv.label);
      market::CandleResult got =
          market::fetchOKXCandles(client, in.restBase, symbol, iv.bar, kCandleLimit, sleep);

      // A failed download gives one error row in place of its 24 result rows: Failed rises by 1,
      // Combos stays as it was, and the `continue` also skips the pause below.
      if (got.error) {
        sum.Failed += 1;
        Row row = identityRow(in, symbol, iv.label);
        row.Error = *got.error;
        if (out.rows.write(row)) ++rowsWritten;
        if (observer) observer->downloadDone(true, rowsWritten);
        continue;
      }

      for (std::string_view strategy : kStrategies) {
        for (double th : kThresholds) {
          sim::SimResult res = sim::simulate(got.candles, strategy, th);

          Row row = identityRow(in, symbol, iv.label);
          row.Strategy = strategy;
          row.Threshold = th;
          row.Candles = static_cast<std::int64_t>(got.candles.size());
          row.Metrics = res.metrics;
          // A row that fails to write is left out of the count but does not stop the sweep.
          if (out.rows.write(row)) ++rowsWritten;

          if (out.trades) {
            for (Trade& t : res.trades) {
              stampTrade(t, row);
              (void)out.trades->write(t);
            }
          }

          // Counted whether or not the row was written, so Combos can exceed rowsWritten.
          sum.Combos += 1;
          sum.Trades += res.metrics.Trades;
          sum.Wins += res.metrics.Wins;
          sum.Losses += res.metrics.Losses;
          sum.RealizedROI += res.metrics.RealizedROI;
        }
      }
      if (observer) observer->downloadDone(false, rowsWritten);
      sleep(kPauseAfterDownload);
    }
    if (observer) observer->symbolDone(s + 1);
  }

  if (observer) observer->sweepFinished();
  // Rounded once, on the finished total; rounding inside the loop would carry each step's error
  // into the next.
  sum.RealizedROI = round2(sum.RealizedROI);
}

}  // namespace fennick
