// The status line a sweep keeps on a terminal: symbols done, current download, failures, rows,
// elapsed time and an estimate of the time left, redrawn in place a few times a second.
#include "sweep/progress_line.hpp"

#include <fmt/format.h>
#include <sys/ioctl.h>

#include "base/display_text.hpp"
#include "base/file.hpp"
#include "format/grid.hpp"

namespace fennick {
namespace {

constexpr std::chrono::milliseconds kRedrawEvery{250};
constexpr std::string_view kClearLine = "\r\x1b[K";

std::string clockText(std::chrono::seconds s) {
  const long long t = s.count();
  if (t >= 3600) return fmt::format("{}:{:02}:{:02}", t / 3600, t / 60 % 60, t % 60);
  return fmt::format("{}:{:02}", t / 60, t % 60);
}

}  // namespace

ProgressLine::ProgressLine(Env& env, int fd) : env_(env), fd_(fd) {}

void ProgressLine::sweepStarting(std::size_t symbols) {
  symbols_ = symbols;
  start_ = env_.steadyNow();
  draw(true);
}

void ProgressLine::downloadStarting(std::size_t symbolIndex, std::string_view symbol,
                                    const IntervalBar& interval) {
  symbolsDone_ = symbolIndex;
  symbol_ = symbol;
  interval_ = interval.label;
  draw(false);
}

void ProgressLine::downloadDone(const Error* error, std::int64_t rowsWritten) {
  ++downloadsDone_;
  if (error) ++failed_;
  rows_ = rowsWritten;
  draw(false);
}

void ProgressLine::symbolDone(std::size_t symbolsDone) {
  symbolsDone_ = symbolsDone;
  draw(false);
}

void ProgressLine::sweepFinished() {
  if (drawn_) (void)writeWhole(fd_, kClearLine, "standard error");
  drawn_ = false;
}

std::string ProgressLine::text() const {
  using namespace std::chrono;
  const auto elapsed = duration_cast<seconds>(env_.steadyNow() - start_);
  const std::size_t total = symbols_ * kIntervals.size();
  std::string left = "--:--";
  if (downloadsDone_ > 0 && total >= downloadsDone_) {
    const double per = duration<double>(env_.steadyNow() - start_).count() / downloadsDone_;
    left = clockText(seconds(static_cast<long long>(per * (total - downloadsDone_) + 0.5)));
  }
  // Instrument ids come from the exchange: their control bytes are shown escaped, never sent.
  std::string current =
      symbol_.empty() ? "" : fmt::format(" {} {}", terminalSafe(symbol_), interval_);
  return fmt::format("fennick: {}/{} symbols{} | failed {} | rows {} | {} elapsed, ~{} left",
                     symbolsDone_, symbols_, current, failed_, rows_, clockText(elapsed), left);
}

void ProgressLine::draw(bool force) {
  const auto now = env_.steadyNow();
  if (!force && drawn_ && now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  drawn_ = true;
  std::string line = text();
  // A line wider than the terminal would wrap and could no longer be redrawn in place.
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) line = fitWidth(line, ws.ws_col - 1u);
  (void)writeWhole(fd_, std::string(kClearLine) + line, "standard error");
}

}  // namespace fennick
