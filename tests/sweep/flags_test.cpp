// Tests of command-line flag parsing: value forms, stop rules, integer bases, errors, help
// requests and the printed flag list.
#include "sweep/flags.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fennick {
namespace {

using Args = std::vector<std::string>;

Result<Options> parse(const Args& args) {
  return parseFlags(args);
}

// One accepted command line and the values expected after it. A row states these five options even
// when it sets only one, so a flag that wrote into the wrong option would show up.
struct RunCase {
  // Printed with a failure to tell which row it was.
  const char* what;
  Args args;
  std::int64_t shard;
  std::int64_t shards;
  std::string out;
  std::string tradesOut;
  std::int64_t maxSymbols;
};

TEST(ParseFlags, AcceptedLines) {
  // The value of -out when no flag sets it; the other defaults in the rows are shard 0, shards 1,
  // empty tradesOut and maxSymbols 0.
  const std::string d = "sweep.jsonl";
  // The rows go from value forms through stop rules to number bases. What follows a stop is
  // ignored, not refused: after "extra" the second -shard and even -bogus have no effect, so shard
  // stays 1. A flag waiting for a value takes the next argument whatever it looks like, so "--"
  // after -out is a file name and not a stop. Parsing checks no ranges beyond int64: zero shards
  // and a negative shard are accepted here.
  const std::vector<RunCase> cases = {
      {"no arguments", {}, 0, 1, d, "", 0},
      {"one hyphen, next argument", {"-shard", "2", "-shards", "4"}, 2, 4, d, "", 0},
      {"two hyphens, next argument", {"--shard", "3", "--out", "a.jsonl"}, 3, 1, "a.jsonl", "", 0},
      {"one hyphen, equals", {"-max-symbols=7", "-trades-out=t.jsonl"}, 0, 1, d, "t.jsonl", 7},
      {"two hyphens, equals", {"--shards=5", "--out=o.jsonl"}, 0, 5, "o.jsonl", "", 0},
      {"value keeps later equals signs", {"-out=a=b"}, 0, 1, "a=b", "", 0},
      {"empty text after equals", {"-out="}, 0, 1, "", "", 0},
      {"empty trades-out", {"-trades-out=x", "-trades-out="}, 0, 1, d, "", 0},
      {"next argument taken even with a hyphen", {"-out", "-x"}, 0, 1, "-x", "", 0},
      {"next argument taken even if empty", {"-out", ""}, 0, 1, "", "", 0},
      {"next argument taken even if a double hyphen", {"-out", "--"}, 0, 1, "--", "", 0},
      {"last repeated flag wins", {"-shard", "1", "--shard=2", "-shard", "3"}, 3, 1, d, "", 0},
      {"stops at a non-flag", {"-shard", "1", "extra", "-shard", "2", "-bogus"}, 1, 1, d, "", 0},
      {"stops at a lone hyphen", {"-shard", "1", "-", "-shard", "2"}, 1, 1, d, "", 0},
      {"stops after a lone double hyphen",
       {"-shards", "2", "--", "-shard", "1", "-x"},
       0,
       2,
       d,
       "",
       0},
      {"double hyphen first", {"--", "-h"}, 0, 1, d, "", 0},
      {"non-flag first", {"run", "-shard=9"}, 0, 1, d, "", 0},
      {"decimal zero", {"-shards=0"}, 0, 0, d, "", 0},
      {"leading zero is octal", {"-shard=010"}, 8, 1, d, "", 0},
      {"zero-zero", {"-shard=00"}, 0, 1, d, "", 0},
      {"hex", {"-shard=0x1f"}, 31, 1, d, "", 0},
      {"hex capital prefix and digits", {"-shard=0X1F"}, 31, 1, d, "", 0},
      {"octal prefix", {"-shard=0o17"}, 15, 1, d, "", 0},
      {"octal capital prefix", {"-shard=0O17"}, 15, 1, d, "", 0},
      {"binary", {"-shard=0b101"}, 5, 1, d, "", 0},
      {"binary capital prefix", {"-shard=0B11"}, 3, 1, d, "", 0},
      {"negative hex", {"-shard=-0x10"}, -16, 1, d, "", 0},
      {"plus sign", {"-shard=+5"}, 5, 1, d, "", 0},
      {"negative decimal as next argument", {"-max-symbols", "-3"}, 0, 1, d, "", -3},
      {"int64 max", {"-shard=9223372036854775807"}, INT64_MAX, 1, d, "", 0},
      {"int64 min", {"-shard=-9223372036854775808"}, INT64_MIN, 1, d, "", 0},
      {"int64 min in hex", {"-shard=-0x8000000000000000"}, INT64_MIN, 1, d, "", 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<Options> r = parse(c.args);
    // Must be an ASSERT, as the lines below read the value of r. A failure here ends the whole
    // test, so later rows do not run.
    ASSERT_TRUE(r) << r.error().message;
    // Also covers the row where -h comes after a double hyphen and so is no request for help.
    EXPECT_FALSE(r->help);
    EXPECT_EQ(r->shard, c.shard);
    EXPECT_EQ(r->shards, c.shards);
    EXPECT_EQ(r->out, c.out);
    EXPECT_EQ(r->tradesOut, c.tradesOut);
    EXPECT_EQ(r->maxSymbols, c.maxSymbols);
  }
}

// One refused command line and what is wrong with it. The usage text that follows in the real
// message is added by the loop, not written in the rows.
struct ErrorCase {
  Args args;
  std::string problem;  // first line of the message
};

TEST(ParseFlags, RefusedLines) {
  // Messages name the flag with one hyphen even if two were typed, and names are case-sensitive,
  // so -Shard is unknown. A bad character outranks overflow: twenty nines followed by x is a parse
  // error, while 9223372036854775808, one above the int64 maximum, is out of range. A leading zero
  // means octal, which is why 08 fails. The quoted value is escaped, so a newline appears as a
  // backslash and n. The first problem wins: with -shard=x before -h the error is reported, not
  // help.
  const std::vector<ErrorCase> cases = {
      {{"-bogus"}, "flag provided but not defined: -bogus"},
      {{"--bogus=1"}, "flag provided but not defined: -bogus"},
      {{"-Shard=1"}, "flag provided but not defined: -Shard"},
      {{"-shard", "1", "-nope", "2"}, "flag provided but not defined: -nope"},
      {{"-out"}, "flag needs an argument: -out"},
      {{"--shards"}, "flag needs an argument: -shards"},
      {{"-shard", "1", "-max-symbols"}, "flag needs an argument: -max-symbols"},
      {{"-shard=x"}, "invalid value \"x\" for flag -shard: parse error"},
      {{"-shard="}, "invalid value \"\" for flag -shard: parse error"},
      {{"-shard", "-h"}, "invalid value \"-h\" for flag -shard: parse error"},
      {{"-shards=1.5"}, "invalid value \"1.5\" for flag -shards: parse error"},
      {{"-shards= 1"}, "invalid value \" 1\" for flag -shards: parse error"},
      {{"-shards=1_000"}, "invalid value \"1_000\" for flag -shards: parse error"},
      {{"-shards=08"}, "invalid value \"08\" for flag -shards: parse error"},
      {{"-shards=0x"}, "invalid value \"0x\" for flag -shards: parse error"},
      {{"-shards=0b2"}, "invalid value \"0b2\" for flag -shards: parse error"},
      {{"-shards=0xg"}, "invalid value \"0xg\" for flag -shards: parse error"},
      {{"-shards=-"}, "invalid value \"-\" for flag -shards: parse error"},
      {{"-shards=+-1"}, "invalid value \"+-1\" for flag -shards: parse error"},
      {{"-shards=99999999999999999999x"},
       "invalid value \"99999999999999999999x\" for flag -shards: parse error"},
      {{"-max-symbols=\"\n"}, "invalid value \"\\\"\\n\" for flag -max-symbols: parse error"},
      {{"-shard=9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -shard: value out of range"},
      {{"-shard=-9223372036854775809"},
       "invalid value \"-9223372036854775809\" for flag -shard: value out of range"},
      {{"-shard=0x10000000000000000"},
       "invalid value \"0x10000000000000000\" for flag -shard: value out of range"},
      {{"-shard=99999999999999999999999"},
       "invalid value \"99999999999999999999999\" for flag -shard: value out of range"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"---shard=1"}, "bad flag syntax: ---shard=1"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-shard=x", "-h"}, "invalid value \"x\" for flag -shard: parse error"},
  };
  for (const ErrorCase& c : cases) {
    // front() on an empty vector is undefined, hence the check.
    SCOPED_TRACE(c.args.empty() ? std::string() : c.args.front());
    const Result<Options> r = parse(c.args);
    ASSERT_FALSE(r);
    // Compares the full message: the problem, one newline and the usage text, with nothing before
    // or after.
    EXPECT_EQ(r.error().message, c.problem + "\n" + flagUsage());
  }
}

TEST(ParseFlags, HelpRequests) {
  // A help request ends parsing at once, so -bogus or -shard=x after it raises no error. Flags
  // before it are parsed as usual, and a value as in -h=1 does not matter.
  const std::vector<Args> cases = {
      {"-h"},
      {"-help"},
      {"--h"},
      {"--help"},
      {"-h=1"},
      {"-help", "-bogus"},
      {"-shard", "2", "-h"},
      {"-h", "-shard=x"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(args.front());
    const Result<Options> r = parse(args);
    // Help comes back as a success with the help field set, so a caller has to look at that field
    // before using the other options.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->help);
  }
}

TEST(ParseFlags, SnapshotDirectories) {
  // Parsing takes both directories together; it only stores them. A flag that is not given leaves
  // its string empty, as the second half checks.
  const Result<Options> r = parse({"-snapshot-in", "a/b", "--snapshot-out=c"});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->snapshotIn, "a/b");
  EXPECT_EQ(r->snapshotOut, "c");
  const Result<Options> none = parse({});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->snapshotIn, "");
  EXPECT_EQ(none->snapshotOut, "");
}

TEST(ParseFlags, VersionIsAYesNoFlagThatTakesNoNextArgument) {
  struct Case {
    Args args;
    bool version;
    std::int64_t shard;
  };
  // A yes-no flag takes a value only through an equals sign. In "-version -shard 2" the next
  // argument is therefore read as a flag of its own and shard becomes 2. A later -version=0
  // switches an earlier -version off again, by the same last-one-wins rule as the other flags.
  const std::vector<Case> cases = {
      {{"-version"}, true, 0},
      {{"--version"}, true, 0},
      {{"-version", "-shard", "2"}, true, 2},
      {{"-version", "5"}, true, 0},  // "5" is not a flag: parsing ends there
      {{"-version=true"}, true, 0},
      {{"-version=1"}, true, 0},
      {{"-version=T"}, true, 0},
      {{"-version=false"}, false, 0},
      {{"-version", "-version=0"}, false, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    // The last argument serves as the label, because it is what tells most rows apart; back()
    // needs a non-empty list.
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.back());
    const Result<Options> r = parse(c.args);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->version, c.version);
    EXPECT_EQ(r->shard, c.shard);
  }
  // Only some spellings are booleans: "yes", "2" and empty text are refused. The message says
  // "invalid boolean value" and "for -version", without the word "flag" that the integer errors
  // have.
  for (const char* bad : {"-version=yes", "-version=", "-version=2"}) {
    const Result<Options> r = parse({bad});
    ASSERT_FALSE(r) << bad;
    // "-version=" is nine characters long, so "-version=yes" leaves "yes". For "-version=" itself
    // substr starts exactly at the end, which is allowed and gives an empty string.
    const std::string value = std::string(bad).substr(9);
    EXPECT_EQ(r.error().message,
              "invalid boolean value \"" + value + "\" for -version: parse error\n" + flagUsage());
  }
}

