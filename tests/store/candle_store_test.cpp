// Opening a candle store: processes (here, threads with a connection each) that make a new store
// at the same moment all get it, and none takes the half-made file for a foreign one.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "store/candle_store.hpp"
#include "support/scratch_dir.hpp"

namespace fennick::store {
namespace {

TEST(CandleStore, OpenersRacingToMakeANewStoreAllGetIt) {
  testing::ScratchDir dir;
  for (int round = 0; round < 40; ++round) {
    const std::string path = dir.path() / ("candles-" + std::to_string(round) + ".db");
    std::array<std::string, 4> failures;
    std::atomic<int> ready{0};
    std::array<std::thread, 4> openers;
    for (std::size_t i = 0; i < openers.size(); ++i) {
      openers[i] = std::thread([&, i] {
        ++ready;
        while (ready < static_cast<int>(openers.size())) std::this_thread::yield();
        auto store = CandleStore::open(path, false);
        if (!store) failures[i] = store.error().message;
      });
    }
    for (auto& t : openers) t.join();
    for (const std::string& f : failures) EXPECT_EQ(f, "") << "round " << round;
  }
}

}  // namespace
}  // namespace fennick::store
