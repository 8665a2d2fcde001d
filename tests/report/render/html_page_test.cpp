// The HTML page as text: heatmaps of a cell per interval and threshold, every text from the
// files escaped, nothing that could load from elsewhere, and the trade charts only with trade
// files.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "format/grid.hpp"
#include "report/read/input_pass.hpp"
#include "report/render/html_report.hpp"
#include "support/hand_made_sweep.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::ScratchDir;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string pageOf(const std::string& rows, const std::optional<std::string>& trades) {
  ScratchDir dir;
  const std::string rowsPath = dir.write("sweep.jsonl", rows);
  // The hand-made sweep has few trades: two trades are enough to be ranked here.
  std::vector<std::string> args{"--min-trades", "2"};
  if (trades) args.insert(args.end(), {"--trades", dir.write("trades.jsonl", *trades)});
  const std::string page = (dir.path() / "report.html").string();
  args.insert(args.end(), {"--html", page, rowsPath});
  const ReportOutcome r = testing::report(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return testing::slurp(page);
}

// The heatmap <svg> elements, each from its opening tag to its closing tag.
std::vector<std::string> heatmaps(const std::string& page) {
  std::vector<std::string> out;
  for (std::size_t at = page.find("<svg class=\"heatmap\""); at != std::string::npos;
       at = page.find("<svg class=\"heatmap\"", at + 1)) {
    out.push_back(page.substr(at, page.find("</svg>", at) - at));
  }
  return out;
}

TEST(HtmlPage, HasARealizedAndANetHeatmapOfEveryCellPerStrategy) {
  for (const bool withTrades : {false, true}) {
    for (const std::string& rows : {testing::handMadeRows(), std::string()}) {
      const std::string page =
          pageOf(rows, withTrades ? std::optional(testing::handMadeTrades()) : std::nullopt);
      const auto maps = heatmaps(page);
      // A cell per interval and threshold.
      const auto cells = static_cast<std::size_t>(kIntervalCount * kThresholdCount);
      ASSERT_EQ(maps.size(), 2u * kStrategyCount);
      for (std::size_t h = 0; h < maps.size(); ++h) {
        EXPECT_NE(maps[h].find(std::string("data-strategy=\"") +
                               std::string(strategyName(static_cast<int>(h / 2))) +
                               "\" data-kind=\"" + (h % 2 ? "net" : "gross") + "\""),
                  std::string::npos);
        EXPECT_EQ(count(maps[h], "<rect class=\"cell"), cells);
        EXPECT_EQ(count(maps[h], "<title>"), cells);
      }
      EXPECT_EQ(count(page, "class=\"chart exit-reasons\""), withTrades ? 1u : 0u);
      EXPECT_EQ(count(page, "class=\"chart hold-times\""), withTrades ? 1u : 0u);
      EXPECT_EQ(count(page, "class=\"chart cumulative\""), withTrades && !rows.empty() ? 1u : 0u);
    }
  }
}

TEST(HtmlPage, CellsShowMeanRoiTradesAndTooltips) {
  const auto maps = heatmaps(pageOf(testing::handMadeRows(), std::nullopt));
  // strategy1_baseline, 1m, 0.05: three symbols, mean 2.08, 6 trades, 50 % won; net of 6 x 0.5
  // it is 3.25 in total, 1.08 per symbol.
  EXPECT_NE(
      maps[0].find("<title>strategy1_baseline · 1m · threshold 0.05\nmean realized ROI 2.08 per "
                   "symbol\ntotal 6.25 over 3 symbols\ntrades 6 · win rate 50.0%</title>"),
      std::string::npos)
      << maps[0];
  EXPECT_NE(maps[0].find(">2.08</text><text class=\"count\" x=\"81\" y=\"55\" "
                         "text-anchor=\"middle\">n=6</text>"),
            std::string::npos)
      << maps[0];
  EXPECT_NE(maps[1].find("<title>strategy1_baseline · 1m · threshold 0.05\nmean net ROI 1.08 per "
                         "symbol\ntotal 3.25 over 3 symbols\ntrades 6 · win rate 50.0%</title>"),
            std::string::npos)
      << maps[1];
  // A combination with rows but no trade is white and dashed, and says so.
  EXPECT_NE(maps[0].find("<title>strategy1_baseline · 2h · threshold 0.4\nno trades in 1 "
                         "symbol</title><rect class=\"cell no-trades\""),
            std::string::npos)
      << maps[0];
  EXPECT_NE(maps[0].find("fill=\"#ffffff\" stroke=\"#9a9a9a\" stroke-dasharray=\"3 2\"/><text "
                         "class=\"none\" x=\"477\" y=\"251\" text-anchor=\"middle\">no "
                         "trades</text>"),
            std::string::npos)
      << maps[0];
  // A combination without rows is grey, with a dash.
  EXPECT_NE(maps[4].find("<title>strategy2_baseline · 2h · threshold 0.5\nno rows</title>"),
            std::string::npos);
  EXPECT_NE(maps[4].find("fill=\"#e0e0e0\"/><text class=\"value\" x=\"543\" y=\"251\" "
                         "text-anchor=\"middle\">–</text>"),
            std::string::npos)
      << maps[4];
  // The best mean is full gain colour; a traded mean of 0 is the zero colour.
  EXPECT_NE(maps[4].find("fill=\"#2166ac\""), std::string::npos);
  EXPECT_NE(maps[2].find("fill=\"#f7f7f7\""), std::string::npos);
}

