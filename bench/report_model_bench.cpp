// Speed of the whole of fennick-report over a sweep of realistic size: 300 symbols x 168
// combinations with 0 to 5 trades each, their rows and trade lines consistent as fennick writes
// them (about 60 MB of trades). One benchmark reads both files and builds the model with every
// figure (intervals, the capital view, the walk-forward at half the window); the other runs the
// report as the command line does, with the shipped snapshot for buy and hold and the page
// written. Both count the bytes of the trade file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/grid.hpp"
#include "format/record_json.hpp"
#include "format/records.hpp"
#include "report/model/report_model.hpp"
#include "report/model/walk_forward.hpp"
#include "report/read/input_pass.hpp"
#include "report/report_app.hpp"
#include "report_bench_files.hpp"

namespace {

namespace fs = std::filesystem;
using fennick::bench::kReasons;
using fennick::bench::Random;

constexpr int kSymbols = 300;
// The draw takes its remainder by this value plus one, so a combination asks for 0 to 5 trades.
constexpr int kMaxTradesPerCombo = 5;
// The shipped snapshot's symbols come first, so buy and hold has candles for them.
constexpr std::array<std::string_view, 4> kSnapshotSymbols{"ADA-USDT-SWAP", "BTC-USDT-SWAP",
                                                           "ETH-USDT-SWAP", "LTC-USDT-SWAP"};
// The snapshot's last candles close at 2022-02-06 18:00 UTC; the sweep ran a minute later.
constexpr std::int64_t kWindowEndMs = 1644170400000;
constexpr std::string_view kRunAt = "2022-02-06T18:01:00Z";

std::string symbolName(int i) {
  // Indices 0 to 3 take the snapshot's names and later ones are made up, so index 4 gives
  // "SYM4-USDT-SWAP".
  if (i < static_cast<int>(kSnapshotSymbols.size()))
    return std::string(kSnapshotSymbols[static_cast<std::size_t>(i)]);
  return "SYM" + std::to_string(i) + "-USDT-SWAP";
}

// Owns a temporary directory with one generated sweep: the constructor writes both files, and the
// destructor removes the directory with all that the benchmarks put in it.
class SweepFiles {
 public:
  // The files are made on the first call and shared afterwards. The benchmarks call this before
  // their timed loops, so generation stays out of the figures.
  static SweepFiles& get() {
    static SweepFiles files;
    return files;
  }
  const std::string& rows() const { return rows_; }
  const std::string& trades() const { return trades_; }
  std::int64_t tradeBytes() const { return tradeBytes_; }
  const fs::path& dir() const { return dir_; }

