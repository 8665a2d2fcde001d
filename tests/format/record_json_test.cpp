// Tests of the JSON text of the output records: member order and keys, the optional "error"
// member, escaping of identity fields, the indented summary and refusal of non-finite floats.
#include "format/record_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace fennick {
namespace {

// JSON has no notation for these values, so the encoders have to return an error for them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the identity fields alone. Strategy, threshold, candles, metrics and error keep their
// defaults, which the error row tests expect to see written as "" and 0.
Row identityRow() {
  Row row;
  row.RunAt = "2024-05-01T12:00:00+08:00";
  row.Host = "sweeper-3";
  row.Provider = "okx_public";
  row.InstID = "BTC-USDT-SWAP";
  row.Interval = "2h";
  return row;
}

// A successful result on top of the same identity; Error stays empty, so no "error" member is
// expected.
Row comboRow() {
  Row row = identityRow();
  row.Interval = "15m";
  row.Strategy = "strategy1_refined";
  row.Threshold = 0.15;
  row.Candles = 300;
  // The figures agree with each other: 4 wins and 3 losses make 7 trades, and 4 / 7 rounds to
  // 0.5714, a fraction and not a percentage.
  row.Metrics = Metrics{.Trades = 7,
                        .Wins = 4,
                        .Losses = 3,
                        .WinRate = 0.5714,
                        .RealizedROI = 14.95,
                        .MaxDrawdown = 6.2};
  return row;
}

Trade sampleTrade() {
  Trade t;
  t.RunAt = "2024-05-01T12:00:00Z";
  t.Host = "box";
  t.Provider = "okx_public";
  t.InstID = "PEPE-USDT-SWAP";
  t.Interval = "1h";
  t.Strategy = "strategy2_baseline";
  t.Threshold = 0.4;
  t.Side = "SHORT";
  // Milliseconds since the epoch. The exit is 14400000 ms later, which is 4 hours, or 4 bars of
  // 1h, matching HoldBars and the index difference 124 - 120.
  t.EntryTime = 1714550400000;
  t.ExitTime = 1714564800000;
  t.EntryIndex = 120;
  t.ExitIndex = 124;
  t.HoldBars = 4;
  // The floats from here on cover the number layouts: 1.2e-7 lies below 1e-6 and keeps its
  // exponent, 0.000001 sits on the limit and is written plainly, 3e-6 becomes 0.000003, 0.4250
  // loses its trailing zero and -0.0 keeps its sign.
  t.EntryPrice = 1.2e-7;
  t.ExitPrice = 0.000001;
  t.EntryRSI = 71.2345;
  t.EntryHist = -0.000012;
  t.EntrySlope = 3e-6;
  t.Confidence = 0.4250;
  t.MFE = 15;
  t.MAE = -0.0;
  t.RealizedROI = -3.2;
  t.TPHits = 1;
  t.ExitReason = "stop_loss";
  return t;
}

Summary sampleSummary() {
  Summary s;
  s.RunAt = "2024-05-01T12:00:00+08:00";
  s.Host = "sweeper-3";
  s.Shard = 1;
  s.Shards = 4;
  s.Symbols = 25;
  s.Combos = 4176;
  s.Failed = 1;
  // Wins and losses add up to the trades: 5012 + 4108 = 9120.
  s.Trades = 9120;
  s.Wins = 5012;
  s.Losses = 4108;
  s.RealizedROI = -102.35;
  s.Output = "sweep.jsonl";
  return s;
}

TEST(RecordJson, ErrorRow) {
  Row row = identityRow();
  row.Error =
      "Get \"https://www.okx.com/api/v5/market/candles?instId=BTC-USDT-SWAP&bar=2H&limit=300\": "
      "EOF";
  auto text = encodeRow(row);
  // The encoders return either text or an error, so this has to stop the test before *text is
  // read.
  ASSERT_TRUE(text) << text.error();
  // A failed row still has the full set of members, with zeros in metrics, and "error" comes last.
  // A reader of the lines finds the same keys in both kinds of row.
  EXPECT_EQ(*text,
            R"({"run_at":"2024-05-01T12:00:00+08:00","host":"sweeper-3","provider":"okx_public",)"
            R"("inst_id":"BTC-USDT-SWAP","interval":"2h","strategy":"","threshold":0,"candles":0,)"
            R"("metrics":{"trades":0,"wins":0,"losses":0,"win_rate":0,"realized_roi_pct":0,)"
            R"("max_drawdown_pct":0},"error":"Get \"https://www.okx.com/api/v5/market/candles?)"
            R"(instId=BTC-USDT-SWAP\u0026bar=2H\u0026limit=300\": EOF"})");
}

// An empty Error means that there was none: the member is left out, not written as "", and the
// object closes right after metrics.
TEST(RecordJson, ErrorRowWithEmptyTextHasNoErrorMember) {
  auto text = encodeRow(identityRow());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            R"({"run_at":"2024-05-01T12:00:00+08:00","host":"sweeper-3","provider":"okx_public",)"
            R"("inst_id":"BTC-USDT-SWAP","interval":"2h","strategy":"","threshold":0,"candles":0,)"
            R"("metrics":{"trades":0,"wins":0,"losses":0,"win_rate":0,"realized_roi_pct":0,)"
            R"("max_drawdown_pct":0}})");
}