TEST(HtmlPage, ShowsTheWindowTheSymbolsAndTheCurves) {
  const std::string page = pageOf(testing::handMadeRows(), testing::handMadeTrades());
  EXPECT_NE(page.find("<tr><td>1m</td><td class=\"keep\">2023-11-14 22:13</td><td "
                      "class=\"keep\">2023-11-14 22:53</td><td class=\"keep\">40 min</td><td>first "
                      "entry to last exit</td></tr>"),
            std::string::npos)
      << page;
  // The best result (strategy1_baseline 1m 0.05): its symbols, best first, net of fees.
  const auto symbols = page.find("<svg class=\"symbol-heatmap\"");
  ASSERT_NE(symbols, std::string::npos);
  const std::string map = page.substr(symbols, page.find("</svg>", symbols) - symbols);
  EXPECT_EQ(count(map, "<rect class=\"cell"), 3u * kIntervalCount);
  EXPECT_LT(map.find(">BTC-USDT-SWAP<"), map.find(">SOL-USDT-SWAP<"));
  EXPECT_LT(map.find(">SOL-USDT-SWAP<"), map.find(">ETH-USDT-SWAP<"));
  EXPECT_NE(map.find("BTC-USDT-SWAP · 1m\nnet ROI 8.50 from 4 trades"), std::string::npos) << map;
  // One curve per ranked result with trades: two here.
  EXPECT_EQ(count(page, "<polyline class=\"curve\""), 2u);
  // The pooled book: net 3.25 over 3 symbols' slices is 1.08 % of the capital.
  EXPECT_NE(page.find("strategy1_baseline 1m 0.05\n6 trades, book 1.08 %"), std::string::npos);
}

// With trade files the leaderboard shows the pooled book's drawdown and most positions open next
// to the net ROI, in place of the rows' worst drawdown: a steady loser's rows have none, its book
// falls by 10 over 2 slices. The four trades' spans (bars of an hour back from exits a minute
// apart) all overlap.
TEST(HtmlPage, TheLeaderboardShowsTheBooksDrawdownWithTrades) {
  const std::string rows =
      testing::handMadeRows() + testing::lines(testing::steadyLoserRowRecords());
  const std::string trades =
      testing::handMadeTrades() + testing::lines(testing::steadyLoserTradeRecords());
  const std::string net = "<td class=\"num neg\" data-label=\"net ROI\">-10.00</td>";
  const std::string withTrades = pageOf(rows, trades);
  EXPECT_NE(withTrades.find(net + "<td class=\"num\" data-label=\"book DD\">5.00</td>"
                                  "<td class=\"num\" data-label=\"max open\">4</td>"
                                  "<td class=\"num neg\" data-label=\"mean ROI\">-4.00</td>"),
            std::string::npos)
      << withTrades;
  EXPECT_NE(withTrades.find("<th class=\"num\">net ROI</th><th class=\"num\">book DD</th>"
                            "<th class=\"num\">max open</th>"),
            std::string::npos);
  EXPECT_EQ(count(withTrades, "\"worst DD\""), 0u);
  EXPECT_EQ(count(withTrades, "<p class=\"meta\">Book DD and max open are the pooled book's"), 1u);
  const std::string without = pageOf(rows, std::nullopt);
  EXPECT_NE(without.find(net + "<td class=\"num neg\" data-label=\"mean ROI\">-4.00</td>"
                               "<td class=\"num\" data-label=\"ROI &gt; 0\">0.0%</td>"
                               "<td class=\"num\" data-label=\"worst DD\">0.00</td>"),
            std::string::npos)
      << without;
  EXPECT_EQ(count(without, "data-label=\"book DD\">"), 0u);
  EXPECT_EQ(count(without, "max open"), 0u);
  EXPECT_EQ(count(without, "Book DD"), 0u);
}

