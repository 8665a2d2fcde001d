// Fuzz target: the JSON writer on arbitrary texts and doubles. Every text must come out as the
// escaped form of its bytes with invalid UTF-8 replaced, every finite double as the shortest text
// that reads back bit for bit, and whole records as valid JSON with their schema's members in
// order (an Omitted member only when set), filled from the input by walking the schema.
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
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

// Fills every member of a record from the inputs, walking its schema, so that a member added to a
// schema is fuzzed without being named here. `salt` makes records of one input differ; texts cycle
// through the input's texts, integers and numbers through its raw values, shifted and negated
// past their first round.
template <class R>
void fill(R& r, const Inputs& in, std::size_t salt) {
  std::size_t t = salt;
  std::size_t k = salt;
  std::size_t n = salt;
  for (const Field<R>& f : Schema<R>::fields) {
    switch (f.kind) {
      case FieldKind::Text:
        r.*f.text = in.text(t++);
        break;
      case FieldKind::Int: {
        const std::int64_t v = in.ints[k % in.ints.size()];
        r.*f.integer = k / in.ints.size() % 2 == 0 ? v : v >> (k % 61);
        ++k;
        break;
      }
      case FieldKind::Float: {
        const double v = in.numbers[n % in.numbers.size()];
        r.*f.number = n / in.numbers.size() % 2 == 0 ? v : -v;
        ++n;
        break;
      }
      case FieldKind::Metrics:
        if constexpr (!std::is_same_v<R, Metrics>) fill(r.*f.metrics, in, salt + 1);
        break;
    }
  }
}

// Whether an Omitted member holds the value it is left out at: a text or integer equal to it, a
// number with its very bits.
template <class R>
bool holdsAbsentValue(const R& r, const Field<R>& f) {
  switch (f.kind) {
    case FieldKind::Text:
      return r.*f.text == f.absentText;
    case FieldKind::Int:
      return r.*f.integer == f.absentInteger;
    case FieldKind::Float:
      return std::bit_cast<std::uint64_t>(r.*f.number) ==
             std::bit_cast<std::uint64_t>(f.absentNumber);
    case FieldKind::Metrics:
      return false;
  }
  return false;
}

// The members the writer must write for a record: each member of its schema in order, an
// Omitted one only when it holds something else than its absent value.
template <class R>
std::optional<Members> expectedMembers(const R& r, TextCache& texts) {
  MemberList want(texts);
  for (const Field<R>& f : Schema<R>::fields) {
    if (f.presence == Presence::Omitted && holdsAbsentValue(r, f)) continue;
    const std::string key(f.key);
    switch (f.kind) {
      case FieldKind::Text:
        want.text(key, r.*f.text);
        break;
      case FieldKind::Int:
        want.integer(key, r.*f.integer);
        break;
      case FieldKind::Float:
        want.number(key, r.*f.number);
        break;
      case FieldKind::Metrics:
        if constexpr (!std::is_same_v<R, Metrics>) {
          want.object(key, expectedMembers(r.*f.metrics, texts));
        }
        break;
    }
  }
  return want.done();
}

void checkRow(const Inputs& in, TextCache& texts) {
  for (std::size_t salt : {0, 3}) {
    Row row;
    fill(row, in, salt);
    checkRecord(encodeRow(row), expectedMembers(row, texts), false, "row");
    row.Error.clear();  // an error row and a combination row
    checkRecord(encodeRow(row), expectedMembers(row, texts), false, "row");
  }
}

void checkTrade(const Inputs& in, TextCache& texts) {
  Trade t;
  fill(t, in, 1);
  checkRecord(encodeTrade(t), expectedMembers(t, texts), false, "trade");
}

void checkSummary(const Inputs& in, TextCache& texts) {
  Summary s;
  fill(s, in, 2);
  const auto want = expectedMembers(s, texts);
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
