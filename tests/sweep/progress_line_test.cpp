// The terminal status line: its text, the estimate of the time left, the redraw throttle and
// the clearing before the summary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "format/grid.hpp"
#include "support/test_env.hpp"
#include "sweep/progress_line.hpp"

namespace fennick {
namespace {

using namespace std::chrono_literals;

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string drain() {
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) s.append(buf, n);
    return s;
  }
};

TEST(ProgressLine, ShowsProgressAndEstimatesTheTimeLeft) {
  Pipe pipe;
  testing::TestEnv env;
  auto& now = env.steadyClock;
  ProgressLine line(env, pipe.fds[1]);
  line.sweepStarting(2);
  EXPECT_EQ(line.text(), "fennick: 0/2 symbols | failed 0 | rows 0 | 0:00 elapsed, ~--:-- left");
  line.downloadStarting(0, "BTC-USDT-SWAP", kIntervals[0]);
  now += 2s;
  line.downloadDone(nullptr, 24);
  line.downloadStarting(0, "BTC-USDT-SWAP", kIntervals[1]);
  now += 2s;
  const Error failed{"okx code=1 msg=x"};
  line.downloadDone(&failed, 25);
  // 2 of 2 x kIntervalCount downloads in 4 s: the rest at 2 s each.
  const int left = (2 * kIntervalCount - 2) * 2;
  EXPECT_EQ(line.text(),
            fmt::format("fennick: 0/2 symbols BTC-USDT-SWAP 3m | failed 1 | rows 25 | 0:04 "
                        "elapsed, ~{}:{:02} left",
                        left / 60, left % 60));
  line.symbolDone(1);
  EXPECT_EQ(line.text().rfind("fennick: 1/2 symbols", 0), 0u);
}

TEST(ProgressLine, RedrawsAtMostFourTimesASecondAndClearsAtTheEnd) {
  Pipe pipe;
  testing::TestEnv env;
  auto& now = env.steadyClock;
  ProgressLine line(env, pipe.fds[1]);
  line.sweepStarting(1);
  for (int i = 0; i < 10; ++i) line.downloadDone(nullptr, i);  // all within the same instant
  std::string drawn = pipe.drain();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 1) << drawn;
  now += 300ms;
  line.downloadDone(nullptr, 11);
  drawn = pipe.drain();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 1);
  EXPECT_NE(drawn.find("rows 11"), std::string::npos);
  line.sweepFinished();
  EXPECT_EQ(pipe.drain(), "\r\x1b[K");
  line.sweepFinished();  // nothing left to clear
  EXPECT_EQ(pipe.drain(), "");
}

TEST(ProgressLine, ShowsAnInstrumentIdsControlBytesEscaped) {
  Pipe pipe;
  testing::TestEnv env;
  ProgressLine line(env, pipe.fds[1]);
  line.sweepStarting(1);
  // A title change, a colour change, a C1 control and a stray byte from a hostile exchange.
  line.downloadStarting(0, "X\x1b]0;pwned\x07\x1b[31mY\xC2\x9b\xE9-USDT-SWAP", kIntervals[0]);
  const std::string text = line.text();
  EXPECT_EQ(text.substr(0, text.find(" | ")),
            "fennick: 0/1 symbols X\\x1b]0;pwned\\x07\\x1b[31mY\\u009b\\xe9-USDT-SWAP 1m");
  const std::string drawn = pipe.drain();
  // Only the line's own clearing sequence reaches the terminal.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\x1b'), 1) << drawn;
  EXPECT_EQ(drawn.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace fennick
