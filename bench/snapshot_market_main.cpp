// Writes the snapshot the replay benchmark (scripts/bench-replay) replays: fennick's own
// recording of a sweep over the deterministic market of the sweep benchmark (N live USDT swaps
// plus five entries a sweep refuses, 300 candles per bar), answered in-process, with no pauses.
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_exchange.hpp"
#include "format/grid.hpp"
#include "market/candles.hpp"
#include "market/instruments.hpp"
#include "support/candle_body.hpp"
#include "support/sweep_dataset.hpp"
#include "sweep/app.hpp"
#include "sweep/system_env.hpp"

namespace {

using namespace fennick;

constexpr const char* kUsage =
    "usage: fennick_bench_snapshot --symbols N --out DIR\n"
    "Records a sweep over a deterministic market of N live USDT swaps into the new snapshot\n"
    "directory DIR, as fennick -snapshot-out does; the summary goes to standard output.\n";
constexpr const char* kBase = "http://127.0.0.1:18457";

// The market's answers, by request address.
class MarketTransport : public Transport {
 public:
  explicit MarketTransport(int symbols) {
    const auto list = testing::instrumentList(symbols, bench::kDatasetSeed);
    bodies_[std::string(kBase) + market::kInstrumentsPath] = testing::instrumentEnvelope(list);
    for (const testing::InstrumentEntry& e : list) {
      if (!e.selectable) continue;
      for (const IntervalBar& iv : kIntervals) {
        bodies_[market::candlesUrl(kBase, e.instId, iv.bar, kCandleLimit)] =
            testing::candleBodyOf(testing::walkCandles(e.instId, iv.bar, kCandleLimit));
      }
    }
  }

  Result<HttpResponse> get(const std::string& url, const GetOptions&) override {
    const auto it = bodies_.find(url);
    if (it == bodies_.end()) return fail(fmt::format("GET \"{}\": not in the market", url));
    return HttpResponse{200, it->second};
  }

 private:
  std::map<std::string, std::string> bodies_;
};

// The system environment with the market as its exchange and no pauses.
class OfflineEnv : public EnvWrapper {
 public:
  OfflineEnv(Env& target, Transport& market) : EnvWrapper(target), market_(market) {}
  Transport& exchange() override { return market_; }
  void sleep(std::chrono::milliseconds) override {}

 private:
  Transport& market_;
};

}  // namespace

int main(int argc, char** argv) {
  int symbols = -1;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag == "--symbols") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), symbols);
      if (ec != std::errc() || end != value.data() + value.size()) symbols = -1;
    } else if (flag == "--out") {
      out = value;
    }
  }
  if (symbols < 0 || out.empty() || argc != 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  MarketTransport market(symbols);
  SystemEnv system;
  OfflineEnv env(system, market);
  const std::vector<std::string> args{"-snapshot-out", out, "-out", "/dev/null"};
  return runFennick(args, env, kBase);
}
