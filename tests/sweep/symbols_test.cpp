// Tests of symbol selection: the candidate tests, the shard split by list position, byte-order
// sorting, the max-symbols cap and kept duplicates.
#include "sweep/symbols.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fennick {
namespace {

using market::Instrument;
using Symbols = std::vector<std::string>;

// Fills the state, settle currency and contract type so that only the id decides whether the entry
// is a candidate. Callers pass an id ending in "-USDT-SWAP".
Instrument live(std::string id) {
  return {std::move(id), "live", "USDT", "linear"};
}

// Positions 0..7; candidates at 1, 2, 4, 5, 7.
std::vector<Instrument> mixedList() {
  // The rejected entries sit among the candidates so that list position and candidate rank differ.
  // Entry 0 fails on state, entry 3 on both id and settle currency, entry 6 on settle currency
  // alone.
  return {
      {"AAA-USDT-SWAP", "suspend", "USDT", "linear"},  // 0
      live("ETH-USDT-SWAP"),                           // 1
      live("BTC-USDT-SWAP"),                           // 2
      {"BTC-USD-SWAP", "live", "BTC", "inverse"},      // 3
      live("SOL-USDT-SWAP"),                           // 4
      live("ADA-USDT-SWAP"),                           // 5
      {"XRP-USDT-SWAP", "live", "USDC", "linear"},     // 6
      live("DOGE-USDT-SWAP"),                          // 7
  };
}

TEST(SelectSymbols, ShardSplit) {
  struct Case {
    const char* what;
    std::int64_t shard;
    std::int64_t shards;
    Symbols want;
  };
  // Already in byte order, unlike the list, where ETH comes first.
  const Symbols all = {"ADA-USDT-SWAP", "BTC-USDT-SWAP", "DOGE-USDT-SWAP", "ETH-USDT-SWAP",
                       "SOL-USDT-SWAP"};
  // An entry belongs to a shard when its position modulo shards equals shard: position 7 of 3
  // shards goes to shard 1, since 7 % 3 = 1. With shards at 1 or below, shard is ignored and every
  // candidate is returned. Otherwise a shard outside 0..shards-1 matches nothing. With INT64_MAX
  // shards each position is its own remainder, so shard 0 gets just the suspended entry 0, hence
  // nothing, and shard 1 gets ETH.
  const std::vector<Case> cases = {
      {"shards 1: no split", 0, 1, all},
      {"shards 1 ignores shard", 5, 1, all},
      {"shards 0: no split", 3, 0, all},
      {"negative shards: no split", -2, -4, all},
      {"shards 3, shard 0: positions 0 3 6", 0, 3, {}},
      {"shards 3, shard 1: positions 1 4 7",
       1,
       3,
       {"DOGE-USDT-SWAP", "ETH-USDT-SWAP", "SOL-USDT-SWAP"}},
      {"shards 3, shard 2: positions 2 5", 2, 3, {"ADA-USDT-SWAP", "BTC-USDT-SWAP"}},
      {"shards 2, shard 0: positions 2 4", 0, 2, {"BTC-USDT-SWAP", "SOL-USDT-SWAP"}},
      {"shards 2, shard 1: positions 1 5 7",
       1,
       2,
       {"ADA-USDT-SWAP", "DOGE-USDT-SWAP", "ETH-USDT-SWAP"}},
      {"negative shard", -1, 3, {}},
      {"shard equal to shards", 3, 3, {}},
      {"shard above shards", 7, 3, {}},
      {"huge shards", 0, INT64_MAX, {}},
      {"huge shards, matching shard", 1, INT64_MAX, {"ETH-USDT-SWAP"}},
  };
  const std::vector<Instrument> list = mixedList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The final 0 turns the cap off, leaving the split and the sort to decide the result.
    EXPECT_EQ(selectSymbols(list, c.shard, c.shards, 0), c.want);
  }
}

