// Reading rows and trades as fennick writes them, and the reasons given for lines that are not
// rows or trades.
#include <gtest/gtest.h>

#include <string>

#include "format/grid.hpp"
#include "report/read/record_lines.hpp"
#include "report/read/trade_aggregator.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::comboRow;
using testing::errorRow;
using testing::trade;

// Dereferences the result unchecked, so the row passed in must be one that encodeRow accepts.
std::string encoded(const Row& r) {
  return *encodeRow(r);
}
std::string encoded(const Trade& t) {
  return *encodeTrade(t);
}

// One parser reads the whole grid, so nothing of one row may leak into the next. The line is made
// by the writer itself, which ties the two formats together.
TEST(RowLine, ReadsCombinationRowsOfEveryGridPoint) {
  RowLineParser parser;
  for (int s = 0; s < kStrategyCount; ++s) {
    for (int i = 0; i < kIntervalCount; ++i) {
      for (int t = 0; t < kThresholdCount; ++t) {
        const Row r = comboRow("BTC-USDT-SWAP", intervalLabel(i), strategyName(s),
                               thresholdValue(t), 7, 3, -12.34, 20.5);
        const std::string text = encoded(r);  // the row's texts are views of the line
        auto row = parser.parse(text);
        ASSERT_TRUE(row) << row.error();
        EXPECT_FALSE((*row)->isError);
        // The parser gives strategy, interval and threshold as positions in the grid, not as text
        // or a double, so all three can be compared through one index.
        EXPECT_EQ(comboIndex({(*row)->strategy, (*row)->interval, (*row)->threshold}),
                  comboIndex({s, i, t}));
        EXPECT_EQ((*row)->metrics.Trades, 7);
        EXPECT_EQ((*row)->metrics.Wins, 3);
        // The fixture is given only 7 trades and 3 wins; the 4 losses are the rest.
        EXPECT_EQ((*row)->metrics.Losses, 4);
        // Exact equality is meant: a double must survive being written as text and read back
        // without losing a bit.
        EXPECT_EQ((*row)->metrics.RealizedROI, -12.34);
        EXPECT_EQ((*row)->metrics.MaxDrawdown, 20.5);
        EXPECT_EQ((*row)->instId, "BTC-USDT-SWAP");
        EXPECT_EQ((*row)->runAt, "2026-01-02T03:04:05Z");
        EXPECT_EQ((*row)->host, "worker-a");
      }
    }
  }
}

TEST(RowLine, ReadsErrorRowsWithEscapedTexts) {
  RowLineParser parser;
  // Mixes what JSON must escape (quotes, tab, \x01) with U+2028 and the byte FF, which is never
  // valid in UTF-8. The space after \xFF is needed: a hex escape takes every hex digit that
  // follows, so it would swallow the "e" of "end".
  const std::string text =
      "Get \"https://x/api?instId=A&bar=1H\": <eof> \xE2\x80\xA8 tab\t\x01 \xFF end";
  const std::string line =
      encoded(errorRow("A<&>-USDT-SWAP", "1h", text, "2026-01-02T03:04:05+08:00", "host&<>"));
  auto row = parser.parse(line);
  ASSERT_TRUE(row) << row.error();
  EXPECT_TRUE((*row)->isError);
  EXPECT_EQ((*row)->interval, 5);
  // The writer replaces the invalid byte with U+FFFD; everything else comes back as written.
  EXPECT_EQ((*row)->error,
            "Get \"https://x/api?instId=A&bar=1H\": <eof> \xE2\x80\xA8 tab\t\x01 \xEF\xBF\xBD end");
  EXPECT_EQ((*row)->instId, "A<&>-USDT-SWAP");
  EXPECT_EQ((*row)->host, "host&<>");

  // A failed download whose error text was empty has no "error" member at all.
  const std::string silentLine = encoded(errorRow("B-USDT-SWAP", "2h", ""));
  auto silent = parser.parse(silentLine);
  ASSERT_TRUE(silent) << silent.error();
  // The empty strategy marks a failed download, not the presence of an error text, so the row is
  // still an error row and its text reads as empty.
  EXPECT_TRUE((*silent)->isError);
  EXPECT_EQ((*silent)->error, "");
}