TEST(FlagUsage, ListsFlagsInNameOrderWithKindsUsageAndNonZeroDefaults) {
  // The error tests call flagUsage() for their expected text, so they would follow a wrong change
  // to it; this literal is what fixes the wording. Yes-no flags show no kind, and a default
  // appears just for -out and -shards, whose defaults are neither empty nor zero. A new flag needs
  // its entry here at its place in the name order.
  EXPECT_EQ(flagUsage(),
            "Usage of fennick:\n"
            "  -history int\n"
            "    \tsweep every confirmed candle of the last DAYS days (1 to 3650)\n"
            "  -max-symbols int\n"
            "    \tmax symbols per worker, 0 all shard\n"
            "  -offline\n"
            "    \tsweep from the -store file alone, without the network\n"
            "  -out string\n"
            "    \toutput jsonl (default \"sweep.jsonl\")\n"
            "  -shard int\n"
            "    \tshard index\n"
            "  -shards int\n"
            "    \ttotal shards (default 1)\n"
            "  -snapshot-in string\n"
            "    \treplay the sweep offline from this snapshot directory\n"
            "  -snapshot-out string\n"
            "    \trecord the exchange's answers into this new snapshot directory\n"
            "  -store string\n"
            "    \tkeep candles in this SQLite file and ask the exchange only for what it lacks "
            "(needs -history)\n"
            "  -trades-out string\n"
            "    \toptional trade-level jsonl output\n"
            "  -version\n"
            "    \tprint the version and exit\n");
}