TEST(RecordJson, CombinationRow) {
  auto text = encodeRow(comboRow());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            R"({"run_at":"2024-05-01T12:00:00+08:00","host":"sweeper-3","provider":"okx_public",)"
            R"("inst_id":"BTC-USDT-SWAP","interval":"15m","strategy":"strategy1_refined",)"
            R"("threshold":0.15,"candles":300,"metrics":{"trades":7,"wins":4,"losses":3,)"
            R"("win_rate":0.5714,"realized_roi_pct":14.95,"max_drawdown_pct":6.2}})");
}

// Values such as 0.15 have no exact binary form, so the shortest text that reads back as the same
// double is expected, not a long expansion.
TEST(RecordJson, ThresholdsAreWrittenAsTheirShortDecimals) {
  const std::pair<double, const char*> thresholds[] = {
      {0.05, "0.05"}, {0.1, "0.1"}, {0.15, "0.15"}, {0.2, "0.2"},
      {0.25, "0.25"}, {0.3, "0.3"}, {0.4, "0.4"},   {0.5, "0.5"}};
  for (const auto& [value, text] : thresholds) {
    Row row = comboRow();
    row.Threshold = value;
    auto encoded = encodeRow(row);
    ASSERT_TRUE(encoded) << encoded.error();
    // The search runs on into the next member because 0.1 alone would also match the start of
    // 0.15.
    EXPECT_NE(encoded->find(std::string(",\"threshold\":") + text + ",\"candles\":300,"),
              std::string::npos)
        << *encoded;
  }
}

// A negative zero keeps its sign as -0, and a whole number is written without a decimal point, as
// 15 and not 15.0.
TEST(RecordJson, NegativeZeroAndIntegralRoi) {
  Row row = comboRow();
  row.Metrics.RealizedROI = -0.0;
  row.Metrics.MaxDrawdown = 15;
  auto text = encodeRow(row);
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find(R"("realized_roi_pct":-0,"max_drawdown_pct":15})"), std::string::npos)
      << *text;
}

TEST(RecordJson, TradeLine) {
  auto text = encodeTrade(sampleTrade());
  ASSERT_TRUE(text) << text.error();
  // The whole line is compared, so a renamed key, a changed member order or an added space fails
  // here. The times are integers and appear with all 13 digits.
  EXPECT_EQ(*text, R"({"run_at":"2024-05-01T12:00:00Z","host":"box","provider":"okx_public",)"
                   R"("inst_id":"PEPE-USDT-SWAP","interval":"1h","strategy":"strategy2_baseline",)"
                   R"("threshold":0.4,"side":"SHORT","entry_time":1714550400000,)"
                   R"("exit_time":1714564800000,"entry_index":120,"exit_index":124,"hold_bars":4,)"
                   R"("entry_price":1.2e-7,"exit_price":0.000001,"entry_rsi":71.2345,)"
                   R"("entry_hist":-0.000012,"entry_hist_slope":0.000003,"confidence":0.425,)"
                   R"("mfe_roi_pct":15,"mae_roi_pct":-0,"realized_roi_pct":-3.2,"tp_hits":1,)"
                   R"("exit_reason":"stop_loss"})");
}

// The one-line form and the indented one below are built from the same sample, so they must agree
// on keys, order and values.
TEST(RecordJson, CompactSummary) {
  auto text = encodeSummary(sampleSummary());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            R"({"run_at":"2024-05-01T12:00:00+08:00","host":"sweeper-3","shard":1,"shards":4,)"
            R"("symbols":25,"combos":4176,"failed":1,"trades":9120,"wins":5012,"losses":4108,)"
            R"("realized_roi_pct":-102.35,"output":"sweep.jsonl"})");
}

TEST(RecordJson, IndentedSummary) {
  auto text = encodeSummaryIndented(sampleSummary());
  ASSERT_TRUE(text) << text.error();
  // Two spaces of indent, one space after each colon, and no line break after the closing brace.
  EXPECT_EQ(*text,
            "{\n"
            "  \"run_at\": \"2024-05-01T12:00:00+08:00\",\n"
            "  \"host\": \"sweeper-3\",\n"
            "  \"shard\": 1,\n"
            "  \"shards\": 4,\n"
            "  \"symbols\": 25,\n"
            "  \"combos\": 4176,\n"
            "  \"failed\": 1,\n"
            "  \"trades\": 9120,\n"
            "  \"wins\": 5012,\n"
            "  \"losses\": 4108,\n"
            "  \"realized_roi_pct\": -102.35,\n"
            "  \"output\": \"sweep.jsonl\"\n"
            "}");
}