TEST(RowLine, SkipsMembersItDoesNotKnow) {
  RowLineParser parser;
  std::string text = encoded(comboRow("X-USDT-SWAP", "5m", "strategy1_refined", 0.3, 2, 1, 4.5));
  // Position 1 is just behind the opening brace, and the trailing comma joins the new member to
  // the first real one. The nested array, object and null make the parser skip a whole value, not
  // just up to the next comma or bracket.
  text.insert(1, R"("note":{"a":[1,2,{"b":null}]},)");
  auto row = parser.parse(text);
  ASSERT_TRUE(row) << row.error();
  EXPECT_EQ((*row)->metrics.RealizedROI, 4.5);
}

TEST(RowLine, NamesWhyALineIsNotARow) {
  const std::string good =
      encoded(comboRow("X-USDT-SWAP", "5m", "strategy1_refined", 0.3, 2, 1, 4.5));
  // Changes the first match in a copy of the good line. If the text is not found, the expectation
  // fails and replace() throws std::out_of_range, so a stale pattern cannot pass unnoticed.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // An empty reason means that the line must be accepted.
  struct Case {
    std::string line;
    std::string reason;
  };
  // Nearly every case is the good row with one change, so the reason belongs to that change. 2
  // wins and 1 loss make 3, not 2 trades; -1 and -1 do make -2, yet negative counts are refused
  // too. Columns count from 1, so the extra brace stands at size + 1. A long unknown name is cut
  // to its first 40 characters and "...".
  const Case cases[] = {
      {"not json", "invalid JSON at column 1: expected an object"},
      {good + "}",
       "invalid JSON at column " + std::to_string(good.size() + 1) + ": text after the object"},
      {replaced("\"run_at\"", "\"ran_at\""), "missing \"run_at\""},
      {replaced(R"("metrics":{"trades":2,)", R"("metrics":{)"),
       "missing \"trades\" in \"metrics\""},
      {replaced(R"("threshold":0.3)", R"("threshold":"0.3")"),
       "\"threshold\" is a string, not a number"},
      {replaced(R"("threshold":0.3)", R"("threshold":0.35)"), "threshold 0.35 is not in the grid"},
      {replaced(R"("interval":"5m")", R"("interval":"5M")"), "unknown interval \"5M\""},
      {replaced(R"("strategy":"strategy1_refined")", R"("strategy":"strategy3")"),
       "unknown strategy \"strategy3\""},
      {replaced(R"("wins":1,"losses":1)", R"("wins":2,"losses":1)"),
       "metrics do not add up: 2 trades, 2 wins, 1 losses"},
      {replaced(R"("trades":2,"wins":1,"losses":1)", R"("trades":-2,"wins":-1,"losses":-1)"),
       "metrics do not add up: -2 trades, -1 wins, -1 losses"},
      {replaced(R"("candles":300)", R"("candles":300.5)"), "\"candles\" is not an integer"},
      {replaced(R"("strategy":"strategy1_refined")", R"("strategy":"")"),
       // an empty strategy makes an error row, whose interval still has to be known
       ""},
      {good.substr(0, good.size() - 1) + R"(,"error":"boom"})",
       "combination row with an error text"},
      {replaced(R"("strategy":"strategy1_refined")",
                R"("strategy":"strategy1_refined_with_a_name_far_too_long_to_show_whole")"),
       "unknown strategy \"strategy1_refined_with_a_name_far_too_lo...\""},
  };
  // Shared by all cases on purpose: the accepted line comes after eleven refused ones, so a
  // refusal must leave nothing behind.
  RowLineParser parser;
  for (const Case& c : cases) {
    auto row = parser.parse(c.line);
    if (c.reason.empty()) {
      EXPECT_TRUE(row) << c.line;
      continue;
    }
    // Must stop here when a line is accepted, since error() may only be read from a failed result.
    ASSERT_FALSE(row) << c.line;
    EXPECT_EQ(row.error().message, c.reason) << c.line;
  }
}

