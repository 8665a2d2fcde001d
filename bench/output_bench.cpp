// Speed of the output side of one combination: encoding a Row and a Trade line, and handing a
// line to its file through the JSON Lines writer (one write(2) per record, here to /dev/null).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "format/record_json.hpp"
#include "format/record_output.hpp"
#include "format/records.hpp"
#include "format/vocabulary.hpp"

namespace {

using fennick::Row;
using fennick::Trade;

// A row as the sweep writes it: full identity, fractional metrics that need 15+ digits.
Row typicalRow() {
  Row r;
  r.RunAt = "2025-12-15T09:30:00+01:00";
  r.Host = "sweep-worker-07";
  r.Provider = fennick::kProvider;
  r.InstID = "DOGE-USDT-SWAP";
  r.Interval = "15m";
  r.Strategy = "strategy1_refined";
  r.Threshold = 0.15;
  r.Candles = 300;
  r.Metrics.Trades = 7;
  r.Metrics.Wins = 4;
  r.Metrics.Losses = 3;
  r.Metrics.WinRate = 4.0 / 7.0;
  r.Metrics.RealizedROI = 23.87;
  r.Metrics.MaxDrawdown = 11.4218;
  return r;
}

Trade typicalTrade() {
  Trade t;
  t.RunAt = "2025-12-15T09:30:00+01:00";
  t.Host = "sweep-worker-07";
  t.Provider = fennick::kProvider;
  t.InstID = "DOGE-USDT-SWAP";
  t.Interval = "15m";
  t.Strategy = "strategy1_refined";
  t.Threshold = 0.15;
  t.Side = "LONG";
  t.EntryTime = 1765531800000;
  t.ExitTime = 1765545300000;
  t.EntryIndex = 141;
  t.ExitIndex = 156;
  t.HoldBars = 15;
  t.EntryPrice = 0.13871;
  t.ExitPrice = 0.14129;
  t.EntryRSI = 27.318264;
  t.EntryHist = -0.000412;
  t.EntrySlope = 0.000057;
  t.Confidence = 0.4127;
  t.MFE = 11.2315;
  t.MAE = -2.7148;
  t.RealizedROI = 9.3;
  t.TPHits = 2;
  t.ExitReason = "tp_full";
  return t;
}

void BM_EncodeRow(benchmark::State& state) {
  const Row row = typicalRow();
  for (auto _ : state) {
    auto line = fennick::encodeRow(row);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_EncodeRow);

void BM_EncodeTrade(benchmark::State& state) {
  const Trade trade = typicalTrade();
  for (auto _ : state) {
    auto line = fennick::encodeTrade(trade);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_EncodeTrade);

// The descriptor of /dev/null for one benchmark, closed when it ends.
class DevNull {
 public:
  DevNull() : fd_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~DevNull() {
    if (fd_ >= 0) ::close(fd_);
  }
  DevNull(const DevNull&) = delete;
  DevNull& operator=(const DevNull&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Encoding, the newline and the write(2) call: what one row or trade line costs the sweep.
template <typename Record, Record (*make)()>
void BM_WriteLine(benchmark::State& state) {
  DevNull sink;
  if (sink.fd() < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  fennick::JsonlWriter writer(sink.fd(), "/dev/null");
  const Record record = make();
  for (auto _ : state) {
    auto done = writer.write(record);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_WriteLine<Row, typicalRow>)->Name("BM_WriteRowLine");
BENCHMARK(BM_WriteLine<Trade, typicalTrade>)->Name("BM_WriteTradeLine");

}  // namespace
