// History mode's series against a fake exchange: paging back over real and generated series,
// the window's edges, unconfirmed candles, pages that overlap, come back empty or bring nothing
// older, busy answers waited out without using an attempt, and a failing page named in the
// error. Pauses are recorded by the test environment, never slept.
#include <gtest/gtest.h>

#include <map>

#include "format/grid.hpp"
#include "market/candles.hpp"
#include "market/history.hpp"
#include "support/fake_exchange.hpp"
#include "support/history_market.hpp"
#include "support/test_env.hpp"
#include "sweep/series_source.hpp"

namespace fennick {
namespace {

using testing::FakeExchange;
using testing::HistoryMarket;
using testing::MarketRow;
using testing::Reply;

constexpr const IntervalBar& k1h = kIntervals[5];
constexpr const IntervalBar& k5m = kIntervals[2];
constexpr std::int64_t kHourMs = 3'600'000;

// What the exchange's rows stand for, oldest first.
std::vector<Candle> candlesOf(const std::vector<MarketRow>& rows) {
  std::vector<Candle> out;
  for (const MarketRow& r : rows) {
    Candle c;
    c.OpenTime = r.openTime;
    double* f[] = {&c.Open, &c.High, &c.Low, &c.Close, &c.Volume};
    for (std::size_t i = 0; i < 5; ++i) *f[i] = std::stod(r.values[i]);
    out.push_back(c);
  }
  return out;
}

// One series of `source` read whole, as the sweep reads it: its error, or its candles (with
// "candles too few: N" below 80).
market::CandleResult readWhole(SeriesSource& source, Env& env, std::string_view inst,
                               const IntervalBar& iv) {
  SeriesRead got = source.series(env, inst, iv);
  if (got.error) return {{}, got.error};
  std::vector<Candle> all;
  for (;;) {
    auto piece = got.candles->next();
    if (!piece) return {{}, piece.error()};
    if (piece->empty()) break;
    all.insert(all.end(), piece->begin(), piece->end());
  }
  return market::finishSeries(std::move(all));
}

class HistorySourceTest : public ::testing::Test {
 protected:
  market::CandleResult series(int days, const IntervalBar& iv, std::string inst = "BTC-USDT-SWAP") {
    auto source = historyCandles(ex_.base(), days, nullptr);
    return readWhole(*source, env_, inst, iv);
  }
  int historyRequests() const { return ex_.requestCount(testing::kHistoryPathOnly); }

