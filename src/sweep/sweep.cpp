// The sweep loop: for every symbol and interval one download, then either one error row or the
// 24 combinations of the series (sharing their indicators, entries and trades), each written at
// once with its trade lines and counted.
#include "sweep/sweep.hpp"

#include <chrono>

#include "base/rounding.hpp"
#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "sim/series_runs.hpp"

namespace fennick {
namespace {

constexpr std::chrono::milliseconds kPauseAfterDownload{80};

// The rows of one symbol and interval, and how many of them reached the file.
class RowSink {
 public:
  RowSink(const SweepInputs& in, SweepOutputs out) : in_(in), out_(out) {}

  std::int64_t written() const { return written_; }

  // The identity of every row and trade line of this download.
  void startDownload(const std::string& symbol, std::string_view interval) {
    row_ = Row();
    row_.RunAt = in_.runAt;
    row_.Host = in_.host;
    row_.Provider = kProvider;
    row_.InstID = symbol;
    row_.Interval = interval;
  }

  void writeError(const Error& error) {
    row_.Error = error.message;
    if (out_.rows.write(row_)) ++written_;
  }

  // One combination's row, followed by its trades (their identity taken from the row).
  void writeCombination(std::string_view strategy, double th, std::int64_t candles,
                        sim::SimResult& res) {
    row_.Strategy = strategy;
    row_.Threshold = th;
    row_.Candles = candles;
    row_.Metrics = res.metrics;
    if (out_.rows.write(row_)) ++written_;
    if (!out_.trades) return;
    for (Trade& t : res.trades) {
      static_cast<Identity&>(t) = row_;
      (void)out_.trades->write(t);
    }
  }

 private:
  const SweepInputs& in_;
  SweepOutputs out_;
  Row row_;
  std::int64_t written_ = 0;
};

void count(Summary& sum, const Metrics& m) {
  sum.Combos += 1;
  sum.Trades += m.Trades;
  sum.Wins += m.Wins;
  sum.Losses += m.Losses;
  sum.RealizedROI += m.RealizedROI;
}

}  // namespace

SweepObserver& quietObserver() {
  static SweepObserver quiet;
  return quiet;
}

void runSweep(Env& env, const SweepInputs& in, SweepOutputs out, Summary& sum,
              SweepObserver& observer) {
  RowSink sink(in, out);
  std::unique_ptr<SeriesSource> latest;
  SeriesSource* source = in.series;
  if (source == nullptr) {
    latest = latestCandles(in.restBase);
    source = latest.get();
  }
  observer.sweepStarting(in.symbols.size());
  for (std::size_t s = 0; s < in.symbols.size(); ++s) {
    const std::string& symbol = in.symbols[s];
    for (const IntervalBar& iv : kIntervals) {
      observer.downloadStarting(s, symbol, iv);
      market::CandleResult got = source->series(env, symbol, iv);
      if ((in.stop != nullptr && in.stop->has_value()) || source->fault()) {
        observer.sweepFinished();
        return;
      }
      sink.startDownload(symbol, iv.label);
      if (got.error) {
        sum.Failed += 1;
        sink.writeError(*got.error);
        observer.downloadDone(&*got.error, sink.written());
        continue;
      }
      const auto candles = static_cast<std::int64_t>(got.candles.size());
      sim::SeriesRuns runs(got.candles);
      for (const StrategyRow& strategy : kStrategies) {
        for (double th : kThresholds) {
          sim::SimResult res = runs.run(strategy.id, th);
          sink.writeCombination(strategy.name, th, candles, res);
          count(sum, res.metrics);
        }
      }
      observer.downloadDone(nullptr, sink.written());
      env.sleep(kPauseAfterDownload);
    }
    observer.symbolDone(s + 1);
  }
  observer.sweepFinished();
  sum.RealizedROI = round2(sum.RealizedROI);
}

}  // namespace fennick
