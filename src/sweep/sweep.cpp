// The sweep loop: for every symbol and interval one series, read a piece at a time and simulated
// as it comes, then either one error row or the 24 combinations of the series (run in lockstep,
// sharing their indicators, entries and trades), each written with its trade lines and counted.
#include "sweep/sweep.hpp"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "base/rounding.hpp"
#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "sim/series_runs.hpp"
#include "sweep/trade_spool.hpp"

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

  // One combination's row.
  void writeRow(std::string_view strategy, double th, std::int64_t candles, const Metrics& m) {
    row_.Strategy = strategy;
    row_.Threshold = th;
    row_.Candles = candles;
    row_.Metrics = m;
    if (out_.rows.write(row_)) ++written_;
  }

  // One trade line of the combination whose row was written last.
  void writeTrade(Trade& t) {
    static_cast<Identity&>(t) = row_;
    (void)out_.trades->write(t);
  }

  bool wantsTrades() const { return out_.trades != nullptr; }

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
      SeriesRead got = source->series(env, symbol, iv);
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
      // The series is read a piece at a time and simulated as it comes; the runs' trades wait
      // in the spool until their rows are written.
      sim::SeriesRuns runs;
      TradeSpool spool(sink.wantsTrades() ? runs.size() : 0);
      auto takeTrades = [&]() -> Result<void> {
        for (std::size_t r = 0; r < runs.size(); ++r) {
          std::vector<Trade> closed = runs.takeTrades(r);
          if (!sink.wantsTrades() || closed.empty()) continue;
          if (auto kept = spool.add(r, std::move(closed)); !kept) return kept;
        }
        return {};
      };
      std::optional<Error> broken;
      for (;;) {
        auto piece = got.candles->next();
        if (!piece) {
          broken = std::move(piece.error());
          break;
        }
        if (piece->empty()) break;
        runs.add(*piece);
        if (auto kept = takeTrades(); !kept) {
          broken = std::move(kept.error());
          break;
        }
      }
      got.candles.reset();
      if (!broken) {
        runs.finish();
        if (auto kept = takeTrades(); !kept) broken = std::move(kept.error());
      }
      if (broken) {
        source->halt(std::move(*broken));
        observer.sweepFinished();
        return;
      }
      if (runs.candles() < kMinCandles) {
        const Error tooFew = market::tooFewCandles(runs.candles());
        sum.Failed += 1;
        sink.writeError(tooFew);
        observer.downloadDone(&tooFew, sink.written());
        continue;
      }
      const auto candles = static_cast<std::int64_t>(runs.candles());
      for (const StrategyRow& strategy : kStrategies) {
        for (std::size_t k = 0; k < kThresholds.size(); ++k) {
          const std::size_t r = runs.runIndex(strategy.id, k);
          const Metrics m = runs.metrics(r);
          sink.writeRow(strategy.name, kThresholds[k], candles, m);
          count(sum, m);
          if (!sink.wantsTrades()) continue;
          if (auto drained = spool.drain(r, [&](Trade& t) { sink.writeTrade(t); }); !drained) {
            source->halt(std::move(drained.error()));
            observer.sweepFinished();
            return;
          }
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
