// The least a sweep can do, for comparison with fennick: the same start-up, instrument list, HTTP
// client and 80 ms pauses, but candle bodies are neither decoded nor simulated nor written.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "format/grid.hpp"
#include "market/candles.hpp"
#include "market/instruments.hpp"
#include "sweep/symbols.hpp"
#include "sweep/system_env.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fennick_bench_reference http://127.0.0.1:PORT\n", stderr);
    return 2;
  }
  fennick::SystemEnv env;
  const std::string base = argv[1];
  auto instruments = fennick::market::fetchInstruments(env, base);
  if (!instruments) {
    std::fprintf(stderr, "fetch instruments failed: %s\n", instruments.error().message.c_str());
    return 2;
  }
  const std::vector<std::string> symbols = fennick::selectSymbols(*instruments, 0, 1, 0);

  long failed = 0;
  for (const std::string& symbol : symbols) {
    for (const fennick::IntervalBar& iv : fennick::kIntervals) {
      const std::string url =
          fennick::market::candlesUrl(base, symbol, iv.bar, fennick::kCandleLimit);
      auto got = env.exchange().get(url, fennick::GetOptions{});
      if (!got || got->status != 200) {
        ++failed;
        continue;
      }
      env.sleep(std::chrono::milliseconds(80));
    }
  }
  std::printf("{\"symbols\":%zu,\"failed\":%ld}\n", symbols.size(), failed);
  return 0;
}
