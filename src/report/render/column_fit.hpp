// Fitting a table with one column per grid entry (the per-symbol table has one per bar size)
// into the terminal report's 100 columns: the columns narrow down to a least width, and past it
// the table is written in blocks of columns, one under the other.
#pragma once

#include <algorithm>
#include <cstddef>

namespace fennick::report {

inline constexpr std::size_t kTextWidth = 100;

struct ColumnFit {
  std::size_t perBlock = 0;  // columns written side by side
  std::size_t width = 0;     // each column's width, after one space
};

// `count` columns after a lead of `lead` characters: one block at the widest width from `widest`
// down to `narrowest` that keeps a line narrower than kTextWidth, as every line of the report
// is, else blocks of as many `widest` columns as fit (at least one).
constexpr ColumnFit fitColumns(std::size_t count, std::size_t lead, std::size_t widest,
                               std::size_t narrowest) {
  for (std::size_t w = widest; w >= narrowest && w > 0; --w) {
    if (lead + count * (w + 1) < kTextWidth) return {count, w};
  }
  const std::size_t room = kTextWidth > lead + 1 ? kTextWidth - 1 - lead : 0;
  return {std::max<std::size_t>(1, room / (widest + 1)), widest};
}

}  // namespace fennick::report