// Unlike the optional "error" of a row, summary members are never dropped for being empty: zeros
// and empty strings are written out, the output path included.
TEST(RecordJson, EmptySummaryIndented) {
  auto text = encodeSummaryIndented(Summary{});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            "{\n  \"run_at\": \"\",\n  \"host\": \"\",\n  \"shard\": 0,\n  \"shards\": 0,\n"
            "  \"symbols\": 0,\n  \"combos\": 0,\n  \"failed\": 0,\n  \"trades\": 0,\n"
            "  \"wins\": 0,\n  \"losses\": 0,\n  \"realized_roi_pct\": 0,\n  \"output\": \"\"\n}");
}

// The characters &, < and > must be escaped in rows, trades and both summary forms, so that no
// encoder writes a string by a path of its own.
TEST(RecordJson, HtmlSensitiveIdentityIsEscapedEverywhere) {
  Row row = comboRow();
  row.Host = "a&b<c>";
  auto rowText = encodeRow(row);
  ASSERT_TRUE(rowText) << rowText.error();
  EXPECT_NE(rowText->find(R"("host":"a\u0026b\u003cc\u003e",)"), std::string::npos) << *rowText;

  Trade trade = sampleTrade();
  trade.Host = "a&b<c>";
  auto tradeText = encodeTrade(trade);
  ASSERT_TRUE(tradeText) << tradeText.error();
  EXPECT_NE(tradeText->find(R"("host":"a\u0026b\u003cc\u003e",)"), std::string::npos);

  Summary s = sampleSummary();
  s.Host = "a&b<c>";
  s.Output = "out/<run>&.jsonl";
  auto compact = encodeSummary(s);
  ASSERT_TRUE(compact) << compact.error();
  EXPECT_NE(compact->find(R"("host":"a\u0026b\u003cc\u003e",)"), std::string::npos);
  // The slash in the path passes unchanged; just the brackets and the ampersand are replaced. The
  // closing brace in the pattern also pins "output" as the last member.
  EXPECT_NE(compact->find(R"("output":"out/\u003crun\u003e\u0026.jsonl"})"), std::string::npos);
  auto indented = encodeSummaryIndented(s);
  ASSERT_TRUE(indented) << indented.error();
  // An ordinary literal is used here because the pattern holds a real line break; the doubled
  // backslashes stand for single ones in the text.
  EXPECT_NE(indented->find("  \"host\": \"a\\u0026b\\u003cc\\u003e\",\n"), std::string::npos);
  EXPECT_NE(indented->find("  \"output\": \"out/\\u003crun\\u003e\\u0026.jsonl\"\n}"),
            std::string::npos);
}

TEST(RecordJson, NonFiniteFloatsAreRefusedNamingTheKey) {
  struct Case {
    const char* name;
    // Each encoder has already run when the table is built, so rows, trades and summaries can
    // share one loop.
    Result<std::string> result;
    const char* key;
  };
  Row badThreshold = comboRow();
  badThreshold.Threshold = kInf;
  Row badWinRate = comboRow();
  badWinRate.Metrics.WinRate = kNaN;
  Row badRoi = comboRow();
  badRoi.Metrics.RealizedROI = -kInf;
  // Having an error text does not exempt a row: its metrics are still written, so a NaN there must
  // be refused as well.
  Row badErrorRow = identityRow();
  badErrorRow.Metrics.MaxDrawdown = kNaN;
  badErrorRow.Error = "boom";
  Trade badPrice = sampleTrade();
  badPrice.EntryPrice = kNaN;
  Trade badMae = sampleTrade();
  badMae.MAE = -kInf;
  Summary badSummary = sampleSummary();
  badSummary.RealizedROI = kNaN;

  // Keys inside the nested object are reported with their path, as in "metrics.win_rate", while
  // top-level ones are bare. The quotes are part of the search, so "realized_roi_pct" would not
  // match "metrics.realized_roi_pct".
  const Case cases[] = {
      {"threshold", encodeRow(badThreshold), "\"threshold\""},
      {"win rate", encodeRow(badWinRate), "\"metrics.win_rate\""},
      {"row roi", encodeRow(badRoi), "\"metrics.realized_roi_pct\""},
      {"error row", encodeRow(badErrorRow), "\"metrics.max_drawdown_pct\""},
      {"entry price", encodeTrade(badPrice), "\"entry_price\""},
      {"mae", encodeTrade(badMae), "\"mae_roi_pct\""},
      {"summary", encodeSummary(badSummary), "\"realized_roi_pct\""},
      {"indented summary", encodeSummaryIndented(badSummary), "\"realized_roi_pct\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is dereferenced for the message only when the assertion fails, which is when it
    // does hold text.
    ASSERT_FALSE(c.result.has_value()) << *c.result;
    EXPECT_NE(c.result.error().message.find(c.key), std::string::npos) << c.result.error();
  }
}

// Both fields are bad, but exit_price is written before confidence, so encoding must stop there
// and name it. The message also gives the value with its sign, +Inf.
TEST(RecordJson, FirstNonFiniteFloatIsTheOneReported) {
  Trade t = sampleTrade();
  t.ExitPrice = kInf;
  t.Confidence = kNaN;
  auto text = encodeTrade(t);
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().message.find("\"exit_price\""), std::string::npos) << text.error();
  EXPECT_NE(text.error().message.find("+Inf"), std::string::npos) << text.error();
}

}  // namespace
}  // namespace fennick