TEST(TradeLine, ReadsTradesAsFennickWritesThem) {
  TradeLineParser parser;
  // The parser returns the reason's position in kExitReasons, so the loop index is also the
  // expected value.
  for (std::size_t r = 0; r < kExitReasons.size(); ++r) {
    const Trade t = trade("15m", "strategy2_baseline", 0.25, -7.5, 12, 2, kExitReasons[r]);
    // The encoded text is a temporary that is gone after this statement, so only numbers and flags
    // are read from the result below, no texts.
    auto line = parser.parse(encoded(t));
    ASSERT_TRUE(line) << line.error();
    // Positions count from 0: 15m is interval 3 and 0.25 is threshold 4.
    EXPECT_EQ(line->strategy, 2);
    EXPECT_EQ(line->interval, 3);
    EXPECT_EQ(line->threshold, 4);
    EXPECT_FALSE(line->isLong);
    EXPECT_EQ(line->holdBars, 12);
    EXPECT_EQ(line->realizedRoi, -7.5);
    EXPECT_EQ(line->tpHits, 2);
    EXPECT_EQ(line->exitReason, static_cast<int>(r));
  }
  // The low end of what is accepted: a hold of 0 bars and no take-profit hit.
  Trade tiny = trade("1m", "strategy1_baseline", 0.05, 0.01, 0, 0, "tp_full");
  tiny.EntryPrice = 1.2e-7;  // written in exponent form
  auto line = parser.parse(encoded(tiny));
  ASSERT_TRUE(line) << line.error();
  EXPECT_TRUE(line->isLong);
}

TEST(TradeLine, NamesWhyALineIsNotATrade) {
  const std::string good =
      encoded(trade("15m", "strategy1_baseline", 0.25, 3.5, 12, 1, "stop_loss"));
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    std::string line;
    std::string reason;
  };
  // The extreme 64-bit times are valid integers and must fall to the range check; subtracting them
  // first could overflow. 253402300800000 is the first millisecond of the year 10000, and
  // 1699999999999 is one millisecond before the entry. 1.7e12 is a whole number but refused for
  // its exponent, which a price may have.
  const Case cases[] = {
      {replaced(R"("exit_reason":"stop_loss")", R"("exit_reason":"margin_call")"),
       "unknown exit reason \"margin_call\""},
      {replaced(R"("side":"LONG")", R"("side":"long")"), "unknown side \"long\""},
      {replaced(R"("tp_hits":1)", R"("tp_hits":4)"), "tp_hits 4 is not 0 to 3"},
      {replaced(R"("hold_bars":12)", R"("hold_bars":-1)"), "hold_bars -1 is out of range"},
      {replaced(R"("hold_bars":12)", R"("hold_bars":1000000001)"),
       "hold_bars 1000000001 is out of range"},
      {replaced(R"("entry_rsi":28.5,)", ""), "missing \"entry_rsi\""},
      {replaced(R"("entry_price":1.25)", R"("entry_price":null)"),
       "\"entry_price\" is null, not a number"},
      {replaced(R"("entry_time":1700000000000)", R"("entry_time":1.7e12)"),
       "\"entry_time\" is not an integer"},
      {replaced(R"("entry_time":1700000000000)", R"("entry_time":-9223372036854775808)"),
       "entry_time -9223372036854775808 or exit_time 1700000720000 is not a time from 1970 to "
       "9999"},
      {replaced(R"("exit_time":1700000720000)", R"("exit_time":9223372036854775807)"),
       "entry_time 1700000000000 or exit_time 9223372036854775807 is not a time from 1970 to "
       "9999"},
      {replaced(R"("exit_time":1700000720000)", R"("exit_time":253402300800000)"),
       "entry_time 1700000000000 or exit_time 253402300800000 is not a time from 1970 to 9999"},
      {replaced(R"("exit_time":1700000720000)", R"("exit_time":1699999999999)"),
       "exit_time 1699999999999 is before entry_time 1700000000000"},
      {replaced(R"("threshold":0.25)", R"("threshold":0)"), "threshold 0 is not in the grid"},
      {replaced(R"("interval":"15m")", R"("interval":"")"), "unknown interval \"\""},
      // A row is not a trade.
      {encoded(comboRow("X-USDT-SWAP", "5m", "strategy1_refined", 0.3, 2, 1, 4.5)),
       "missing \"side\""},
  };
  TradeLineParser parser;
  for (const Case& c : cases) {
    auto line = parser.parse(c.line);
    // Unlike in the row test, every case here must be refused; an accepted line would need a skip
    // of its own.
    ASSERT_FALSE(line) << c.line;
    EXPECT_EQ(line.error().message, c.reason) << c.line;
  }
}

}  // namespace
}  // namespace fennick::report
