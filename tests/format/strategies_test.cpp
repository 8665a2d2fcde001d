// Tests of the strategy table: its rows as written down, and names that name no strategy.
#include "format/strategies.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "format/grid.hpp"

namespace fennick {
namespace {

// Pins each row's position as well as its content, because a row's index is also used to look up
// its name.
TEST(Strategies, RowsInWritingOrder) {
  struct Case {
    Strategy id;
    std::string_view name;
    Side side;
    EntryFilter filter;
    bool intervalRules;
  };
  // The order of these entries is the expected order of the table, since entry i is compared with
  // row i.
  const std::vector<Case> cases = {
      {Strategy::BaselineLong, "strategy1_baseline", Side::Long, EntryFilter::Crossing, false},
      {Strategy::RefinedLong, "strategy1_refined", Side::Long, EntryFilter::CrossingInTrend, true},
      {Strategy::Short, "strategy2_baseline", Side::Short, EntryFilter::Crossing, false},
  };
  // Stops the test on a size mismatch, as the loop indexes both tables with the same i.
  ASSERT_EQ(kStrategies.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const StrategyRow& row = kStrategies[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.id, cases[i].id);
    EXPECT_EQ(row.name, cases[i].name);
    EXPECT_EQ(row.side, cases[i].side);
    EXPECT_EQ(row.filter, cases[i].filter);
    EXPECT_EQ(row.intervalRules, cases[i].intervalRules);
    // The risk settings are the same for all three strategies, so they are written here once
    // instead of in each case. They are compared exactly, without a tolerance.
    EXPECT_EQ(row.risk.stop, 10);
    EXPECT_EQ(row.risk.tp, (std::array<double, 3>{10, 15, 20}));
    EXPECT_EQ(row.risk.cum, (std::array<double, 3>{0.34, 0.67, 1}));
    // Comparing addresses shows that the lookup returns the table's own row and not an equal copy.
    EXPECT_EQ(&strategyRow(cases[i].id), &row);
    EXPECT_EQ(strategyName(static_cast<int>(i)), cases[i].name);
  }
}

// The case with an explicit length of 18 is the 17 characters of a valid name plus a NUL. Built
// from a plain literal, the view would end before the NUL and match.
TEST(Strategies, NamesAreMatchedWholeAndOnlyFromTheTable) {
  struct Case {
    std::string_view name;
    std::optional<Strategy> strategy;
  };
  const std::vector<Case> cases = {
      {"strategy1_baseline", Strategy::BaselineLong},
      {"strategy1_refined", Strategy::RefinedLong},
      {"strategy2_baseline", Strategy::Short},
      // Neither an alias, another case, a space nor an empty name falls back to a strategy.
      {"strategy2", std::nullopt},
      {"strategy_2", std::nullopt},
      {"Strategy2_baseline", std::nullopt},
      {"STRATEGY1_BASELINE", std::nullopt},
      {"strategy1_refined ", std::nullopt},
      {" strategy1_refined", std::nullopt},
      {std::string_view("strategy1_refined\0", 18), std::nullopt},
      {"", std::nullopt},
      {"anything", std::nullopt},
  };
  for (const Case& c : cases) {
    // The quotes make a leading or trailing space visible in a failure message.
    SCOPED_TRACE(::testing::Message() << "'" << c.name << "'");
    EXPECT_EQ(strategyNamed(c.name), c.strategy);
    // Only whether an index is found is checked here, not which one.
    EXPECT_EQ(strategyIndex(c.name).has_value(), c.strategy.has_value());
  }
}

}  // namespace
}  // namespace fennick
