// Reading speed of fennick-report: main files and trade files as fennick writes them, read
// through the line reader and the flat record parser into the aggregators (bytes per second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "format/grid.hpp"
#include "format/record_json.hpp"
#include "format/records.hpp"
#include "report/read/input_pass.hpp"
#include "report_bench_files.hpp"

namespace {

namespace fs = std::filesystem;
using fennick::bench::kReasons;
using fennick::bench::Random;
using fennick::bench::writeLines;

// Files of about `megabytes` MB, written once per benchmark run and removed at exit.
class Files {
 public:
  // The first call writes both files, even when only one of the benchmarks is selected. It happens
  // before the timed loop.
  static Files& get() {
    static Files files;
    return files;
  }
  const std::string& trades() const { return trades_; }
  const std::string& rows() const { return rows_; }

 private:
  Files() {
    dir_ = fs::temp_directory_path() / ("fennick-report-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    trades_ = (dir_ / "trades.jsonl").string();
    rows_ = (dir_ / "rows.jsonl").string();
    // One generator serves both files in turn, so a change to the draws for trades also changes
    // the rows that follow.
    Random rnd;
    // 64 << 20 is 67108864 bytes for the trades; the rows get a quarter of that, 16777216 bytes.
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    // Makes one trade line per call. Unlike a real sweep, these trades are drawn independently of
    // the row file, so the two do not add up to each other.
    writeLines(trades_, kBytes, [&rnd] {
      fennick::Trade t;
      t.RunAt = "2025-12-15T09:30:00+01:00";
      t.Host = "sweep-worker-07";
      t.Provider = fennick::kProvider;
      t.InstID = "SYM" + std::to_string(rnd.next() % 400) + "-USDT-SWAP";
      t.Interval = rnd.pick(fennick::kIntervals).label;
      // The whole strategy entry is drawn once, so that name and side belong together; two draws
      // could pair a name with the wrong side.
      const fennick::StrategyRow strategy = rnd.pick(fennick::kStrategies);
      t.Strategy = strategy.name;
      t.Threshold = rnd.pick(fennick::kThresholds);
      t.Side = fennick::sideText(strategy.side);
      // Entries fall on bars 80 to 229 and holds last 0 to 59 bars, so the latest exit is bar 288,
      // within a window of 300.
      t.EntryIndex = static_cast<std::int64_t>(80 + rnd.next() % 150);
      t.HoldBars = static_cast<std::int64_t>(rnd.next() % 60);
      t.ExitIndex = t.EntryIndex + t.HoldBars;
      // Bars are spaced 60000 ms apart here, whatever interval label was drawn.
      t.EntryTime = 1765000000000 + t.EntryIndex * 60000;
      t.ExitTime = 1765000000000 + t.ExitIndex * 60000;
      t.EntryPrice = rnd.rounded(1e-6, 70000, 8);
      t.ExitPrice = rnd.rounded(1e-6, 70000, 8);
      t.EntryRSI = rnd.rounded(5, 95, 4);
      t.EntryHist = rnd.rounded(-0.01, 0.01, 6);
      t.EntrySlope = rnd.rounded(-0.001, 0.001, 6);
      t.Confidence = rnd.rounded(0, 1, 4);
      t.MFE = rnd.rounded(0, 30, 2);
      t.MAE = rnd.rounded(-30, 0, 2);
      t.RealizedROI = rnd.rounded(-25, 25, 2);
      t.TPHits = static_cast<std::int64_t>(rnd.next() % 4);
      t.ExitReason = rnd.pick(kReasons);
      return *fennick::encodeTrade(t);
    });
    writeLines(rows_, kBytes / 4, [&rnd] {
      fennick::Row r;
      r.RunAt = "2025-12-15T09:30:00+01:00";
      r.Host = "sweep-worker-07";
      r.Provider = fennick::kProvider;
      r.InstID = "SYM" + std::to_string(rnd.next() % 400) + "-USDT-SWAP";
      r.Interval = rnd.pick(fennick::kIntervals).label;
      r.Strategy = rnd.pick(fennick::kStrategies).name;
      r.Threshold = rnd.pick(fennick::kThresholds);
      r.Candles = 300;
      r.Metrics.Trades = static_cast<std::int64_t>(rnd.next() % 12);
      // Integer division rounds down and the losses take the rest: 11 trades give 5 wins and 6
      // losses. The win rate below is drawn separately.
      r.Metrics.Wins = r.Metrics.Trades / 2;
      r.Metrics.Losses = r.Metrics.Trades - r.Metrics.Wins;
      r.Metrics.WinRate = rnd.rounded(0, 1, 4);
      r.Metrics.RealizedROI = rnd.rounded(-80, 80, 2);
      r.Metrics.MaxDrawdown = rnd.rounded(0, 60, 2);
      return *fennick::encodeRow(r);
    });
  }
  ~Files() {
    // Errors are ignored here, as a destructor that runs at exit must not throw.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
  std::string trades_;
  std::string rows_;
};

// Reads one of the generated files whole, the way fennick-report does, and counts its bytes.
template <typename Aggregator, typename Read, typename Touch>
void readWhole(benchmark::State& state, const std::string& path, Read read, Touch touch) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Opening is part of the timed work, and each iteration reads from the start of the file into
    // an empty aggregator.
    auto file = fennick::File::openForReading(path);
    Aggregator agg;
    fennick::report::BadLineLog bad;
    // A failed open is turned into the same kind of result as a failed read, so the one check
    // below covers both.
    auto stats = file ? read(*file, agg, bad) : std::unexpected(file.error());
    if (!stats || bad.count() != 0) {
      state.SkipWithError("file not read cleanly");
      break;
    }
    // Touching the aggregated result keeps the compiler from dropping the work that built it.
    benchmark::DoNotOptimize(touch(agg));
    // Takes the byte count the reader reports for this pass, so the rate rests on what was read.
    bytes += static_cast<std::int64_t>(stats->bytes);
  }
  state.SetBytesProcessed(bytes);
}

void BM_ReadTradeFile(benchmark::State& state) {
  readWhole<fennick::report::TradeAggregator>(
      state, Files::get().trades(),
      [](auto& f, auto& a, auto& b) { return fennick::report::readTradeFile(f, a, b); },
      [](auto& a) -> decltype(auto) { return a.trades(); });
}
// Wall time is used for the rate, so time spent waiting for the file counts too; CPU time would
// leave it out.
BENCHMARK(BM_ReadTradeFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_ReadMainFile(benchmark::State& state) {
  readWhole<fennick::report::RowAggregator>(
      state, Files::get().rows(),
      [](auto& f, auto& a, auto& b) { return fennick::report::readMainFile(f, a, b); },
      [](auto& a) -> decltype(auto) { return a.comboRows(); });
}
BENCHMARK(BM_ReadMainFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
