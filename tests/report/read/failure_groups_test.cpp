// Grouping failed downloads: the request's own symbol and bar code in an error text become
// {symbol} and {bar}, so one transport error over many requests is one group.
#include <gtest/gtest.h>

#include "report/read/input_pass.hpp"
#include "report/read/row_aggregator.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

TEST(FailureText, ReplacesTheRequestsOwnSymbolAndBar) {
  struct Case {
    std::string error;
    std::string inst;
    std::string bar;
    std::string grouped;
  };
  const Case cases[] = {
      {"GET \"https://www.okx.com/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1H&limit=300\": "
       "Timeout was reached",
       "BTC-USDT-SWAP", "1H",
       "GET \"https://www.okx.com/api/v5/market/candles?instId={symbol}&bar={bar}&limit=300\": "
       "Timeout was reached"},
      {"http 429 Too Many Requests", "BTC-USDT-SWAP", "1m", "http 429 Too Many Requests"},
      {"candles too few: 12", "ETH-USDT-SWAP", "5m", "candles too few: 12"},
      {"okx code=51001 msg=Instrument ID BTC-USDT-SWAP doesn't exist", "BTC-USDT-SWAP", "1m",
       "okx code=51001 msg=Instrument ID {symbol} doesn't exist"},
      // Another symbol's name and a bar value that merely starts alike stay as they are.
      {"x?instId=ETH-USDT-SWAP&bar=1mo", "BTC-USDT-SWAP", "1m", "x?instId=ETH-USDT-SWAP&bar=1mo"},
      {"bar=15m then bar=1m", "A", "1m", "bar=15m then bar={bar}"},
      // The bar code in every form a text names it, address and words alike.
      {"GET \"https://h/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=1H&limit=300\": the "
       "snapshot holds no answer for instrument BTC-USDT-SWAP at bar 1H",
       "BTC-USDT-SWAP", "1H",
       "GET \"https://h/api/v5/market/candles?instId={symbol}&bar={bar}&limit=300\": the "
       "snapshot holds no answer for instrument {symbol} at bar {bar}"},
      {"bar: 5m, bar \"5m\", bar='5m'", "A", "5m", "bar: {bar}, bar \"{bar}\", bar='{bar}'"},
      // Words that merely end in "bar", and a value that goes on, stay.
      {"crowbar 1m, bar 1ms, bar1m", "A", "1m", "crowbar 1m, bar 1ms, bar1m"},
      {"", "BTC-USDT-SWAP", "1m", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureGroupText(c.error, c.inst, c.bar), c.grouped) << c.error;
}

TEST(FailureText, OneTransportErrorOverManyRequestsIsOneGroup) {
  RowAggregator rows;
  RowLineParser parser;
  for (const std::string inst : {"A-USDT-SWAP", "B-USDT-SWAP"}) {
    for (const auto& [label, bar] : {std::pair{"1m", "1m"}, std::pair{"2h", "2H"}}) {
      const std::string line = *encodeRow(
          testing::errorRow(inst, label,
                            "GET \"https://h/api/v5/market/candles?instId=" + inst + "&bar=" + bar +
                                "&limit=300\": Couldn't connect to server"));
      rows.add(**parser.parse(line), "f");
    }
  }
  ASSERT_EQ(rows.failures().size(), 1u);
  EXPECT_EQ(rows.failures()[0].count, 4);
  EXPECT_EQ(rows.failures()[0].intervals, (1u << 0) | (1u << 6));
  EXPECT_EQ(rows.failures()[0].error,
            "GET \"https://h/api/v5/market/candles?instId={symbol}&bar={bar}&limit=300\": Couldn't "
            "connect to server");
}

TEST(FailureText, DistinctTextsAreBounded) {
  RowAggregator rows;
  RowLineParser parser;
  const std::size_t n = RowAggregator::kMaxFailureGroups + 50;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string line = *encodeRow(testing::errorRow(
        "A" + std::to_string(i) + "-USDT-SWAP", "1m", "error number " + std::to_string(i)));
    rows.add(**parser.parse(line), "f");
  }
  ASSERT_EQ(rows.failures().size(), RowAggregator::kMaxFailureGroups + 1);
  EXPECT_EQ(rows.failures().back().error, RowAggregator::kOtherFailures);
  EXPECT_EQ(rows.failures().back().count, 50);
  EXPECT_EQ(rows.errorRows(), static_cast<std::int64_t>(n));
}

}  // namespace
}  // namespace fennick::report
