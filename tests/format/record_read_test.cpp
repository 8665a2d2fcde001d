// Reading records back, and how the form grows: lines written before a member existed read with
// its default, members a later version adds are skipped, and an Omitted member is written only
// when it holds something. A committed line of each record in today's form must keep reading as it
// does, whatever members are added later.
#include "format/record_read.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format/record_json.hpp"

namespace fennick {

// A record that has grown: one member from the start, three added later.
struct Grown {
  std::string Name;
  std::int64_t Days = 0;
  double Ratio = 0;
  std::string Note;
  std::string Source;
};

template <>
struct Schema<Grown> {
  using G = Grown;
  static constexpr std::array<Field<G>, 5> fields{
      text<G>("name", &G::Name),
      integer<G>("days", &G::Days).defaultsTo(30),
      number<G>("ratio", &G::Ratio).omittedWhenAbsent(),
      text<G>("note", &G::Note).omittedWhenAbsent(),
      text<G>("source", &G::Source).defaultsTo("live"),
  };
};

namespace {

std::vector<std::string> linesOf(const char* name) {
  std::ifstream in(std::string(FENNICK_TEST_DATA) + "/records/" + name, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(GrowingRecord, LinesWithoutLaterMembersTakeTheirAbsentValues) {
  struct Case {
    std::string line;
    std::string name;
    std::int64_t days;
    double ratio;
    std::string note;
    std::string source;
  };
  const Case cases[] = {
      {R"({"name":"a"})", "a", 30, 0, "", "live"},
      {R"({"name":"b","days":7})", "b", 7, 0, "", "live"},
      {R"({"name":"c","ratio":-0.5,"note":"n","source":"replay"})", "c", 30, -0.5, "n", "replay"},
      {R"({"source":"","name":"d","days":0})", "d", 0, 0, "", ""},
  };
  Grown g;
  for (const Case& c : cases) {
    // The record is reused, as the report does: a member one line set must not leak into the next.
    ASSERT_TRUE(readRecord(c.line, g)) << c.line;
    EXPECT_EQ(g.Name, c.name) << c.line;
    EXPECT_EQ(g.Days, c.days) << c.line;
    EXPECT_EQ(g.Ratio, c.ratio) << c.line;
    EXPECT_EQ(g.Note, c.note) << c.line;
    EXPECT_EQ(g.Source, c.source) << c.line;
  }
}

TEST(GrowingRecord, RequiredMembersAreStillRequired) {
  Grown g;
  const auto r = readRecord(R"({"days":1,"note":"x"})", g);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "missing \"name\"");
  const auto wrongKind = readRecord(R"({"name":"a","days":"7"})", g);
  EXPECT_FALSE(wrongKind);
}

TEST(GrowingRecord, DefaultedMembersAreAlwaysWrittenOmittedOnlyWhenSet) {
  struct Case {
    Grown record;
    std::string line;
  };
  const Case cases[] = {
      {{"a", 30, 0, "", "live"}, R"({"name":"a","days":30,"source":"live"})"},
      {{"b", 0, 0.25, "", ""}, R"({"name":"b","days":0,"ratio":0.25,"source":""})"},
      {{"c", 1, -0.0, "n", "x"}, R"({"name":"c","days":1,"ratio":-0,"note":"n","source":"x"})"},
  };
  for (const Case& c : cases) {
    auto line = encodeRecord(c.record);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, c.line);
  }
}

TEST(RecordLines, TodaysLinesRead) {
  const auto lines = linesOf("today.jsonl");
  ASSERT_EQ(lines.size(), 4u);
  Row combo;
  ASSERT_TRUE(readRecord(lines[0], combo));
  EXPECT_EQ(combo.InstID, "ADA-USDT-SWAP");
  EXPECT_EQ(combo.Strategy, "strategy1_baseline");
  EXPECT_EQ(combo.Threshold, 0.05);
  EXPECT_EQ(combo.Candles, 300);
  EXPECT_EQ(combo.Metrics.RealizedROI, 8.19);
  EXPECT_EQ(combo.Error, "");

  Row error;
  ASSERT_TRUE(readRecord(lines[1], error));
  EXPECT_EQ(error.Strategy, "");
  EXPECT_EQ(error.Error, "okx code=51001 msg=Instrument ID doesn't exist.");

  Trade trade;
  ASSERT_TRUE(readRecord(lines[2], trade));
  EXPECT_EQ(trade.EntryTime, 1644159900000);
  EXPECT_EQ(trade.HoldBars, 174);
  EXPECT_EQ(trade.MAE, -0.58);
  EXPECT_EQ(trade.ExitReason, "end_of_window");

  Summary summary;
  ASSERT_TRUE(readRecord(lines[3], summary));
  EXPECT_EQ(summary.RunAt, "2026-03-04T05:06:07+08:00");
  EXPECT_EQ(summary.Combos, 4176);
  EXPECT_EQ(summary.RealizedROI, -317.69);
}

TEST(RecordLines, LaterLinesWithUnknownMembersReadAsTodays) {
  // Records are compared by what the writer makes of them.
  const auto today = linesOf("today.jsonl");
  const auto later = linesOf("later.jsonl");
  ASSERT_EQ(later.size(), today.size());
  for (std::size_t i = 0; i < 2; ++i) {
    Row a;
    Row b;
    ASSERT_TRUE(readRecord(today[i], a)) << today[i];
    ASSERT_TRUE(readRecord(later[i], b)) << later[i];
    EXPECT_EQ(*encodeRow(b), *encodeRow(a));
  }
  Trade ta;
  Trade tb;
  ASSERT_TRUE(readRecord(today[2], ta) && readRecord(later[2], tb));
  EXPECT_EQ(*encodeTrade(tb), *encodeTrade(ta));
  Summary sa;
  Summary sb;
  ASSERT_TRUE(readRecord(today[3], sa) && readRecord(later[3], sb));
  EXPECT_EQ(sb, sa);
}

TEST(RecordLines, TodaysFormIsStillWritten) {
  // While no member has been added, today's lines are what the writer writes; a new member
  // changes this test and the golden files, never the reading of the lines above.
  const auto lines = linesOf("today.jsonl");
  ASSERT_EQ(lines.size(), 4u);
  Row combo;
  Row error;
  Trade trade;
  Summary summary;
  ASSERT_TRUE(readRecord(lines[0], combo) && readRecord(lines[1], error) &&
              readRecord(lines[2], trade) && readRecord(lines[3], summary));
  EXPECT_EQ(*encodeRow(combo), lines[0]);
  EXPECT_EQ(*encodeRow(error), lines[1]);
  EXPECT_EQ(*encodeTrade(trade), lines[2]);
  EXPECT_EQ(*encodeSummary(summary), lines[3]);
}

}  // namespace
}  // namespace fennick