TEST(SelectSymbols, ShardsTogetherCoverEveryCandidateOnce) {
  std::vector<Instrument> list;
  for (int i = 0; i < 40; ++i) {
    std::string id = "S" + std::to_string(i) + "-USDT-SWAP";
    // Every fourth entry is no candidate, which removes 10 of the 40 and leaves 30.
    list.push_back(i % 4 == 3 ? Instrument{id, "preopen", "USDT", ""} : live(id));
  }
  const Symbols everyone = selectSymbols(list, 0, 1, 0);
  // Stops here if the baseline is wrong; otherwise two equally empty results could still compare
  // equal below.
  ASSERT_EQ(everyone.size(), 30u);
  for (std::int64_t shards : {2, 3, 7}) {
    Symbols joined;
    for (std::int64_t shard = 0; shard < shards; ++shard) {
      const Symbols part = selectSymbols(list, shard, shards, 0);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    // Each part is sorted on its own, but the parts joined end to end are not. After sorting, a
    // missing symbol or one returned by two shards makes the vectors differ.
    std::ranges::sort(joined);
    EXPECT_EQ(joined, everyone) << "shards " << shards;
  }
}

TEST(SelectSymbols, PositionCountsFilteredOutEntries) {
  const std::vector<Instrument> list = {
      {"A-USDT-SWAP", "suspend", "USDT", ""},
      {"B-USDC-SWAP", "live", "USDC", ""},
      {"C-USD-SWAP", "live", "USD", ""},
      live("D-USDT-SWAP"),  // position 3
  };
  // D is at position 3 and 3 % 2 = 1, so it belongs to shard 1. Counting candidates alone would
  // make it number 0 and put it here.
  EXPECT_EQ(selectSymbols(list, 0, 2, 0), Symbols{});
  EXPECT_EQ(selectSymbols(list, 1, 2, 0), Symbols{"D-USDT-SWAP"});
}

TEST(SelectSymbols, CandidateTests) {
  struct Case {
    Instrument in;
    bool selected;
  };
  // Each rejected row spoils a single field. State and currency must match exactly, including case
  // and trailing spaces, and the id must end in the suffix, hyphen included: "USDT-SWAP" is one
  // character short.
  const std::vector<Case> cases = {
      {{"BTC-USDT-SWAP", "live", "USDT", "linear"}, true},
      {{"BTC-USDT-SWAP", "live", "USDT", ""}, true},  // contract type not consulted
      {{"BTC-USDT-SWAP", "live", "USDT", "inverse"}, true},
      {{"-USDT-SWAP", "live", "USDT", ""}, true},  // ten characters, ends with the suffix
      {{"USDT-SWAP", "live", "USDT", ""}, false},
      {{"", "live", "USDT", ""}, false},
      {{"BTC-USDT-SWAP", "suspend", "USDT", ""}, false},
      {{"BTC-USDT-SWAP", "preopen", "USDT", ""}, false},
      {{"BTC-USDT-SWAP", "Live", "USDT", ""}, false},
      {{"BTC-USDT-SWAP", "live ", "USDT", ""}, false},
      {{"BTC-USDT-SWAP", "", "USDT", ""}, false},
      {{"BTC-USDT-SWAP", "live", "USDC", ""}, false},
      {{"BTC-USDT-SWAP", "live", "usdt", ""}, false},
      {{"BTC-USDT-SWAP", "live", "", ""}, false},
      {{"BTC-USD-SWAP", "live", "USDT", ""}, false},
      {{"BTC-usdt-swap", "live", "USDT", ""}, false},
      {{"BTC-USDT-SWAP ", "live", "USDT", ""}, false},
      {{"BTC-USDT-SWAP-2", "live", "USDT", ""}, false},
      {{"BTC-USDT-250627", "live", "USDT", ""}, false},
  };
  for (const Case& c : cases) {
    // The quotes make an empty field or a trailing space visible in a failure message.
    SCOPED_TRACE("'" + c.in.InstID + "' '" + c.in.State + "' '" + c.in.SettleCcy + "'");
    // Put the entry at every position of a 3-way split: its fate does not depend on where it is.
    for (std::int64_t pos = 0; pos < 3; ++pos) {
      // With pos fillers in front, the entry lands at index pos, which for 0 to 2 is also its
      // shard of 3. The fillers fall in the other shards.
      std::vector<Instrument> list(static_cast<std::size_t>(pos), Instrument{});
      list.push_back(c.in);
      const Symbols got = selectSymbols(list, pos, 3, 0);
      EXPECT_EQ(got, c.selected ? Symbols{c.in.InstID} : Symbols{}) << "position " << pos;
    }
    EXPECT_EQ(selectSymbols(std::vector<Instrument>{c.in}, 0, 1, 0).size(), c.selected ? 1u : 0u);
  }
}

TEST(SelectSymbols, SortsByByteOrder) {
  // The two-byte id starts with 0xC3, which sorts last only when bytes compare as unsigned, as
  // std::string does; as signed chars it would come first.
  const std::vector<Instrument> list = {
      live("b-USDT-SWAP"),     live("B-USDT-SWAP"),  live("\xC3\xA9-USDT-SWAP"),
      live("1INCH-USDT-SWAP"), live("-USDT-SWAP"),   live("A-USDT-SWAP"),
      live("a-USDT-SWAP"),     live("AB-USDT-SWAP"), live("A1-USDT-SWAP"),
      live("A-B-USDT-SWAP"),   live("0-USDT-SWAP"),  live("Z-USDT-SWAP"),
  };
  // The hyphen sorts before digits, digits before capitals, capitals before small letters.
  // "A-B-USDT-SWAP" precedes "A-USDT-SWAP" because B is below U at the third character.
  const Symbols want = {
      "-USDT-SWAP",  "0-USDT-SWAP",  "1INCH-USDT-SWAP", "A-B-USDT-SWAP",
      "A-USDT-SWAP", "A1-USDT-SWAP", "AB-USDT-SWAP",    "B-USDT-SWAP",
      "Z-USDT-SWAP", "a-USDT-SWAP",  "b-USDT-SWAP",     "\xC3\xA9-USDT-SWAP",
  };
  EXPECT_EQ(selectSymbols(list, 0, 1, 0), want);
}

TEST(SelectSymbols, MaxSymbolsCap) {
  std::vector<Instrument> list;
  Symbols sorted;
  // Listed in descending order, so a cap applied before sorting would keep L, K, J and so on
  // instead of A, B, C.
  for (char c : std::string("LKJIHGFEDCBA")) {
    list.push_back(live(std::string(1, c) + "-USDT-SWAP"));
    sorted.push_back(std::string(1, c) + "-USDT-SWAP");
  }
  std::ranges::sort(sorted);
  struct Case {
    std::int64_t cap;
    std::size_t keep;
  };
  // A cap from 1 to 11 shortens the list of 12; zero, negative values and anything from 12 up keep
  // it whole.
  const std::vector<Case> cases = {{5, 5},  {1, 1},   {11, 11},        {12, 12},       {13, 12},
                                   {0, 12}, {-1, 12}, {INT64_MIN, 12}, {INT64_MAX, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    // keep must not exceed 12, or the end iterator would run past sorted.
    EXPECT_EQ(selectSymbols(list, 0, 1, c.cap), Symbols(sorted.begin(), sorted.begin() + c.keep));
  }
}

TEST(SelectSymbols, CapAppliesAfterSplitAndSort) {
  // Shard 1 of 2 takes positions 1, 3, 5: Z, M, B. Sorted: B, M, Z; a cap of 2 keeps B, M.
  const std::vector<Instrument> list = {live("A-USDT-SWAP"), live("Z-USDT-SWAP"),
                                        live("C-USDT-SWAP"), live("M-USDT-SWAP"),
                                        live("D-USDT-SWAP"), live("B-USDT-SWAP")};
  // Other orders give other results: sorting before the split would yield B, D, and capping before
  // it would leave Z alone. The parentheses keep the commas in the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(selectSymbols(list, 1, 2, 2), (Symbols{"B-USDT-SWAP", "M-USDT-SWAP"}));
}

TEST(SelectSymbols, KeepsDuplicatesAndHandlesEmptyList) {
  const std::vector<Instrument> list = {live("ETH-USDT-SWAP"), live("BTC-USDT-SWAP"),
                                        live("ETH-USDT-SWAP")};
  // Both ETH entries survive as neighbours after sorting, so callers can receive the same id
  // twice.
  EXPECT_EQ(selectSymbols(list, 0, 1, 0),
            (Symbols{"BTC-USDT-SWAP", "ETH-USDT-SWAP", "ETH-USDT-SWAP"}));
  EXPECT_EQ(selectSymbols(std::vector<Instrument>{}, 0, 1, 0), Symbols{});
  // A cap above the number of symbols found must be harmless even when that number is zero.
  EXPECT_EQ(selectSymbols(std::vector<Instrument>{}, 0, 3, 5), Symbols{});
}

}  // namespace
}  // namespace fennick
