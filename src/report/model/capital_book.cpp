// The pooled book of one result: equity booked at exit times, its drawdown, positions open at
// once, time in market and daily returns.
#include "report/model/capital_book.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "report/model/figures.hpp"

namespace fennick::report {

BookFigures pooledBook(std::vector<BookTrade>& trades, std::int64_t symbols, std::int64_t fromMs,
                       std::int64_t toMs) {
  BookFigures b;
  b.symbols = symbols;
  if (trades.empty() || symbols <= 0) return b;
  const double slices = static_cast<double>(symbols);
  for (const BookTrade& t : trades) {
    fromMs = std::min(fromMs, t.entryMs);
    toMs = std::max(toMs, t.exitMs);
  }

  // Equity by exit time: the peak starts at the capital itself, at the window's start.
  std::stable_sort(trades.begin(), trades.end(),
                   [](const BookTrade& a, const BookTrade& c) { return a.exitMs < c.exitMs; });
  double equity = 0;
  double peak = 0;
  std::int64_t peakAt = fromMs;
  std::int64_t ddPeakAt = fromMs;
  bool inWorst = false;
  for (const BookTrade& t : trades) {
    equity += t.roi / slices;
    if (equity >= peak) {
      if (inWorst) {
        b.drawdownMs = t.exitMs - ddPeakAt;
        inWorst = false;
      }
      peak = equity;
      peakAt = t.exitMs;
    } else if (peak - equity > b.maxDrawdownPct) {
      b.maxDrawdownPct = peak - equity;
      ddPeakAt = peakAt;
      inWorst = true;
    }
  }
  if (inWorst) {
    b.drawdownMs = trades.back().exitMs - ddPeakAt;
    b.recovered = false;
  }
  b.finalPct = equity;

  // Positions open at once, and the time at least one is: exits before entries at one time.
  std::vector<std::pair<std::int64_t, int>> events;
  events.reserve(trades.size() * 2);
  for (const BookTrade& t : trades) {
    events.emplace_back(t.entryMs, +1);
    events.emplace_back(t.exitMs, -1);
  }
  std::sort(events.begin(), events.end());
  std::int64_t open = 0;
  std::int64_t openSince = 0;
  std::int64_t inMarketMs = 0;
  for (const auto& [at, step] : events) {
    if (open == 0 && step > 0) openSince = at;
    open += step;
    if (open == 0 && step < 0) inMarketMs += at - openSince;
    b.maxOpen = std::max(b.maxOpen, open);
  }
  const std::int64_t windowMs = toMs - fromMs;
  b.timeInMarket =
      windowMs > 0 ? static_cast<double>(inMarketMs) / static_cast<double>(windowMs) : 1;

  // Daily returns over every day of the window, days without an exit at 0.
  const std::int64_t firstDay = utcDay(fromMs);
  const std::int64_t lastDay = utcDay(toMs);
  b.days = lastDay - firstDay + 1;
  if (b.days > kMaxBookDays) return b;  // memory stays bounded whatever the times
  std::vector<double> daily(static_cast<std::size_t>(b.days), 0.0);
  for (const BookTrade& t : trades)
    daily[static_cast<std::size_t>(utcDay(t.exitMs) - firstDay)] += t.roi / slices;
  if (b.days >= 2) {
    const double n = static_cast<double>(b.days);
    double sum = 0;
    for (double r : daily) sum += r;
    const double mean = sum / n;
    double squares = 0;
    double downside = 0;
    for (double r : daily) {
      squares += (r - mean) * (r - mean);
      if (r < 0) downside += r * r;
    }
    const double annual = std::sqrt(365.0);
    const double sd = std::sqrt(squares / (n - 1));
    if (sd > 0) b.sharpe = mean / sd * annual;
    const double dd = std::sqrt(downside / n);
    if (dd > 0) b.sortino = mean / dd * annual;
  }
  return b;
}

}  // namespace fennick::report
