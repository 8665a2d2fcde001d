// Fuzz target: fennick-report's reading of one line of a main file and of a trade file. Each
// parser must never crash, must keep memory in proportion to the line, and must agree with a
// plain reference: the line read by another JSON reader into a tree, and the rules of a row and
// of a trade checked over that tree.
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/grid.hpp"
#include "format/records.hpp"
#include "format/vocabulary.hpp"
#include "report/read/record_lines.hpp"
#include "support/check.hpp"
#include "support/heap_use.hpp"
#include "support/json_tree.hpp"

namespace fennick::fuzz {
namespace {

using Kind = JsonNode::Kind;

bool divergentText(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The reference reader takes a NUL byte for the end of its input.
    if (line[i] == '\0' || static_cast<unsigned char>(line[i]) >= 0x80) return true;
    if (i + 2 < line.size() && line[i] == '\\' && line[i + 1] == 'u' &&
        (line[i + 2] == 'd' || line[i + 2] == 'D')) {
      return true;
    }
  }
  return false;
}

bool edgeNumbers(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != 'e' && line[i] != 'E') continue;
    std::size_t k = i + 1;
    if (k < line.size() && (line[k] == '+' || line[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k, ++digits;
    if (digits >= 3) return true;
  }
  return false;
}

bool deeplyNested(std::string_view line) {
  int depth = 0;
  for (char c : line) {
    if (c == '{' || c == '[') {
      if (++depth > 24) return true;
    }
    if (c == '}' || c == ']') --depth;
  }
  return false;
}

bool repeatsAKey(const JsonNode& tree) {
  std::vector<const JsonNode*> open{&tree};
  while (!open.empty()) {
    const JsonNode* n = open.back();
    open.pop_back();
    std::set<std::string> keys;
    for (const JsonMember& m : n->members) {
      if (!keys.insert(m.key).second) return true;
      open.push_back(&m.value);
    }
    for (const JsonNode& item : n->items) open.push_back(&item);
  }
  return false;
}

const JsonNode* member(const JsonNode& object, std::string_view key) {
  for (const JsonMember& m : object.members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// The record the schema's rules make of a tree: every member with its kind, a member that is not
// Required its absent value when missing; nullopt when a rule is broken.
template <class R>
std::optional<R> referenceRecord(const JsonNode& object) {
  if (object.kind != Kind::Object) return std::nullopt;
  R out{};
  for (const Field<R>& f : Schema<R>::fields) {
    const JsonNode* v = member(object, f.key);
    if (!v) {
      if (f.required()) return std::nullopt;
      switch (f.kind) {
        case FieldKind::Text:
          out.*f.text = std::string(f.absentText);
          break;
        case FieldKind::Int:
          out.*f.integer = f.absentInteger;
          break;
        case FieldKind::Float:
          out.*f.number = f.absentNumber;
          break;
        case FieldKind::Metrics:
          break;
      }
      continue;
    }
    switch (f.kind) {
      case FieldKind::Text:
        if (v->kind != Kind::String) return std::nullopt;
        out.*f.text = v->text;
        break;
      case FieldKind::Int:
        if (v->kind != Kind::Number || !v->isInt64) return std::nullopt;
        out.*f.integer = v->integer;
        break;
      case FieldKind::Float:
        if (v->kind != Kind::Number || !std::isfinite(v->number)) return std::nullopt;
        out.*f.number = v->number;
        break;
      case FieldKind::Metrics:
        if constexpr (!std::is_same_v<R, Metrics>) {
          auto metrics = referenceRecord<Metrics>(*v);
          if (!metrics) return std::nullopt;
          out.*f.metrics = *metrics;
        }
        break;
    }
  }
  return out;
}

// The last millisecond of 9999-12-31 UTC, written out: trade times past it are no candle's.
constexpr std::int64_t kLastCandleMs = 253'402'300'799'999;

bool inGrid(const Identity& id) {
  return intervalIndex(id.Interval) && strategyIndex(id.Strategy) && thresholdIndex(id.Threshold);
}

// A row the report takes: an error row (no strategy), or a combination in the grid whose
// metrics add up and that carries no error text.
bool referenceRowRules(const Row& r) {
  if (!intervalIndex(r.Interval)) return false;
  if (r.Strategy.empty()) return true;
  if (!r.Error.empty() || !inGrid(r)) return false;
  constexpr std::int64_t kMax = 1'000'000'000;
  const Metrics& m = r.Metrics;
  return m.Trades >= 0 && m.Wins >= 0 && m.Losses >= 0 && m.Trades <= kMax && m.Wins <= kMax &&
         m.Losses <= kMax && m.Wins + m.Losses == m.Trades;
}

bool referenceTradeRules(const Trade& t) {
  return inGrid(t) && exitOf(t.ExitReason).has_value() && (t.Side == kLong || t.Side == kShort) &&
         t.TPHits >= 0 && t.TPHits <= kTakeProfitLevels && t.HoldBars >= 0 &&
         t.HoldBars <= 1'000'000'000 && t.EntryTime >= 0 && t.ExitTime >= t.EntryTime &&
         t.ExitTime <= kLastCandleMs;
}

void checkRow(std::string_view line, const std::optional<JsonNode>& tree) {
  const HeapUse heap;
  {
    report::RowLineParser parser;
    const auto got = parser.parse(line);
    if (!got) check(!got.error().message.empty(), "a refused row has a reason");
    check(heap.grown() <= 8 * line.size() + 4096, "a parsed row holds memory in proportion");
    if (!tree) {
      check(!got, "a line that is not one JSON object is not a row", std::string(line));
      return;
    }
    const auto want = referenceRecord<Row>(*tree);
    const bool wantOk = want && referenceRowRules(*want);
    check(got.has_value() == wantOk, got ? "row taken that the rules refuse" : "row refused",
          got ? std::string(line) : got.error().message);
    if (!got) return;
    const report::RowLine& r = **got;
    check(r.runAt == want->RunAt && r.host == want->Host && r.instId == want->InstID,
          "row texts read as written");
    check(r.interval == *intervalIndex(want->Interval), "row interval");
    check(r.isError == want->Strategy.empty(), "error rows are the rows without a strategy");
    if (r.isError) {
      check(r.error == want->Error, "error text read as written");
      return;
    }
    const Metrics& m = want->Metrics;
    const Metrics& read = r.metrics;
    check(read.Trades == m.Trades && read.Wins == m.Wins && read.Losses == m.Losses, "row counts");
    check(read.WinRate == m.WinRate && read.RealizedROI == m.RealizedROI &&
              read.MaxDrawdown == m.MaxDrawdown,
          "row figures read as written");
  }
}

void checkTrade(std::string_view line, const std::optional<JsonNode>& tree) {
  const HeapUse heap;
  report::TradeLineParser parser;
  const auto got = parser.parse(line);
  if (!got) check(!got.error().message.empty(), "a refused trade has a reason");
  check(heap.grown() <= 8 * line.size() + 4096, "a parsed trade holds memory in proportion");
  if (!tree) {
    check(!got, "a line that is not one JSON object is not a trade", std::string(line));
    return;
  }
  const auto want = referenceRecord<Trade>(*tree);
  const bool wantOk = want && referenceTradeRules(*want);
  check(got.has_value() == wantOk, got ? "trade taken that the rules refuse" : "trade refused",
        got ? std::string(line) : got.error().message);
  if (!got) return;
  check(got->realizedRoi == want->RealizedROI && got->holdBars == want->HoldBars &&
            got->tpHits == want->TPHits && got->isLong == (want->Side == kLong),
        "trade figures read as written");
  check(got->exitReason == static_cast<int>(*exitOf(want->ExitReason)), "trade exit reason");
}

}  // namespace
}  // namespace fennick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick::fuzz;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // Where the two readers differ by design only crashes and memory are checked: raw bytes that
  // are not UTF-8 and lone surrogate escapes (the report reads them, replacing what it must; the
  // reference refuses them), NUL bytes (the reference stops at them), numbers at the edge of the
  // double range (each reader converts them its own way), nesting near the report's limit, and keys
  // given twice (the report reads every copy in turn, the reference keeps the last).
  bool compare = !divergentText(line);
  std::optional<JsonNode> tree;
  if (compare && nlohmann::json::accept(line)) {
    auto read = readFirstValue(line, 64);
    if (std::holds_alternative<JsonNode>(read)) tree = std::get<JsonNode>(std::move(read));
    compare = tree && !edgeNumbers(line) && !deeplyNested(line) && !repeatsAKey(*tree);
  }
  if (!compare) {
    fennick::report::RowLineParser rows;
    (void)rows.parse(line);
    fennick::report::TradeLineParser trades;
    (void)trades.parse(line);
    return 0;
  }
  checkRow(line, tree);
  checkTrade(line, tree);
  return 0;
}
