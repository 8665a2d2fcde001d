// The host-wide rate limit's state file: slots per lane within a sliding window, shared by two
// holders of the same file as two processes share it, and a damaged file started afresh.
#include "base/host_rate_limit.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "support/scratch_dir.hpp"

namespace fennick {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

Clock::time_point at(std::int64_t ms) {
  return Clock::time_point(milliseconds(1'000'000 + ms));
}

TEST(HostRateLimit, TwoHoldersOfOneFileShareEachLanesSlots) {
  testing::ScratchDir dir;
  const std::string path = dir.path() / "limits";
  auto a = HostRateLimit::open(path);
  auto b = HostRateLimit::open(path);
  ASSERT_TRUE(a && b);
  struct Step {
    HostRateLimit* who;
    int lane;
    std::int64_t at;
    std::int64_t wait;  // what it is told
  };
  const std::vector<Step> steps = {
      {&*a, 0, 0, 0},    {&*b, 0, 10, 0},
      {&*a, 0, 20, 0},   {&*b, 0, 30, 1970},  // three in the window: wait for the first to leave it
      {&*a, 1, 30, 0},                        // another lane has its own slots
      {&*b, 0, 1999, 1}, {&*b, 0, 2000, 0},
      {&*a, 0, 2005, 5}, {&*a, 0, 2010, 0},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    auto wait = s.who->tryTake(s.lane, 3, milliseconds(2000), at(s.at));
    ASSERT_TRUE(wait) << wait.error();
    EXPECT_EQ(wait->count(), s.wait);
  }
}

TEST(HostRateLimit, ADamagedFileAndTimesFromBeforeARestartFreeTheSlots) {
  testing::ScratchDir dir;
  const std::string path = dir.path() / "limits";
  {
    auto a = HostRateLimit::open(path);
    ASSERT_TRUE(a);
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(a->tryTake(0, 2, milliseconds(2000), at(5000))->count(), 0);
    EXPECT_EQ(a->tryTake(0, 2, milliseconds(2000), at(5000))->count(), 2000);
    // The clock started again lower (a restart): the times kept lie in its future.
    EXPECT_EQ(a->tryTake(0, 2, milliseconds(2000), at(100))->count(), 0);
  }
  ASSERT_TRUE(writeFile(path, "not a state file"));
  auto b = HostRateLimit::open(path);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->tryTake(0, 1, milliseconds(2000), at(0))->count(), 0);
  EXPECT_EQ(b->tryTake(0, 1, milliseconds(2000), at(1))->count(), 1999);
}

}  // namespace
}  // namespace fennick
