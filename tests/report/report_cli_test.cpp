// fennick-report as a process: exit statuses, the messages for missing and unwritable files and
// bad command lines, bad lines reported with file:line, empty files, and the help text.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.hpp"
#include "support/hand_made_sweep.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using fennick::testing::runChild;
using testing::ScratchDir;

// The built program is run as a child process, and its exit status, standard output and standard
// error are compared with fixed texts. Each test makes its own scratch folder where it needs
// files, fills it with hand-made rows or trades, and passes the paths as arguments. Status 2 goes
// with a message on standard error; bad lines inside a readable file leave the status at 0 and are
// told in the report itself. The later tests also look at the folder afterwards, because writing
// the page must not harm the input files.
fennick::testing::ChildResult runReportExe(const std::vector<std::string>& args) {
  return runChild(FENNICK_REPORT_EXE, args);
}

// An input that cannot be read ends the run before any report is printed: standard output must
// stay empty even when a good file comes first on the command line.
TEST(ReportCli, MissingFilesExitTwoNamingPathAndReason) {
  ScratchDir dir;
  const std::string good = dir.write("sweep.jsonl", testing::handMadeRows());
  const std::string missing = (dir.path() / "nope.jsonl").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The last case names a directory. On POSIX systems a directory can be opened for reading and
  // fails at the first read, which is why its message says "cannot read" and not "cannot open".
  const Case cases[] = {
      {{missing}, "fennick-report: cannot open " + missing + ": No such file or directory\n"},
      {{good, missing}, "fennick-report: cannot open " + missing + ": No such file or directory\n"},
      {{"--trades", missing, good},
       "fennick-report: cannot open " + missing + ": No such file or directory\n"},
      {{dir.path().string()},
       "fennick-report: cannot read " + dir.path().string() + ": Is a directory\n"},
  };
  for (const Case& c : cases) {
    const auto r = runReportExe(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // Comparing the whole of standard error also proves that one message is printed and that no
    // usage text follows it, unlike the bad command lines in the next test.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(ReportCli, BadCommandLinesExitTwoWithTheUsage) {
  ScratchDir dir;
  const std::string good = dir.write("sweep.jsonl", testing::handMadeRows());
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // Each case breaks one rule. A trade file alone does not count as a main file. The "-1" after
  // --top is taken as its value, not as a flag. "inf" is a number to many parsers but lies outside
  // the range. The threshold 0.21 has the right form but is not on the grid, so --combo is checked
  // against the grid's own values. "--rank lower" is a known word that still needs trade files.
  const Case cases[] = {
      {{}, "fennick-report: no main file given"},
      {{"--trades", dir.write("t.jsonl", "")}, "fennick-report: no main file given"},
      {{"--bogus", good}, "fennick-report: unknown flag --bogus"},
      {{good, "--top"}, "fennick-report: flag needs a value: --top"},
      {{"--top", "-1", good}, "fennick-report: --top needs a whole number of rows, not \"-1\""},
      {{"--top", "ten", good}, "fennick-report: --top needs a whole number of rows, not \"ten\""},
      {{"--fee-pct", "abc", good},
       "fennick-report: --fee-pct needs a percentage from 0 to below 100, not \"abc\""},
      {{"--fee-pct=-0.1", good},
       "fennick-report: --fee-pct needs a percentage from 0 to below 100, not \"-0.1\""},
      {{"--fee-pct", "inf", good},
       "fennick-report: --fee-pct needs a percentage from 0 to below 100, not \"inf\""},
      {{"--rank", "best", good},
       "fennick-report: --rank needs gross, net, expectancy or lower, not \"best\""},
      {{"--rank", "lower", good}, "fennick-report: --rank lower needs trade files (--trades)"},
      {{"--min-trades", "0", good},
       "fennick-report: --min-trades needs a whole number from 1, not \"0\""},
      {{"--combo", "strategy1_baseline/1h/0.21", good},
       "fennick-report: --combo needs strategy/interval/threshold of the grid, such as "
       "strategy1_baseline/1h/0.2, not \"strategy1_baseline/1h/0.21\""},
      {{"--combo=strategy9/1h/0.2", good},
       "fennick-report: --combo needs strategy/interval/threshold of the grid, such as "
       "strategy1_baseline/1h/0.2, not \"strategy9/1h/0.2\""},
  };
  for (const Case& c : cases) {
    const auto r = runReportExe(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    // The message must be the first line with the usage directly below it. The rest of the usage
    // is left open here, so rewording it does not break these cases.
    EXPECT_TRUE(r.err.starts_with(c.firstLine + "\nusage: fennick-report ")) << r.err;
  }
}

// The hand-made rows are 11 lines, 7 combinations and 4 failed downloads, and the trades are 11
// lines too. The line numbers and the total of 15 below follow from that, so a change to either
// fixture moves them.
TEST(ReportCli, BadLinesAreCountedAndListedWithFileAndLine) {
  ScratchDir dir;
  std::string rows = testing::handMadeRows();
  const std::string good = rows.substr(0, rows.find('\n') + 1);
  // The text before the line feed is 13 characters long, so the parser misses a value at column
  // 14.
  rows.insert(good.size(), "{\"truncated\":\n");  // line 2
  rows += "\n";                                   // line 13: empty
  // The cut leaves 40 bytes, so the error is placed at column 41. With no line feed at the end,
  // this also shows that an unfinished last line is still read and counted.
  rows += good.substr(0, 40);                     // line 14: cut short, no line feed
  const std::string path = dir.write("sweep.jsonl", rows);
  const std::string tradePath =
      dir.write("trades.jsonl", testing::handMadeTrades() + "[1,2,3]\n" + testing::handMadeRows());
  // Relative paths are reported as given.
  const auto r =
      runChild("/bin/sh", {"-c", "cd " + dir.path().string() + " && exec " + FENNICK_REPORT_EXE +
                                     " --trades " + tradePath + " sweep.jsonl"});
  // Bad lines are no failure of the run: the status is 0 and standard error stays empty.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string expected[] = {
      "15 bad lines, listed at the end\n",
      "Bad lines: 15 (not valid rows or trades; left out of every figure above)\n",
      "  sweep.jsonl:2: invalid JSON at column 14: expected a value\n",
      "  sweep.jsonl:13: empty line\n",
      "  sweep.jsonl:14: invalid JSON at column 41: expected a value\n",
      // The trade file's long path leaves no room for the reason on the same line.
      "  " + tradePath + ":12:\n      invalid JSON at column 1: expected an object\n",
      "  " + tradePath + ":13:\n      missing \"side\"\n",
  };
  for (const std::string& text : expected)
    EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
  // The good lines still count.
  EXPECT_NE(r.out.find("7 combination rows, 4 failed downloads, 3 symbols in 1 run, 11 trades"),
            std::string::npos)
      << r.out;
  // Only the first twenty are listed.
  std::string many;
  // 30 bad lines against a limit of 20 leave 10 for the closing "more" line. The file holds no
  // good row at all, and the status is still 0.
  for (int i = 0; i < 30; ++i) many += "x\n";
  const auto flood = runReportExe({dir.write("flood.jsonl", many)});
  EXPECT_EQ(flood.exitCode, 0);
  EXPECT_NE(flood.out.find("flood.jsonl:20:"), std::string::npos);
  EXPECT_EQ(flood.out.find("flood.jsonl:21:"), std::string::npos);
  EXPECT_NE(flood.out.find("  ... and 10 more\n"), std::string::npos) << flood.out;
}

// A file of zero lines is valid input. It has no bad line either, unlike an empty line inside a
// file, which is reported. The 20 in the leaderboard text is the trade minimum in force when
// --min-trades is not given.
TEST(ReportCli, EmptyFileGivesAnEmptyReportAndExitZero) {
  ScratchDir dir;
  const auto r = runReportExe({dir.write("empty.jsonl", "")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("0 combination rows, 0 failed downloads"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Leaderboard: no result with at least 20 trades"), std::string::npos);
}

// Help that was asked for goes to standard output with status 0, whereas the usage after a bad
// command line goes to standard error with status 2.
TEST(ReportCli, HelpStatesTheFeeApproximation) {
  for (const char* flag : {"--help", "-h", "-help"}) {
    const auto r = runReportExe({flag});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(
        r.out.starts_with("usage: fennick-report [--trades FILE]... [--html FILE] [--top N]"));
    // Several of these texts contain the line breaks of the help, so wrapping it differently fails
    // the test even when the words stay the same.
    for (const char* text : {"(default 20)",
                             "a 95% t interval of the trades' ROI net of fees, clustered by\nexit "
                             "day",
                             "at most 5\nminutes apart and hold disjoint "
                             "symbols",
                             "Default: net with trade\n                 files, gross without",
                             "OLD_FILE... -- NEW_FILE..."}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
    // With P as the fee per side in percent, the default 0.05 gives 2 x 0.05 x 5 = 0.5 points, the
    // figure looked for next.
    EXPECT_NE(r.out.find("Fees are an approximation: each trade is charged 2 x P x 5 ROI points"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("(0.5 points at the default fee)"), std::string::npos);
    EXPECT_NE(r.out.find("\"inf\" when there are\ngains but no losses"), std::string::npos);
  }
}

TEST(ReportCli, WritesThePageOrSaysWhyNot) {
  ScratchDir dir;
  const std::string rows = dir.write("sweep.jsonl", testing::handMadeRows());
  const std::string page = (dir.path() / "report.html").string();
  const auto ok = runReportExe({"--html", page, rows});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_TRUE(testing::slurp(page).starts_with("<!DOCTYPE html>"));

  // The parent folder is never created, so the page cannot be opened there whatever the rights of
  // the user running the test.
  const std::string unwritable = (dir.path() / "no-such-dir" / "report.html").string();
  const auto bad = runReportExe({"--html", unwritable, rows});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "fennick-report: cannot open " + unwritable + ": No such file or directory\n");
  // A page that cannot be written costs the exit status but not the terminal report, unlike an
  // unreadable input, which prints nothing.
  EXPECT_NE(bad.out.find("Leaderboard"), std::string::npos) << "the terminal report still comes";
}

// The page never lands on what the report reads: it would replace the sweep it was made of.
TEST(ReportCli, APageThatNamesAnInputIsRefusedAndTheInputKept) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  const std::string rows = dir.write("sweep.jsonl", testing::handMadeRows());
  const std::string trades = dir.write("trades.jsonl", "");
  fs::create_symlink(trades, dir.path() / "link.html");
  // A hard link is a second name for the same file and has no target to resolve, so comparing
  // resolved paths would not find it. The check has to compare the files themselves.
  fs::create_hard_link(rows, dir.path() / "hard.html");
  const std::string snap = (dir.path() / "snap").string();
  // The run works on a copy, so a failing check would overwrite the copy's manifest and not the
  // one in the source tree.
  fs::copy(std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022", snap,
           fs::copy_options::recursive);
  const std::string manifest = testing::slurp(snap + "/manifest.json");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string own = "; give the page a path of its own\n";
  // The page is named in turn by the same path, by a path with an extra "." in it, through a
  // symbolic link and through a hard link. The messages quote both paths as they were given. In
  // the last case the manifest is not itself an argument; it is refused for lying inside the
  // snapshot directory.
  const std::vector<Case> cases = {
      {{"--html", rows, rows},
       "fennick-report: --html " + rows + " is the input file " + rows + own},
      {{"--html", dir.path() / "." / "sweep.jsonl", rows},
       "fennick-report: --html " + (dir.path() / "." / "sweep.jsonl").string() +
           " is the input file " + rows + own},
      {{"--html", (dir.path() / "link.html").string(), "--trades", trades, rows},
       "fennick-report: --html " + (dir.path() / "link.html").string() + " is the input file " +
           trades + own},
      {{"--html", (dir.path() / "hard.html").string(), rows},
       "fennick-report: --html " + (dir.path() / "hard.html").string() + " is the input file " +
           rows + own},
      {{"--snapshot", snap, "--html", snap + "/manifest.json", rows},
       "fennick-report: --html " + snap + "/manifest.json lies inside the snapshot directory " +
           snap + "; give the page a path outside it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const auto r = runReportExe(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.err);
  }
  // The contents are compared after all cases have run, so damage done by any one of them shows
  // here.
  EXPECT_EQ(testing::slurp(rows), testing::handMadeRows());
  EXPECT_EQ(testing::slurp(trades), "");
  EXPECT_EQ(testing::slurp(snap + "/manifest.json"), manifest);
}

// The page is written beside its place and renamed into it: an older page is replaced whole,
// a link to a page keeps pointing at it, and nothing else is left in the folder.
TEST(ReportCli, ThePageReplacesAnOlderOneWhole) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  const std::string rows = dir.write("sweep.jsonl", testing::handMadeRows());
  const std::string page = dir.write("report.html", "an older page");
  // The page is asked for through this link, while the older page lies under the link's target.
  fs::create_symlink(page, dir.path() / "latest.html");
  const auto r = runReportExe({"--html", (dir.path() / "latest.html").string(), rows});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // is_symlink looks at the link itself. Renaming the new page onto the link would have left a
  // regular file here and the older page untouched.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "latest.html"));
  EXPECT_TRUE(testing::slurp(page).starts_with("<!DOCTYPE html>"));
  std::size_t files = 0;
  // The iterator also gives hidden names, so a temporary file left behind would raise the count to
  // 4. exists() follows links, so a link whose target had vanished would not be counted.
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.exists() ? 1 : 0;
  EXPECT_EQ(files, 3u);  // the rows, the page and the link
}

}  // namespace
}  // namespace fennick::report
