// The pooled book of a result: equity booked at exits, its largest drawdown and how long it
// lasted, positions open at once, time in market, and the daily Sharpe and Sortino ratios.
#include <gtest/gtest.h>

#include <vector>

#include "report/model/capital_book.hpp"

namespace fennick::report {
namespace {

constexpr std::int64_t kHour = 3600000;
constexpr std::int64_t kDay = 24 * kHour;

TEST(CapitalBook, EquityDrawdownOpenPositionsAndTimeInMarket) {
  // Two slices: +10 at 2 h is +5 % of the book, -30 at 3 h is -15 %, +4 at 5 h is +2 %. The
  // peak of +5 % at 2 h is never regained: a drawdown of 15 from 2 h to the last exit at 5 h.
  // The first two trades overlap: 2 open at once; open from 0 to 3 h and 4 to 5 h of 6 h.
  std::vector<BookTrade> trades{
      {4 * kHour, 5 * kHour, 4}, {kHour, 3 * kHour, -30}, {0, 2 * kHour, 10}};
  const BookFigures b = pooledBook(trades, 2, 0, 6 * kHour);
  EXPECT_EQ(b.symbols, 2);
  EXPECT_DOUBLE_EQ(b.finalPct, -8);
  EXPECT_DOUBLE_EQ(b.maxDrawdownPct, 15);
  EXPECT_EQ(b.drawdownMs, 3 * kHour);
  EXPECT_FALSE(b.recovered);
  EXPECT_EQ(b.maxOpen, 2);
  EXPECT_NEAR(b.timeInMarket, 4.0 / 6.0, 1e-12);
  EXPECT_EQ(b.days, 1);
  EXPECT_FALSE(b.sharpe);
  EXPECT_FALSE(b.sortino);
}

TEST(CapitalBook, ASteadyLoserHasItsWholeLossAsDrawdown) {
  // The rows' drawdown counts only falls below a positive peak; the book's starts at the
  // capital, so -150 and -160 over one symbol are a drawdown of 310 that was never regained.
  std::vector<BookTrade> trades{{0, kHour, -150}, {kHour, 2 * kHour, -160}};
  const BookFigures b = pooledBook(trades, 1, 0, 2 * kHour);
  EXPECT_DOUBLE_EQ(b.maxDrawdownPct, 310);
  EXPECT_EQ(b.drawdownMs, 2 * kHour);
  EXPECT_FALSE(b.recovered);
  EXPECT_EQ(b.maxOpen, 1) << "one exits as the next enters";
}

TEST(CapitalBook, DailyReturnsOverEveryDayOfTheWindow) {
  // Days of +2, -1, +2 and one without an exit: mean 0.75, standard deviation 1.5, downside
  // deviation sqrt(1 / 4) = 0.5; times sqrt(365).
  std::vector<BookTrade> trades{
      {0, kHour, 2}, {kDay, kDay + kHour, -1}, {2 * kDay, 2 * kDay + kHour, 2}};
  const BookFigures b = pooledBook(trades, 1, 0, 3 * kDay + kHour);
  EXPECT_EQ(b.days, 4);
  ASSERT_TRUE(b.sharpe);
  ASSERT_TRUE(b.sortino);
  EXPECT_NEAR(*b.sharpe, 0.5 * 19.1049731745428, 1e-9);
  EXPECT_NEAR(*b.sortino, 1.5 * 19.1049731745428, 1e-9);
  EXPECT_EQ(b.drawdownMs, 2 * kDay) << "from the first exit's peak to the third exit";
  EXPECT_TRUE(b.recovered);
  // No losing day: no downside to divide by.
  std::vector<BookTrade> gains{{0, kHour, 2}, {kDay, kDay + kHour, 1}};
  const BookFigures g = pooledBook(gains, 1, 0, kDay + kHour);
  EXPECT_TRUE(g.sharpe);
  EXPECT_FALSE(g.sortino);
}

}  // namespace
}  // namespace fennick::report
