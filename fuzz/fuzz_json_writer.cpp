// Fuzz target: the JSON writer on arbitrary texts and doubles. Every text must come out as the
// escaped form of its bytes with invalid UTF-8 replaced, every finite double as the shortest text
// that reads back bit for bit, and whole records as valid JSON with those members in order.
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "format/json_text.hpp"
#include "format/record_json.hpp"
#include "format/records.hpp"
#include "support/check.hpp"
#include "support/json_string_reference.hpp"
#include "support/number_text_check.hpp"

namespace fennick::fuzz {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

std::string stringText(std::string_view s) {
  std::string out;
  appendJsonString(out, s);
  check(out == referenceJsonString(s), "text is escaped by the rules", out);
  const auto parsed = nlohmann::json::parse(out, nullptr, /*allow_exceptions=*/false);
  check(parsed.is_string(), "text is a JSON string", out);
  check(parsed.get<std::string>() == replaceInvalidUtf8(s),
        "text reads back as its bytes with invalid UTF-8 replaced", out);
  return out;
}

// The number's text, or nullopt when the writer refused it (it must refuse exactly NaN and ±inf).
std::optional<std::string> numberText(double v) {
  std::string out = "x";
  const bool ok = appendJsonNumber(out, v);
  check(ok == std::isfinite(v), "only NaN and infinities are refused");
  if (!ok) {
    check(out == "x", "a refused number appends nothing", out);
    return std::nullopt;
  }
  out.erase(0, 1);
  checkNumberText(v, out);
  return out;
}

std::string intText(std::int64_t v) {
  std::string out;
  appendJsonInt(out, v);
  check(out == std::to_string(v), "integers are plain decimal", out);
  return out;
}

std::string objectText(const Members& members, bool indented) {
  std::string out = indented ? "{\n  " : "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += indented ? ",\n  " : ",";
    out += '"' + members[i].first + (indented ? "\": " : "\":") + members[i].second;
  }
  out += indented ? "\n}" : "}";
  return out;
}

// Compares a record's encoding with the expected members, or with a refusal when a number in it
// cannot be written; a written record must also be one valid JSON object.
void checkRecord(const Result<std::string>& got, const std::optional<Members>& want, bool indented,
                 std::string_view what) {
  if (!want) {
    check(!got.has_value() && !got.error().message.empty(), "a record with NaN or ±inf is refused",
          what);
    return;
  }
  check(got.has_value(), "a record of finite numbers is written", what);
  check(*got == objectText(*want, indented), "record members in order and written by the rules",
        *got);
  const auto parsed = nlohmann::ordered_json::parse(*got, nullptr, /*allow_exceptions=*/false);
  check(parsed.is_object() && parsed.size() == want->size(), "record is one JSON object", *got);
}

struct Inputs {
  std::vector<std::string> texts;
  std::array<double, 6> numbers{};
  std::array<std::int64_t, 4> ints{};

  const std::string& text(std::size_t i) const {
    static const std::string kEmpty;
    return texts.empty() ? kEmpty : texts[i % texts.size()];
  }
};

// The checked text of each input text, so that a text used in several records is checked once
// per input.
class TextCache {
 public:
  const std::string& get(std::string_view v) {
    auto [it, added] = seen_.try_emplace(std::string(v));
    if (added) it->second = stringText(v);
    return it->second;
  }

 private:
  std::unordered_map<std::string, std::string> seen_;
};

// Adds one member; a number that cannot be written turns the whole member list into nullopt.
class MemberList {
 public:
  explicit MemberList(TextCache& texts) : texts_(texts) {}

  MemberList& text(std::string key, std::string_view v) {
    if (m_) m_->emplace_back(std::move(key), texts_.get(v));
    return *this;
  }
  MemberList& integer(std::string key, std::int64_t v) {
    if (m_) m_->emplace_back(std::move(key), intText(v));
    return *this;
  }
  MemberList& number(std::string key, double v) {
    auto t = numberText(v);
    if (!t) m_.reset();
    if (m_) m_->emplace_back(std::move(key), *t);
    return *this;
  }
  MemberList& object(std::string key, const std::optional<Members>& inner) {
    if (!inner) m_.reset();
    if (m_) m_->emplace_back(std::move(key), objectText(*inner, false));
    return *this;
  }
  std::optional<Members> done() { return std::move(m_); }

 private:
  TextCache& texts_;
  std::optional<Members> m_ = Members{};
};

void checkRow(const Inputs& in, TextCache& texts) {
  Row row;
  row.RunAt = in.text(0);
  row.Host = in.text(1);
  row.Provider = in.text(2);
  row.InstID = in.text(3);
  row.Interval = in.text(4);
  row.Strategy = in.text(5);
  row.Error = in.text(6);
  row.Threshold = in.numbers[0];
  row.Candles = in.ints[0];
  row.Metrics =
      Metrics{in.ints[1], in.ints[2], in.ints[3], in.numbers[1], in.numbers[2], in.numbers[3]};
  const Metrics& m = row.Metrics;
  auto metrics = MemberList(texts)
                     .integer("trades", m.Trades)
                     .integer("wins", m.Wins)
                     .integer("losses", m.Losses)
                     .number("win_rate", m.WinRate)
                     .number("realized_roi_pct", m.RealizedROI)
                     .number("max_drawdown_pct", m.MaxDrawdown)
                     .done();
  MemberList want(texts);
  want.text("run_at", row.RunAt)
      .text("host", row.Host)
      .text("provider", row.Provider)
      .text("inst_id", row.InstID)
      .text("interval", row.Interval)
      .text("strategy", row.Strategy)
      .number("threshold", row.Threshold)
      .integer("candles", row.Candles)
      .object("metrics", metrics);
  if (!row.Error.empty()) want.text("error", row.Error);
  checkRecord(encodeRow(row), want.done(), false, "row");
}

