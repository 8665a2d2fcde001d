// One candle answer's body to a series, as the sweep and the report both read it: the quick and
// the general path give the same series, and a failed answer says why.
#include "market/candle_answer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/candle_body.hpp"

namespace fennick::market {
namespace {

TEST(CandleAnswer, GoodAnswersGiveTheirSeriesOldestFirst) {
  const auto candles = testing::makeCandles(100);
  // A plain good answer, and one whose message is escaped.
  for (const std::string& body :
       {testing::candleBodyOf(candles), testing::candleBodyOf(candles, "0", "\\u006f\\u006b")}) {
    CandleResp scratch;
    auto series = candlesOfBody(body, scratch);
    ASSERT_TRUE(series) << series.error();
    EXPECT_FALSE(series->error);
    EXPECT_EQ(series->candles, candles);
  }
}

TEST(CandleAnswer, FailedAnswersSayWhy) {
  struct Case {
    std::string body;
    bool retried;       // the download is worth another attempt
    std::string error;  // its text
  };
  const Case cases[] = {
      {testing::makeCandleBody(100, "51001", "Instrument ID doesn't exist"), true,
       "okx code=51001 msg=Instrument ID doesn't exist"},
      {"<html>busy</html>", true, ""},
      {testing::makeCandleBody(79), false, "candles too few: 79"},
  };
  for (const Case& c : cases) {
    CandleResp scratch;
    auto series = candlesOfBody(c.body, scratch);
    if (c.retried) {
      ASSERT_FALSE(series) << c.body;
      if (!c.error.empty()) {
        EXPECT_EQ(series.error().message, c.error);
      }
    } else {
      ASSERT_TRUE(series) << series.error();
      ASSERT_TRUE(series->error);
      EXPECT_EQ(series->error->message, c.error);
    }
  }
}

}  // namespace
}  // namespace fennick::market