  FakeExchange ex_;
  HistoryMarket market_;
  testing::TestEnv env_;
};

TEST_F(HistorySourceTest, PagesBackOverARealSeriesUntilTheWindowIsCovered) {
  // 600 real hourly candles; 20 days are the newest 480. The latest request brings 300, two
  // history pages of 100 reach past the window's start.
  const auto rows = testing::realSeries("BTC_USDT-1h.json");
  ASSERT_EQ(rows.size(), 600u);
  market_.set("BTC-USDT-SWAP", "1H", rows);
  market_.install(ex_);
  const market::CandleResult got = series(20, k1h);
  ASSERT_FALSE(got.error) << got.error->message;
  const auto all = candlesOf(rows);
  EXPECT_EQ(got.candles, std::vector<Candle>(all.end() - 480, all.end()));
  EXPECT_EQ(ex_.candleRequests(), 1);
  EXPECT_EQ(historyRequests(), 2);
  const auto seen = ex_.requests();
  EXPECT_EQ(seen[1].params.at("after"), std::to_string(rows[300].openTime));
  EXPECT_EQ(seen[2].params.at("after"), std::to_string(rows[200].openTime));
  EXPECT_TRUE(env_.pauses().empty());
}

TEST_F(HistorySourceTest, PagesOf300RowsAreTakenAsTheyCome) {
  market_.historyPageSize = 300;
  const auto rows =
      testing::generatedSeries(7, kHourMs, 5000, 1'700'000'000'000 - 1'700'000'000'000 % kHourMs);
  market_.set("BTC-USDT-SWAP", "1H", rows);
  market_.install(ex_);
  const market::CandleResult got = series(100, k1h);  // 2,400 candles
  ASSERT_FALSE(got.error) << got.error->message;
  EXPECT_EQ(got.candles.size(), 2400u);
  EXPECT_EQ(got.candles.front().OpenTime, rows[5000 - 2400].openTime);
  EXPECT_EQ(historyRequests(), 8);  // 300 + 8 × 300 reach past 2,400
}

TEST_F(HistorySourceTest, TheWindowHoldsOneCandleExactlyDaysAfterTheNewestOutAndTheNextIn) {
  // Five-minute bars: one day back from the newest open time is out, 287 bars back is in.
  const std::int64_t newest = 1'644'170'100'000;
  const auto rows = testing::generatedSeries(3, k5m.ms, 2000, newest);
  market_.set("BTC-USDT-SWAP", "5m", rows);
  market_.install(ex_);
  struct Case {
    int days;
    std::size_t candles;
  };
  for (const Case c : {Case{1, 288}, Case{2, 576}, Case{6, 1728}}) {
    SCOPED_TRACE(c.days);
    const market::CandleResult got = series(c.days, k5m);
    ASSERT_FALSE(got.error) << got.error->message;
    ASSERT_EQ(got.candles.size(), c.candles);
    EXPECT_EQ(got.candles.front().OpenTime, newest - c.days * market::kDayMs + k5m.ms);
    EXPECT_EQ(got.candles.back().OpenTime, newest);
  }
  // One day of hourly bars is 24 candles: the usual row for too few.
  const auto hourly = testing::generatedSeries(4, kHourMs, 400, newest - newest % kHourMs);
  market_.set("BTC-USDT-SWAP", "1H", hourly);
  const market::CandleResult few = series(1, k1h);
  ASSERT_TRUE(few.error);
  EXPECT_EQ(few.error->message, "candles too few: 24");
}

TEST_F(HistorySourceTest, UnconfirmedCandlesAreLeftOut) {
  auto rows = testing::generatedSeries(5, kHourMs, 400, 1'644'166'800'000);
  rows.back().confirmed = false;  // the bar still forming
  market_.set("BTC-USDT-SWAP", "1H", rows);
  market_.install(ex_);
  const market::CandleResult got = series(10, k1h);
  ASSERT_FALSE(got.error) << got.error->message;
  ASSERT_EQ(got.candles.size(), 240u);
  EXPECT_EQ(got.candles.back().OpenTime, rows[398].openTime);  // the newest confirmed one
}

// A history endpoint answering its n-th request with the n-th of `pages` (rows given as
// indices of `rows`, newest first), and the last one after them.
void scriptHistory(FakeExchange& ex, const std::vector<MarketRow>& rows,
                   const std::vector<std::pair<int, int>>& pages) {
  std::vector<Reply> replies;
  for (const auto& [from, to] : pages) {
    std::vector<MarketRow> page;
    for (int i = to; i >= from; --i) page.push_back(rows[static_cast<std::size_t>(i)]);
    replies.emplace_back(200, testing::marketBody(page));
  }
  ex.on(testing::kHistoryPathOnly, testing::replySequence(std::move(replies)));
}

TEST_F(HistorySourceTest, OverlappingEmptyAndStuckPagesEndThePaging) {
  const auto rows = testing::generatedSeries(9, kHourMs, 400, 1'644'166'800'000);
  std::vector<MarketRow> latest(rows.begin() + 300, rows.end());
  std::reverse(latest.begin(), latest.end());
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pages;  // index ranges, inclusive; (1, 0) is empty
    std::size_t candles;
    int requests;
  };
  const std::vector<Case> cases = {
      // Pages overlapping their neighbours by 50 rows: every candle once.
      {"overlap", {{200, 349}, {120, 249}, {1, 0}}, 280, 3},
      // An empty page: what came so far is the series.
      {"empty", {{200, 299}, {1, 0}}, 200, 2},
      // A page that brings nothing older than what came: no endless loop.
      {"stuck", {{250, 299}, {250, 299}}, 150, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeExchange ex;
    ex.onCandles(std::vector<Reply>{Reply(200, testing::marketBody(latest))});
    scriptHistory(ex, rows, c.pages);
    testing::TestEnv env;  // its connection goes before the exchange does
    auto source = historyCandles(ex.base(), 30, nullptr);
    const market::CandleResult got = readWhole(*source, env, "BTC-USDT-SWAP", k1h);
    ASSERT_FALSE(got.error) << got.error->message;
    EXPECT_EQ(got.candles.size(), c.candles);
    for (std::size_t i = 1; i < got.candles.size(); ++i) {
      ASSERT_EQ(got.candles[i].OpenTime - got.candles[i - 1].OpenTime, kHourMs);
    }
    EXPECT_EQ(ex.requestCount(testing::kHistoryPathOnly), c.requests);
  }
}

TEST_F(HistorySourceTest, BusyAnswersAreWaitedOutWithoutUsingAnAttempt) {
  const auto rows = testing::generatedSeries(11, kHourMs, 400, 1'644'166'800'000);
  market_.set("BTC-USDT-SWAP", "1H", rows);
  market_.install(ex_);
  HistoryMarket& m = market_;
  int busy = 4;  // the first four history requests meet the limit
  ex_.on(testing::kHistoryPathOnly, [&](const httplib::Request& req) {
    if (busy-- > 0) return Reply(429, testing::kTooManyRequests);
    std::map<std::string, std::string> p;
    for (const auto& [k, v] : req.params) p.emplace(k, v);
    return Reply(200, m.historyBody(p));
  });
  const market::CandleResult got = series(15, k1h);
  ASSERT_FALSE(got.error) << got.error->message;
  EXPECT_EQ(got.candles.size(), 360u);
  EXPECT_EQ(env_.pauses(), (std::vector<std::int64_t>{1000, 2000, 4000, 8000}));
}

TEST_F(HistorySourceTest, BusyWaitsStopAtAMinutePerPageAndThenUseAttempts) {
  ex_.onCandles(std::vector<Reply>{Reply(429, testing::kTooManyRequests)});
  const market::CandleResult got = series(12, k1h);
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->message,
            "history page 1 (latest candles): okx code=50011 msg=Too Many Requests");
  // 55 s of busy waits (the next 8 s would pass a minute), then the attempts and their pauses.
  EXPECT_EQ(env_.pauses(), (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 8000, 8000, 8000,
                                                      8000, 8000, 500, 1000, 1500}));
}