void checkTrade(const Inputs& in, TextCache& texts) {
  Trade t;
  t.RunAt = in.text(6);
  t.Host = in.text(5);
  t.Provider = in.text(4);
  t.InstID = in.text(3);
  t.Interval = in.text(2);
  t.Strategy = in.text(1);
  t.Side = in.text(0);
  t.ExitReason = in.text(7);
  t.Threshold = in.numbers[5];
  t.EntryTime = in.ints[0];
  t.ExitTime = in.ints[1];
  t.EntryIndex = in.ints[2];
  t.ExitIndex = in.ints[3];
  t.HoldBars = in.ints[3] ^ in.ints[2];
  t.EntryPrice = in.numbers[0];
  t.ExitPrice = in.numbers[1];
  t.EntryRSI = in.numbers[2];
  t.EntryHist = in.numbers[3];
  t.EntrySlope = in.numbers[4];
  t.Confidence = -in.numbers[0];
  t.MFE = in.numbers[1] * 0.5;
  t.MAE = -in.numbers[2];
  t.RealizedROI = in.numbers[3] / 3;
  t.TPHits = in.ints[0] >> 3;
  const auto want = MemberList(texts)
                        .text("run_at", t.RunAt)
                        .text("host", t.Host)
                        .text("provider", t.Provider)
                        .text("inst_id", t.InstID)
                        .text("interval", t.Interval)
                        .text("strategy", t.Strategy)
                        .number("threshold", t.Threshold)
                        .text("side", t.Side)
                        .integer("entry_time", t.EntryTime)
                        .integer("exit_time", t.ExitTime)
                        .integer("entry_index", t.EntryIndex)
                        .integer("exit_index", t.ExitIndex)
                        .integer("hold_bars", t.HoldBars)
                        .number("entry_price", t.EntryPrice)
                        .number("exit_price", t.ExitPrice)
                        .number("entry_rsi", t.EntryRSI)
                        .number("entry_hist", t.EntryHist)
                        .number("entry_hist_slope", t.EntrySlope)
                        .number("confidence", t.Confidence)
                        .number("mfe_roi_pct", t.MFE)
                        .number("mae_roi_pct", t.MAE)
                        .number("realized_roi_pct", t.RealizedROI)
                        .integer("tp_hits", t.TPHits)
                        .text("exit_reason", t.ExitReason)
                        .done();
  checkRecord(encodeTrade(t), want, false, "trade");
}

void checkSummary(const Inputs& in, TextCache& texts) {
  Summary s;
  s.RunAt = in.text(1);
  s.Host = in.text(2);
  s.Output = in.text(3);
  s.Shard = in.ints[0];
  s.Shards = in.ints[1];
  s.Symbols = in.ints[2];
  s.Combos = in.ints[3];
  s.Failed = in.ints[0] >> 1;
  s.Trades = in.ints[1] / 7;
  s.Wins = in.ints[2] % 5;
  s.Losses = -(in.ints[3] & 0xFFFF);
  s.RealizedROI = in.numbers[4];
  const auto want = MemberList(texts)
                        .text("run_at", s.RunAt)
                        .text("host", s.Host)
                        .integer("shard", s.Shard)
                        .integer("shards", s.Shards)
                        .integer("symbols", s.Symbols)
                        .integer("combos", s.Combos)
                        .integer("failed", s.Failed)
                        .integer("trades", s.Trades)
                        .integer("wins", s.Wins)
                        .integer("losses", s.Losses)
                        .number("realized_roi_pct", s.RealizedROI)
                        .text("output", s.Output)
                        .done();
  checkRecord(encodeSummary(s), want, false, "summary");
  checkRecord(encodeSummaryIndented(s), want, true, "indented summary");
}

}  // namespace
}  // namespace fennick::fuzz

// Layout of an input: doubles and integers as raw bits from its end, texts from its front
// (FuzzedDataProvider's random-length strings, the last one taking the rest).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick::fuzz;
  FuzzedDataProvider p(data, size);
  Inputs in;
  for (double& v : in.numbers) v = std::bit_cast<double>(p.ConsumeIntegral<std::uint64_t>());
  for (std::int64_t& v : in.ints) v = p.ConsumeIntegral<std::int64_t>();
  while (in.texts.size() < 7 && p.remaining_bytes() > 0) {
    in.texts.push_back(p.ConsumeRandomLengthString());
  }
  if (p.remaining_bytes() > 0) in.texts.push_back(p.ConsumeRemainingBytesAsString());

  TextCache texts;
  for (const std::string& t : in.texts) texts.get(t);
  checkRow(in, texts);
  checkTrade(in, texts);
  checkSummary(in, texts);
  return 0;
}
