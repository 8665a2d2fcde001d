// The capital view of one result: its trades over every symbol as one book whose capital is split
// equally over the symbols with a row, each trade's realized ROI (net of fees unless ranked
// gross) booked at its exit time as a share of the whole book. From it the book's equity, its
// largest drawdown and how long it lasted, the most positions open at once, the share of the
// window with a position open, and daily returns with their Sharpe and Sortino ratios.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fennick::report {

// Daily returns are kept for windows of up to this many days (a century); longer ones get none.
inline constexpr std::int64_t kMaxBookDays = 36600;

// One trade of a book: when it was open and its ROI in the book's unit (percent of its slice).
struct BookTrade {
  std::int64_t entryMs = 0;
  std::int64_t exitMs = 0;
  double roi = 0;
};

struct BookFigures {
  std::int64_t symbols = 0;  // slices of the book
  double finalPct = 0;       // the book's gain over the window, percent of its capital
  // The largest fall of the equity below its running peak (which starts at 0, the capital
  // itself), in percent of the capital, and the time from that peak to when the equity regained
  // it, or to the last exit when it never did.
  double maxDrawdownPct = 0;
  std::int64_t drawdownMs = 0;
  bool recovered = true;
  std::int64_t maxOpen = 0;       // positions open at once, at most
  double timeInMarket = 0;        // share of the window with at least one position open
  std::int64_t days = 0;          // UTC days of the window, each with its return (0 without exits)
  std::optional<double> sharpe;   // mean / standard deviation of the daily returns x sqrt(365)
  std::optional<double> sortino;  // mean / downside deviation of the daily returns x sqrt(365)
};

// The book of `trades` (any order; sorted here) split over `symbols` slices, over the window
// `fromMs` to `toMs` (widened to the trades' own span when they reach outside it). Sharpe and
// Sortino need 2 days or more and some spread (some losing day, for Sortino).
BookFigures pooledBook(std::vector<BookTrade>& trades, std::int64_t symbols, std::int64_t fromMs,
                       std::int64_t toMs);

}  // namespace fennick::report
