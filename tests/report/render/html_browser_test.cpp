// The report's page in headless Chromium: no console errors, nothing loaded, no script, three
// realized and net heatmaps of a cell per interval and threshold with trade counts and tooltips,
// the window, the per-symbol heatmap, the cumulative curves and the trade charts; nothing clipped
// at 1280 px or sideways on a 390 px phone, where the leaderboard keeps its key figures on screen,
// legend swatches stay with their labels and heatmap digits stay readable. The screenshots are
// kept as artefacts.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "format/grid.hpp"
#include "report/read/trade_aggregator.hpp"
#include "support/missing_tool.hpp"
#include "support/report_fixtures.hpp"
#include "support/webdriver_session.hpp"

namespace fennick::report {
namespace {

using testing::BrowserSession;
using testing::ScratchDir;

// A sweep of a dozen symbols over the whole grid with trades behind every row, and failed
// downloads whose texts try to break the page.
struct Dataset {
  std::string rows;
  std::string trades;
};

Dataset syntheticSweep() {
  // A fixed seed, so each run of the test draws the same sequence. It must not be zero: shifting
  // and xoring zero gives zero forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  Dataset d;
  for (int sym = 0; sym < 12; ++sym) {
    const std::string inst = "SYM" + std::to_string(sym) + "-USDT-SWAP";
    for (int i = 0; i < kIntervalCount; ++i) {
      // About one symbol and interval in twenty fails to download. It then gets one error row and,
      // through the continue below, neither results nor trades.
      if (next() % 20 == 0) {
        // Odd symbols fail with an ordinary message, even ones with markup that would add a script
        // and an svg element if the page did not escape it. These two texts are the two failure
        // rows expected later.
        d.rows += testing::line(testing::errorRow(
            inst, intervalLabel(i),
            sym % 2 ? "http 429 Too Many Requests"
                    : "<script>alert(\"x\")</script> & </svg><svg onload=alert(1)>"));
        continue;
      }
      for (int s = 0; s < kStrategyCount; ++s) {
        for (int t = 0; t < kThresholdCount; ++t) {
          // A drift per strategy and interval so the heatmaps show gains and losses.
          const double drift = (s - 1) * 1.5 + (i - 3) * 0.6 - t * 0.3;
          const int trades = static_cast<int>(next() % 6);
          std::int64_t wins = 0;
          double total = 0;
          for (int k = 0; k < trades; ++k) {
            // The draw is 0 to 2000, which becomes -10.00 to 10.00 before the drift is added. It
            // is cast to a signed type first, because subtracting 1000 from a smaller unsigned
            // number would wrap around.
            const double roi =
                static_cast<double>(static_cast<std::int64_t>(next() % 2001) - 1000) / 100 + drift;
            // The cast cuts toward zero at two decimals: 1.239 becomes 1.23 and -1.239 becomes
            // -1.23. Total and wins use this cut value, the same one the trade line carries, so
            // rows and trades agree.
            const double rounded = static_cast<double>(static_cast<std::int64_t>(roi * 100)) / 100;
            total += rounded;
            if (rounded > 0) ++wins;
            d.trades += testing::line(testing::trade(
                intervalLabel(i), strategyName(s), thresholdValue(t), rounded,
                static_cast<std::int64_t>(next() % 60), static_cast<std::int64_t>(next() % 4),
                kExitReasons[next() % kExitReasons.size()], inst));
          }
          // Written after the loop because its trade count, wins and total come from the trades
          // just made. A combination that drew no trades still gets its row, with zeros.
          d.rows += testing::line(testing::comboRow(inst, intervalLabel(i), strategyName(s),
                                                    thresholdValue(t), trades, wins, total,
                                                    static_cast<double>(next() % 2000) / 100));
        }
      }
    }
  }
  return d;
}

TEST(HtmlInBrowser, RendersHeatmapsWithoutConsoleErrors) {
  const auto chromium =
      testing::findExecutable({"chromium", "chromium-browser"}, "FENNICK_CHROMIUM");
  if (!chromium) {
    FENNICK_SKIP_WITHOUT_TOOL(
        "Chromium not found (scripts/bootstrap installs the chromium package)");
  }
  const auto driver = testing::findExecutable({"chromedriver"}, "FENNICK_CHROMEDRIVER");
  if (!driver) {
    FENNICK_SKIP_WITHOUT_TOOL(
        "chromedriver not found (scripts/bootstrap installs chromium-driver)");
  }

  ScratchDir dir;
  // The page and screenshots go here rather than into the scratch directory, which holds only the
  // inputs, the browser profile and the probe page.
  const std::filesystem::path artefacts = FENNICK_REPORT_ARTEFACTS;
  std::filesystem::create_directories(artefacts);
  const Dataset data = syntheticSweep();
  const std::string page = (artefacts / "report.html").string();
  // One line of the sweep is not a row. The report must still exit with 0 and write the page.
  const ReportOutcome r =
      testing::report({"--trades", dir.write("trades.jsonl", data.trades), "--html", page,
                       dir.write("sweep.jsonl", data.rows + "not a row\n")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  BrowserSession browser;
  auto started = browser.start(*chromium, *driver, (dir.path() / "profile").string(),
                               (artefacts / "chromedriver.log").string());
  ASSERT_TRUE(started) << started.error();
  // A file address needs an absolute path, so FENNICK_REPORT_ARTEFACTS has to be one.
  auto opened = browser.open("file://" + page);
  ASSERT_TRUE(opened) << opened.error();

  // One script collects all counts, so the checks below look at one state of the page. Text is
  // matched against whole patterns: a cell counts as having a value only if it reads like -1.25,
  // with two decimals.
  auto facts = browser.run(R"(
    const maps = [...document.querySelectorAll('svg.heatmap')];
    return {
      title: document.title,
      heatmaps: maps.map(m => ({
        strategy: m.dataset.strategy,
        kind: m.dataset.kind,
        counts: [...m.querySelectorAll('text.count')].filter(t => /^n=\d+$/.test(t.textContent)).length,
        cells: m.querySelectorAll('rect.cell').length,
        tooltips: [...m.querySelectorAll('rect.cell')].filter(
            c => /trades \d+ · win rate/.test(c.parentNode.querySelector('title').textContent)).length,
        values: [...m.querySelectorAll('text.value')].filter(t => /^-?\d+\.\d\d$/.test(t.textContent)).length,
        shown: m.getBoundingClientRect().width > 0 && m.getBoundingClientRect().height > 0,
      })),
      scripts: document.scripts.length,
      resources: performance.getEntriesByType('resource').length,
      exitBars: document.querySelectorAll('svg.exit-reasons rect.bar').length,
      holdBars: document.querySelectorAll('svg.hold-times rect.bar').length,
      leaderboardRows: document.querySelectorAll('table.leaderboard tbody tr').length +
          document.querySelectorAll('table.too-few tbody tr').length,
      failureRows: document.querySelectorAll('table.failures tbody tr').length,
      windowRows: document.querySelectorAll('table.window tbody tr').length,
      symbolCells: document.querySelectorAll('svg.symbol-heatmap rect.cell').length,
      curves: document.querySelectorAll('svg.cumulative polyline.curve').length,
      injected: document.querySelectorAll('svg[onload], script').length,
    };)");
  ASSERT_TRUE(facts) << facts.error();
  EXPECT_EQ((*facts)["title"], "fennick sweep report");
  // Per strategy a realized and a net heatmap; every cell shows its trade count.
  ASSERT_EQ((*facts)["heatmaps"].size(), 2u * kStrategyCount) << facts->dump();
  // The maps come in pairs per strategy, realized first: h = 3 is the net map of strategy 1. The
  // size was asserted above, so the index stays inside the list.
  for (std::size_t h = 0; h < 2u * kStrategyCount; ++h) {
    const auto& map = (*facts)["heatmaps"][h];
    EXPECT_EQ(map["strategy"], std::string(strategyName(static_cast<int>(h / 2))));
    EXPECT_EQ(map["kind"], h % 2 ? "net" : "gross");
    EXPECT_EQ(map["counts"], kIntervalCount * kThresholdCount) << map.dump();
    EXPECT_EQ(map["cells"], kIntervalCount * kThresholdCount) << map.dump();
    EXPECT_EQ(map["tooltips"], kIntervalCount * kThresholdCount) << map.dump();
    EXPECT_EQ(map["values"], kIntervalCount * kThresholdCount) << map.dump();
    EXPECT_TRUE(map["shown"].get<bool>());
  }
  EXPECT_EQ((*facts)["scripts"], 0);
  // Counts script elements and any svg with an onload attribute, which is what the markup in the
  // failure texts would turn into if it were parsed.
  EXPECT_EQ((*facts)["injected"], 0);
  EXPECT_EQ((*facts)["resources"], 0) << "the page loads nothing";
  EXPECT_EQ((*facts)["exitBars"], kExitReasonCount * kStrategyCount);
  EXPECT_EQ((*facts)["holdBars"], 10 * kStrategyCount);
  // The ranked table and the one of results with too few trades are counted together, so how the
  // random trades split the combinations between them does not matter.
  EXPECT_EQ((*facts)["leaderboardRows"], kComboCount);
  EXPECT_EQ((*facts)["failureRows"], 2);
  EXPECT_EQ((*facts)["windowRows"], kIntervalCount);
  EXPECT_EQ((*facts)["symbolCells"], 12 * kIntervalCount) << "twelve symbols";
  EXPECT_EQ((*facts)["curves"], 5) << "the top five results";

  // No column is clipped at 1280 px; on a phone the page does not scroll sideways, tables and
  // heatmaps scroll inside their box and the charts shrink to the screen.
  const std::string layout = R"(
    const doc = document.documentElement;
    const tables = [...document.querySelectorAll('table')];
    const maps = [...document.querySelectorAll('svg.heatmap, svg.symbol-heatmap')];
    return {
      width: doc.clientWidth,
      pageOverflow: doc.scrollWidth - doc.clientWidth,
      clipped: tables.filter(t => t.parentElement.scrollWidth > t.parentElement.clientWidth + 1)
                   .map(t => t.className),
      unboxed: tables.filter(t => !t.parentElement.classList.contains('scroll')).map(t => t.className),
      wide: [...document.querySelectorAll('svg.chart, svg.legend')]
                .filter(s => s.getBoundingClientRect().right > doc.clientWidth + 1).length,
      heatmapBoxes: maps.filter(s => getComputedStyle(s.parentElement).overflowX === 'auto' &&
                                     s.parentElement.getBoundingClientRect().right <= doc.clientWidth + 1)
                        .length,
      heatmaps: maps.length,
    };)";
  // tablesFit says whether the tables must fit their boxes at this width; on the phone they may
  // scroll inside them.
  struct Width {
    int window;
    bool tablesFit;
    std::string png;
  };
  // The phone comes last on purpose: the checks after this loop rely on the window still being 390
  // px wide.
  for (const Width& w :
       {Width{1280, true, "report-1280.png"}, Width{390, false, "report-390.png"}}) {
    ASSERT_TRUE(browser.command("POST", "/window/rect", {{"width", w.window}, {"height", 900}}));
    auto fit = browser.run(layout);
    ASSERT_TRUE(fit) << fit.error();
    // Shows that the resize took effect. A browser that refused to go as narrow as 390 px would
    // otherwise have the phone checks run on a wider page.
    EXPECT_LE((*fit)["width"].get<int>(), w.window) << fit->dump();
    EXPECT_LE((*fit)["pageOverflow"].get<int>(), 0) << w.window << " " << fit->dump();
    EXPECT_TRUE((*fit)["unboxed"].empty()) << fit->dump();
    EXPECT_EQ((*fit)["wide"], 0) << w.window << " " << fit->dump();
    EXPECT_EQ((*fit)["heatmapBoxes"], (*fit)["heatmaps"]) << w.window << " " << fit->dump();
    // Two maps per strategy and the per-symbol one. Without this count the comparison above would
    // also hold for a page with no heatmaps, as 0 equals 0.
    EXPECT_EQ((*fit)["heatmaps"], 2 * kStrategyCount + 1) << fit->dump();
    if (w.tablesFit) {
      EXPECT_TRUE((*fit)["clipped"].empty()) << w.window << " " << fit->dump();
    }
    // WebDriver returns the visible part of the page as a base64 PNG, hence the decoding before
    // the file is written.
    auto shot = browser.command("GET", "/screenshot");
    ASSERT_TRUE(shot) << shot.error();
    std::ofstream(artefacts / w.png, std::ios::binary)
        << testing::base64Decode(shot->get<std::string>());
    if (!w.tablesFit) continue;
    // The leaderboard's columns at full width, then back to the top.
    ASSERT_TRUE(
        browser.run("document.getElementById('leaderboard').scrollIntoView(); return true;"));
    auto board = browser.command("GET", "/screenshot");
    ASSERT_TRUE(board) << board.error();
    std::ofstream(artefacts / "report-1280-leaderboard.png", std::ios::binary)
        << testing::base64Decode(board->get<std::string>());
    // The scroll position outlives the resize, so without this the phone's first screenshot would
    // not begin at the top of the page.
    ASSERT_TRUE(browser.run("window.scrollTo(0, 0); return true;"));
  }

  // On a phone each row of the leaderboard and of the results too few to rank keeps its net ROI and
  // its interval with the luck mark on screen, every legend swatch shares a line with its label,
  // and the heatmap digits stay readable.
  auto phone = browser.run(R"(
    const doc = document.documentElement;
    const onScreen = c => {
      const r = c.getBoundingClientRect();
      return r.width > 0 && r.left >= 0 && r.right <= doc.clientWidth;
    };
    const rows = [...document.querySelectorAll('table.leaderboard tbody tr')].slice(0, 3).concat(
        [...document.querySelectorAll('table.too-few tbody tr')].slice(0, 3));
    const keys = [...document.querySelectorAll('.key span')];
    const texts = [...document.querySelectorAll(
        'svg.heatmap text.value, svg.heatmap text.count, svg.symbol-heatmap text.value, ' +
        'svg.symbol-heatmap text.count')];
    const effective = t => {
      const svg = t.ownerSVGElement;
      return parseFloat(getComputedStyle(t).fontSize) *
          svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    };
    return {
      rows: rows.length,
      netShown: rows.filter(r => onScreen(r.querySelector('td[data-label="net ROI"]'))).length,
      intervalShown: rows.filter(r => onScreen(r.querySelector('td[data-label^="95% CI"]'))).length,
      luckRows: rows.filter(r => r.classList.contains('luck')).length,
      luckShown: rows.filter(r => r.classList.contains('luck')).filter(r => {
        const c = r.querySelector('td[data-label^="95% CI"]');
        return onScreen(c) && c.textContent.endsWith(' *');
      }).length,
      keys: keys.length,
      keysTogether: keys.filter(k => {
        const range = document.createRange();
        range.selectNodeContents(k.lastChild);
        const label = range.getBoundingClientRect();
        const swatch = k.querySelector('svg').getBoundingClientRect();
        return swatch.bottom > label.top && swatch.top < label.bottom &&
            swatch.right <= label.left + 1;
      }).length,
      texts: texts.length,
      smallestText: Math.min(...texts.map(effective)),
    };)");
  // These facts were gathered before the scrolling below. Scrolling down would not change them
  // anyway: onScreen compares only the left and right edges, so a row far down the page still
  // counts as shown.
  ASSERT_TRUE(phone) << phone.error();
  for (std::string_view section : {"leaderboard", "exit-reasons", "per-symbol"}) {
    ASSERT_TRUE(browser.run(
        fmt::format("document.getElementById('{}').scrollIntoView(); return true;", section)));
    auto shot = browser.command("GET", "/screenshot");
    ASSERT_TRUE(shot) << shot.error();
    std::ofstream(artefacts / fmt::format("report-390-{}.png", section), std::ios::binary)
        << testing::base64Decode(shot->get<std::string>());
  }
  // At most three rows are taken from each table, so six also proves that both the leaderboard and
  // the table of results too few to rank have at least three.
  EXPECT_EQ((*phone)["rows"], 6) << phone->dump();
  EXPECT_EQ((*phone)["netShown"], 6) << phone->dump();
  EXPECT_EQ((*phone)["intervalShown"], 6) << phone->dump();
  // Each row of the six marked as luck must show its interval with a closing asterisk. If none is
  // marked, both counts are 0 and the check holds.
  EXPECT_EQ((*phone)["luckShown"], (*phone)["luckRows"]) << phone->dump();
  EXPECT_EQ((*phone)["keys"], 2 * kStrategyCount + 5)
      << "two strategy keys and the curves' key " << phone->dump();
  // A swatch is with its label when the two overlap vertically and the swatch ends left of the
  // text, give or take a pixel. A label wrapped onto the next line fails this.
  EXPECT_EQ((*phone)["keysTogether"], (*phone)["keys"]) << phone->dump();
  // Math.min of an empty list is Infinity, so the smallest size below means something only if
  // texts were found.
  EXPECT_GT((*phone)["texts"].get<int>(), 0) << phone->dump();
  // Sizes are as drawn, not as styled: a 20 px font in a viewBox 800 wide that is shown 400 px
  // wide counts as 10 px, which just passes.
  EXPECT_GE((*phone)["smallestText"].get<double>(), 10.0) << phone->dump();

  // Read before the probe page is opened, since that one logs an error deliberately.
  auto log = browser.consoleLog();
  ASSERT_TRUE(log) << log.error();
  for (const auto& entry : *log) {
    // Only entries of level SEVERE fail the test; milder ones, and any without a level, pass.
    EXPECT_NE(entry.value("level", ""), "SEVERE") << entry.dump();
  }

  auto png = browser.screenshotOfPage();
  ASSERT_TRUE(png) << png.error();
  ASSERT_GT(png->size(), 1000u);
  // The eight bytes each PNG file starts with, so what was returned is image data already decoded
  // from base64.
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::ofstream(artefacts / "report.png", std::ios::binary) << *png;

  // The log check can see errors: a page that logs one shows up.
  const std::string probe =
      dir.write("probe.html", "<!DOCTYPE html><script>console.error('probe-error')</script>");
  ASSERT_TRUE(browser.open("file://" + probe));
  auto probeLog = browser.consoleLog();
  ASSERT_TRUE(probeLog) << probeLog.error();
  // Without this, an empty log above could just as well mean that console messages never reach the
  // driver.
  EXPECT_NE(probeLog->dump().find("probe-error"), std::string::npos) << probeLog->dump();
}

}  // namespace
}  // namespace fennick::report
