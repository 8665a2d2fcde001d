// Storing rows by source, symbol and combination, keeping one copy of repeats by their figures,
// and grouping the failure texts.
#include "report/read/row_aggregator.hpp"

namespace fennick::report {

namespace {

// Resumes after each inserted `to`, so a replacement that itself holds `from` is not replaced
// again: the symbol "s" would otherwise match inside "{symbol}" forever.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty `from` is found at every position, so the loop would insert `to` without end.
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::strong_ordering figuresOrder(const StoredRow& a, const StoredRow& b) {
  // `<=>` on doubles gives only a partial order; std::strong_order also places NaN and puts -0.0
  // before +0.0, so two copies compare alike in either reading order.
  if (auto c = std::strong_order(a.roi, b.roi); c != 0) return c;
  if (auto c = a.trades <=> b.trades; c != 0) return c;
  if (auto c = a.wins <=> b.wins; c != 0) return c;
  if (auto c = a.losses <=> b.losses; c != 0) return c;
  return std::strong_order(a.maxDrawdown, b.maxDrawdown);
}

std::string failureGroupText(std::string_view error, std::string_view instId,
                             std::string_view bar) {
  std::string text(error);
  replaceAll(text, instId, "{symbol}");
  if (bar.empty()) return text;
  // The bar code as the value of a "bar" word in any of its forms: "bar=1H" in an address,
  // "at bar 1H", "bar: 1H", "bar \"1H\"". Only a whole value: "bar=1m" but not "bar=1mo".
  auto isWordChar = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  constexpr std::string_view kWord = "bar";
  constexpr std::string_view kBetween = "=: \"'";
  // Stepping on by one also visits the "bar" inside a "{bar}" just written; the "}" after it is no
  // separator, so it is skipped and the loop ends.
  for (std::size_t at = text.find(kWord); at != std::string::npos; at = text.find(kWord, at + 1)) {
    if (at > 0 && isWordChar(text[at - 1])) continue;
    std::size_t value = at + kWord.size();
    while (value < text.size() && kBetween.find(text[value]) != std::string_view::npos) ++value;
    // At least one separator is required, so "bar1H" stays. For "bar=1H", `value` is 4 and `end`
    // 6, which gives "bar={bar}".
    if (value == at + kWord.size() || text.compare(value, bar.size(), bar) != 0) continue;
    const std::size_t end = value + bar.size();
    if (end < text.size() && isWordChar(text[end])) continue;
    text.replace(value, bar.size(), "{bar}");
  }
  return text;
}

std::uint32_t RowAggregator::textFor(const RowLine& row) {
  std::string text = failureGroupText(row.error, row.instId,
                                      kIntervals[static_cast<std::size_t>(row.interval)].bar);
  auto found = textIndex_.find(text);
  if (found == textIndex_.end()) {
    // Texts already numbered keep their group when the table is full; only a new one falls through
    // to the shared group, which is itself added once, as entry kMaxFailureGroups.
    if (texts_.size() >= kMaxFailureGroups) {
      // Memory stays bounded however many different texts a file holds.
      text = kOtherFailures;
      found = textIndex_.find(text);
    }
    if (found == textIndex_.end()) {
      // The number is taken before the push_back, so it equals the text's position in texts_.
      found = textIndex_.emplace(text, static_cast<std::uint32_t>(texts_.size())).first;
      texts_.push_back(text);
    }
  }
  return found->second;
}

void RowAggregator::repeated(RepeatedRow what) {
  ++repeats_;
  if (!firstRepeat_) firstRepeat_ = what;
}

void RowAggregator::add(const RowLine& row, std::string_view file) {
  const std::uint32_t source = sources_.indexOf(row.runAt, row.host, file);
  const std::uint32_t symbol = symbols_.intern(row.instId);
  if (row.isError) {
    // The text is numbered before the repeat check, so texts_ can hold texts that no stored error
    // uses.
    const StoredError error{source, symbol, row.interval, textFor(row)};
    // The map value is the position the push_back below will fill. Slots from kComboCount on keep
    // failures apart from combination rows in the same map.
    const auto [at, added] =
        stored_.try_emplace(Place{source, symbol, kComboCount + row.interval}, errors_.size());
    if (added) {
      errors_.push_back(error);
    } else {
      // Of two failures, the one whose text sorts first.
      StoredError& held = errors_[at->second];
      if (held.text != error.text) ++differingRepeats_;
      // Compares the texts, not their numbers, which depend on reading order.
      if (texts_[error.text] < texts_[held.text]) held = error;
      repeated(RepeatedRow{symbol, -1, row.interval});
    }
    return;
  }
  const int combo = comboIndex({row.strategy, row.interval, row.threshold});
  const Metrics& m = row.metrics;
  const StoredRow stored{source, symbol,   combo,         m.Trades,
                         m.Wins, m.Losses, m.RealizedROI, m.MaxDrawdown};
  const auto [at, added] = stored_.try_emplace(Place{source, symbol, combo}, rows_.size());
  if (added) {
    rows_.push_back(stored);
    return;
  }
  StoredRow& held = rows_[at->second];
  const auto order = figuresOrder(stored, held);
  if (order != 0) ++differingRepeats_;
  // Overwrites in place, so the positions held in stored_ stay valid. With ROI 3.5 held and 2.0
  // read, the 2.0 row stays and the repeat counts as differing.
  if (order < 0) held = stored;
  repeated(RepeatedRow{symbol, combo, row.interval});
}

std::vector<FailureGroup> RowAggregator::failures(const std::vector<bool>* kept) const {
  std::vector<FailureGroup> groups;
  // Maps a text number to its group's position, -1 until an error that counts uses it, so unused
  // texts make no group.
  std::vector<int> slot(texts_.size(), -1);
  for (std::size_t i = 0; i < errors_.size(); ++i) {
    if (kept && !(*kept)[i]) continue;
    const StoredError& e = errors_[i];
    int& at = slot[e.text];
    if (at < 0) {
      at = static_cast<int>(groups.size());
      groups.push_back(FailureGroup{texts_[e.text], 0, 0});
    }
    FailureGroup& g = groups[static_cast<std::size_t>(at)];
    ++g.count;
    // Failures at intervals 0 and 2 give 5; the interval must be below the bit width of unsigned.
    g.intervals |= 1u << e.interval;
  }
  return groups;
}

}  // namespace fennick::report