// The per-symbol heatmap shows the best symbols only, and says so: a universe of a million
// symbols would otherwise make a page of gigabytes.
TEST(HtmlPage, TheSymbolHeatmapShowsTheBestHundredSymbols) {
  std::vector<Row> rows;
  for (int i = 0; i < 150; ++i) {
    rows.push_back(testing::comboRow(fmt::format("S{:03}-USDT-SWAP", i), "1m", "strategy1_baseline",
                                     0.05, 2, 1, 0.5 + i));
  }
  const std::string page = pageOf(testing::lines(rows), std::nullopt);
  const auto at = page.find("<svg class=\"symbol-heatmap\"");
  ASSERT_NE(at, std::string::npos);
  const std::string map = page.substr(at, page.find("</svg>", at) - at);
  EXPECT_EQ(count(map, "<rect class=\"cell"), 100u * kIntervals.size());
  EXPECT_NE(map.find(">S149-USDT-SWAP<"), std::string::npos);  // the best
  EXPECT_NE(map.find(">S050-USDT-SWAP<"), std::string::npos);  // the hundredth
  EXPECT_EQ(map.find(">S049-USDT-SWAP<"), std::string::npos);
  EXPECT_NE(page.find("The heatmap shows the best 100 of the 150 symbols."), std::string::npos);
}

TEST(HtmlPage, EscapesEveryTextFromTheFiles) {
  std::vector<Row> rows = testing::handMadeRowRecords();
  rows.push_back(testing::errorRow("<img src=x onerror=alert(1)>-USDT-SWAP", "1m",
                                   "<script>alert('x')</script> & \"q\" \x01 \xC2\x85",
                                   "2026'\"<b>", "host<i>&amp;"));
  const std::string page = pageOf(testing::lines(rows), testing::handMadeTrades());
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>&amp;"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot; "
                      "\xEF\xBF\xBD \xEF\xBF\xBD"),
            std::string::npos);
  EXPECT_NE(page.find("host&lt;i&gt;&amp;amp;"), std::string::npos);
  EXPECT_NE(page.find("2026&#39;&quot;&lt;b&gt;"), std::string::npos);
}

TEST(HtmlPage, LoadsNothingFromAnywhere) {
  const std::string page = pageOf(testing::handMadeRows(), testing::handMadeTrades());
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">"),
            std::string::npos);
  for (const char* pattern : {"src=", "href=", "@import", "<link", "<script", "<iframe", "<object",
                              "<embed", "http:", "https:", "//"}) {
    EXPECT_EQ(page.find(pattern), std::string::npos) << pattern;
  }
  // The only url() is the legend's gradient, defined in the page.
  EXPECT_EQ(count(page, "url("), 1u);
  EXPECT_NE(page.find("url(#roi-scale)"), std::string::npos);
}

TEST(HtmlPage, ListsLeaderboardFailuresTotalsAndBadLines) {
  const std::string page = pageOf(testing::handMadeRows() + "oops\n", testing::handMadeTrades());
  EXPECT_EQ(count(page, "<table class=\"leaderboard\">"), 1u);
  EXPECT_EQ(
      count(page.substr(page.find("<table class=\"leaderboard\">")), "</tr>") -
          count(page.substr(page.find("</table>", page.find("<table class=\"leaderboard\">"))),
                "</tr>"),
      3u)
      << "a header and two results";
  EXPECT_NE(page.find("<td class=\"num\" data-label=\"profit factor\">inf</td>"), std::string::npos)
      << "profit factor without losses";
  EXPECT_NE(page.find("<td class=\"err\">http 429 Too Many Requests</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"err\"><i>empty error text</i></td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"num\">26.25</td>"), std::string::npos);
  EXPECT_NE(
      page.find("<td class=\"num\">12</td><td class=\"err\">invalid JSON at column 1: expected an "
                "object</td>"),
      std::string::npos);
}

}  // namespace
}  // namespace fennick::report