TEST_F(HistorySourceTest, AFailingPageMakesTheSeriesOneErrorNamingThePage) {
  const auto rows = testing::generatedSeries(13, kHourMs, 1000, 1'644'166'800'000);
  market_.set("BTC-USDT-SWAP", "1H", rows);
  market_.install(ex_);
  HistoryMarket& m = market_;
  int good = 1;
  ex_.on(testing::kHistoryPathOnly, [&](const httplib::Request& req) {
    if (good-- <= 0) return Reply(200, R"({"code":"1","msg":"x","data":[]})");
    std::map<std::string, std::string> p;
    for (const auto& [k, v] : req.params) p.emplace(k, v);
    return Reply(200, m.historyBody(p));
  });
  const market::CandleResult got = series(20, k1h);
  ASSERT_TRUE(got.error);
  EXPECT_TRUE(got.candles.empty());
  EXPECT_EQ(got.error->message,
            "history page 3 (after " + std::to_string(rows[600].openTime) + "): okx code=1 msg=x");
  EXPECT_EQ(env_.pauses(), (std::vector<std::int64_t>{500, 1000, 1500}));
}

TEST_F(HistorySourceTest, DefaultDownloadsTreatABusyAnswerAsAnyFailedAttempt) {
  ex_.onCandles(std::vector<Reply>{Reply(429, testing::kTooManyRequests)});
  const market::CandleResult got =
      market::fetchOKXCandles(env_, ex_.base(), "BTC-USDT-SWAP", "1H", kCandleLimit);
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->message, "okx code=50011 msg=Too Many Requests");
  EXPECT_EQ(env_.pauses(), (std::vector<std::int64_t>{500, 1000, 1500}));
  EXPECT_EQ(ex_.candleRequests(), 3);
}

}  // namespace
}  // namespace fennick