 private:
  SweepFiles() {
    // The process id keeps two runs at the same time from writing into each other's directory.
    dir_ = fs::temp_directory_path() / ("fennick-report-model-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    rows_ = (dir_ / "sweep.jsonl").string();
    trades_ = (dir_ / "trades.jsonl").string();
    // Both streams are local to the constructor, so they are flushed and closed before a benchmark
    // can open the files.
    std::ofstream rowsOut(rows_, std::ios::binary);
    std::ofstream tradesOut(trades_, std::ios::binary);
    // The generator starts from a fixed state, so the files are the same every run. Adding or
    // removing a draw below changes all values drawn after it.
    Random rnd;
    std::string rowText;
    std::string tradeText;
    for (int s = 0; s < kSymbols; ++s) {
      const std::string inst = symbolName(s);
      for (int c = 0; c < fennick::kComboCount; ++c) {
        const fennick::ComboId id = fennick::comboAt(c);
        const fennick::StrategyRow& strategy =
            fennick::kStrategies[static_cast<std::size_t>(id.strategy)];
        const std::int64_t barMs = fennick::kIntervals[static_cast<std::size_t>(id.interval)].ms;
        // Bar i opens at firstOpen + i * barMs, so the last bar closes at the window's end. With
        // 300 bars of 60000 ms the first opens at 1644152400000 and bar 299 at 1644170340000.
        const std::int64_t firstOpen = kWindowEndMs - fennick::kCandleLimit * barMs;
        fennick::Row r;
        r.RunAt = kRunAt;
        r.Host = "sweep-worker-07";
        r.Provider = fennick::kProvider;
        r.InstID = inst;
        r.Interval = fennick::intervalLabel(id.interval);
        r.Strategy = strategy.name;
        r.Threshold = fennick::thresholdValue(id.threshold);
        r.Candles = fennick::kCandleLimit;
        // This is only the number asked for. The loop can stop early when the window runs out, so
        // the row counts the trades really written.
        const auto count = static_cast<int>(rnd.next() % (kMaxTradesPerCombo + 1));
        // Trades one after another inside the window, from bar 80 on.
        std::int64_t bar = 80;
        double roiSum = 0;
        for (int k = 0; k < count && bar < fennick::kCandleLimit - 2; ++k) {
          fennick::Trade t;
          t.RunAt = kRunAt;
          t.Host = r.Host;
          t.Provider = fennick::kProvider;
          t.InstID = inst;
          t.Interval = r.Interval;
          t.Strategy = r.Strategy;
          t.Threshold = r.Threshold;
          t.Side = fennick::sideText(strategy.side);
          t.EntryIndex = bar + static_cast<std::int64_t>(rnd.next() % 20);
          // Bars left after the entry. From bar 290 a draw of 12 gives entry 302 and room -3, so
          // the loop ends. Without that check the remainder below could be taken by zero, or by a
          // huge number once a negative room is cast to unsigned.
          const std::int64_t room = fennick::kCandleLimit - 1 - t.EntryIndex;
          if (room < 1) break;
          t.HoldBars =
              1 + static_cast<std::int64_t>(
                      rnd.next() % static_cast<std::uint64_t>(std::min<std::int64_t>(room, 40)));
          // The hold is at least one bar and at most the smaller of room and 40, so the exit stays
          // inside the window: entry 280 of 300 bars leaves room 19 and an exit no later than 299.
          t.ExitIndex = t.EntryIndex + t.HoldBars;
          // Times are worked out from the indices, so they differ by exactly HoldBars bars of this
          // interval.
          t.EntryTime = firstOpen + t.EntryIndex * barMs;
          t.ExitTime = firstOpen + t.ExitIndex * barMs;
          t.EntryPrice = rnd.rounded(1e-3, 70000, 8);
          t.ExitPrice = rnd.rounded(1e-3, 70000, 8);
          t.EntryRSI = rnd.rounded(5, 95, 4);
          t.EntryHist = rnd.rounded(-0.01, 0.01, 6);
          t.EntrySlope = rnd.rounded(-0.001, 0.001, 6);
          t.Confidence = rnd.rounded(0, 1, 4);
          t.MFE = rnd.rounded(0, 30, 2);
          t.MAE = rnd.rounded(-30, 0, 2);
          t.RealizedROI = rnd.rounded(-25, 25, 2);
          t.TPHits = static_cast<std::int64_t>(rnd.next() % 4);
          // A trade still open at the last bar can only end with the window; this branch draws no
          // number.
          t.ExitReason =
              t.ExitIndex == fennick::kCandleLimit - 1 ? "end_of_window" : rnd.pick(kReasons);
          // Counted only once the trade is certain to be written, so the row's count agrees with
          // its lines in the trade file.
          ++r.Metrics.Trades;
          if (t.RealizedROI > 0) ++r.Metrics.Wins;
          roiSum += t.RealizedROI;
          tradeText += *fennick::encodeTrade(t);
          tradeText += '\n';
          // The next entry comes after this exit at the earliest, so trades of one combination
          // never overlap.
          bar = t.ExitIndex + 1;
        }
        // Only a positive ROI is a win, so a trade at exactly 0 counts as a loss.
        r.Metrics.Losses = r.Metrics.Trades - r.Metrics.Wins;
        // Without trades the rate is set to 0, since 0 / 0 would give NaN.
        r.Metrics.WinRate = r.Metrics.Trades > 0 ? static_cast<double>(r.Metrics.Wins) /
                                                       static_cast<double>(r.Metrics.Trades)
                                                 : 0;
        // The sum picks up binary rounding error, which this removes: 0.1 + 0.2 adds up to
        // 0.30000000000000004 and becomes 0.3 again.
        r.Metrics.RealizedROI = std::round(roiSum * 100) / 100;
        r.Metrics.MaxDrawdown = rnd.rounded(0, 60, 2);
        rowText += *fennick::encodeRow(r);
        rowText += '\n';
      }
      // Text goes out once per symbol, so memory holds the lines of one symbol at most.
      rowsOut << rowText;
      tradesOut << tradeText;
      tradeBytes_ += static_cast<std::int64_t>(tradeText.size());
      rowText.clear();
      tradeText.clear();
    }
  }
  ~SweepFiles() {
    // The overload with an error code does not throw, so a failed removal cannot end the program
    // from a destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
  std::string rows_;
  std::string trades_;
  std::int64_t tradeBytes_ = 0;
};

void BM_ReportModel(benchmark::State& state) {
  const SweepFiles& files = SweepFiles::get();
  fennick::report::ModelSettings settings;
  settings.split = fennick::report::parseSplit("0.5");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    auto rowFile = fennick::File::openForReading(files.rows());
    auto tradeFile = fennick::File::openForReading(files.trades());
    if (!rowFile || !tradeFile) {
      state.SkipWithError("cannot open the generated files");
      break;
    }
    // The aggregators are new in each iteration; kept across iterations, they would pile up the
    // same files again and again.
    fennick::report::RowAggregator rows;
    fennick::report::TradeAggregator trades;
    fennick::report::BadLineLog bad;
    auto rowStats = fennick::report::readMainFile(*rowFile, rows, bad);
    auto tradeStats = fennick::report::readTradeFile(*tradeFile, trades, bad);
    // One rejected line stops the benchmark, because a rate over skipped lines would not measure
    // the normal path.
    if (!rowStats || !tradeStats || bad.count() != 0) {
      state.SkipWithError("files not read cleanly");
      break;
    }
    const fennick::report::ReportModel model =
        fennick::report::buildModel({*rowStats}, {*tradeStats}, rows, &trades, bad, settings);
    // Checks that the measured work was really done: the split gave a walk-forward, something was
    // ranked, and the generated rows and trades agree on their counts.
    if (!model.walk || model.ranked.empty() || model.tradeCountMismatches != 0) {
      state.SkipWithError("the model lacks figures");
      break;
    }
    benchmark::DoNotOptimize(model.books.data());
    bytes += files.tradeBytes();
  }
  state.SetBytesProcessed(bytes);
  state.counters["trade_MB"] = static_cast<double>(files.tradeBytes()) / 1e6;
}
BENCHMARK(BM_ReportModel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_WholeReport(benchmark::State& state) {
  const SweepFiles& files = SweepFiles::get();
  // The page lies in the generated directory, so it is removed along with it. Each iteration
  // writes to the same path.
  const std::string page = (files.dir() / "report.html").string();
  const std::vector<std::string> args{
      "--trades", files.trades(), "--split",
      "0.5",      "--snapshot",   std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022",
      "--html",   page,           files.rows()};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const fennick::report::ReportOutcome r = fennick::report::runReport(args);
    // A failed report stops the benchmark with the report's own error text, so an early exit is
    // not timed as a fast run.
    if (r.exitCode != 0) {
      state.SkipWithError(r.err.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.out.data());
    bytes += files.tradeBytes();
  }
  state.SetBytesProcessed(bytes);
  state.counters["trade_MB"] = static_cast<double>(files.tradeBytes()) / 1e6;
}
BENCHMARK(BM_WholeReport)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