// Checks the rules between flags, which are a second step: parseFlags accepts each of these lines,
// and checkHistoryFlags then decides whether the combination makes sense.
TEST(HistoryFlags, WorkOnlyTogether) {
  struct Case {
    std::vector<std::string> args;
    // Holds the complete message; unlike the parse errors it has no usage text after it.
    std::string problem;  // empty: accepted
  };
  // The limits are tested from both sides: 3650 days pass and 3651 do not. -offline builds on
  // -store, which builds on -history, and the message names the flag that is lacking. Snapshots
  // work with -history alone, but a replay excludes -store and a recording excludes -offline.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"-history", "1"}, ""},
      {{"-history", "3650", "-store", "c.db", "-offline"}, ""},
      {{"-history", "30", "-snapshot-out", "snap"}, ""},
      {{"-history", "30", "-snapshot-in", "snap"}, ""},
      {{"-history", "3651"}, "-history takes a whole number of days from 1 to 3650, not 3651"},
      {{"-history", "-1"}, "-history takes a whole number of days from 1 to 3650, not -1"},
      {{"-store", "c.db"}, "-store needs -history DAYS"},
      {{"-history", "5", "-offline"}, "-offline needs -store FILE"},
      {{"-history", "5", "-store", "c.db", "-snapshot-in", "snap"},
       "-snapshot-in cannot be used with -store: a replay must not depend on a store"},
      {{"-history", "5", "-store", "c.db", "-offline", "-snapshot-out", "snap"},
       "-offline asks the exchange nothing, so there is nothing to record with -snapshot-out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto parsed = parseFlags(c.args);
    // Proves that a refusal below comes from the combination and not from the parsing.
    ASSERT_TRUE(parsed);
    const auto checked = checkHistoryFlags(*parsed);
    // Success is turned into an empty string, so one comparison covers accepted and refused rows
    // and prints the unexpected message if there is one.
    EXPECT_EQ(checked ? std::string() : checked.error().message, c.problem);
  }
}

}  // namespace
}  // namespace fennick
