// The decoder of the exchange's answer envelopes: one event-driven walk of `code`, `msg` and
// `data` (driven by nlohmann::json::sax_parse, so a large body is never held as a tree), with
// one policy per kind of `data` entry: instrument objects or candle rows.
#include "market/envelope_decode.hpp"

#include "market/json_repair.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fennick::market {
namespace {

enum class JsonKind { Null, Bool, Number, String, Object, Array };

// The kind with its article, for error texts: "a number", "an object".
constexpr std::string_view kindName(JsonKind k) {
  switch (k) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Bool:
      return "a boolean";
    case JsonKind::Number:
      return "a number";
    case JsonKind::String:
      return "a string";
    case JsonKind::Object:
      return "an object";
    case JsonKind::Array:
      return "a list";
  }
  return "a value";
}

std::string kindText(std::string_view prefix, JsonKind k, std::string_view suffix) {
  return std::string(prefix).append(kindName(k)).append(suffix);
}

// What an entry policy tells the decoder: go on, skip the value just opened, or fail.
struct Step {
  enum Kind { Next, Skip, Fail } kind = Next;
  std::string error;
};
inline Step next() {
  return {};
}
inline Step skip() {
  return {Step::Skip, {}};
}
inline Step failed(std::string text) {
  return {Step::Fail, std::move(text)};
}

// The entries of an instrument list: objects of which the four named texts are kept.
class InstrumentEntries {
 public:
  using List = std::vector<Instrument>;

  void start() { entries_.clear(); }

  Step key(const std::string& k) {
    target_ = k == "instId"      ? &entry_.InstID
              : k == "state"     ? &entry_.State
              : k == "settleCcy" ? &entry_.SettleCcy
              : k == "ctType"    ? &entry_.CtType
                                 : nullptr;
    if (target_) key_ = k;
    return next();
  }

  Step value(JsonKind k, std::string* s) {
    if (!inEntry_) {
      if (k != JsonKind::Null) return notAnEntry(k);
      return add(Instrument());  // an empty entry, like an object without the named keys
    }
    if (!target_ || k == JsonKind::Null) return next();  // a key nobody asked for, or null
    if (k != JsonKind::String)
      return failed(kindText("json: \"" + key_ + "\" is ", k, ", not a string"));
    *target_ = std::move(*s);
    target_ = nullptr;
    return next();
  }

  Step open(JsonKind k) {
    if (inEntry_) {
      if (!target_) return skip();
      return failed(kindText("json: \"" + key_ + "\" is ", k, ", not a string"));
    }
    if (k != JsonKind::Object) return notAnEntry(k);
    entry_ = Instrument();
    target_ = nullptr;
    inEntry_ = true;
    return next();
  }

  // True when the list itself ended.
  bool close(Step& step) {
    if (!inEntry_) return true;
    inEntry_ = false;
    target_ = nullptr;
    step = add(std::move(entry_));
    return false;
  }

  List take() { return std::exchange(entries_, List()); }

 private:
  static Step notAnEntry(JsonKind k) {
    return failed(kindText("json: instrument entry is ", k, ", not an object"));
  }

  Step add(Instrument entry) {
    if (entries_.size() >= kMaxInstrumentEntries) {
      return failed("json: more than " + std::to_string(kMaxInstrumentEntries) +
                    " instrument entries");
    }
    entries_.push_back(std::move(entry));
    return next();
  }

  List entries_;
  Instrument entry_;
  bool inEntry_ = false;
  std::string* target_ = nullptr;  // field that the pending value fills
  std::string key_;                // the pending named key, for error texts
};

// The rows of a candle answer: lists of texts, null elements reading as empty texts.
class CandleRows {
 public:
  using List = std::vector<CandleRow>;

  void start() { rows_.clear(); }

  Step key(const std::string&) { return next(); }  // rows hold no objects

  Step value(JsonKind k, std::string* s) {
    if (!inRow_) {
      if (k != JsonKind::Null) return notARow(k);
      return add(CandleRow());  // a null row is an empty row
    }
    if (k != JsonKind::String && k != JsonKind::Null) return notAnElement(k);
    if (row_.size() == kMaxCandleRowElements) return next();  // checked, and passed over
    if (row_.capacity() == 0) row_.reserve(kUsualRowLength);  // only rows with elements take room
    if (k == JsonKind::String) {
      row_.push_back(*s);  // a copy leaves the reader its grown buffer
    } else {
      row_.emplace_back();
    }
    return next();
  }

  Step open(JsonKind k) {
    if (inRow_) return notAnElement(k);
    if (k != JsonKind::Array) return notARow(k);
    row_.clear();
    inRow_ = true;
    return next();
  }

  bool close(Step& step) {
    if (!inRow_) return true;
    inRow_ = false;
    // A kept row holds no spare room, so that rows take memory in proportion to the body.
    if (row_.size() < row_.capacity()) row_.shrink_to_fit();
    step = add(std::exchange(row_, CandleRow()));
    return false;
  }

  List take() { return std::exchange(rows_, List()); }

 private:
  static constexpr std::size_t kUsualRowLength = 9;

  static Step notARow(JsonKind k) {
    return failed(kindText("json: candle row is ", k, ", not a list"));
  }
  static Step notAnElement(JsonKind k) {
    return failed(kindText("json: candle row element is ", k, ", not a string"));
  }

  Step add(CandleRow row) {
    if (rows_.size() >= kMaxCandleRows) {
      return failed("json: more than " + std::to_string(kMaxCandleRows) + " candle rows");
    }
    rows_.push_back(std::move(row));
    return next();
  }

  List rows_;
  CandleRow row_;
  bool inRow_ = false;
};

// The event interface that nlohmann::json::sax_parse drives, for an envelope whose `data`
// entries `Entries` decodes. Values under keys the record does not name are skipped whole.
template <class Resp, class Entries>
class EnvelopeDecoder {
 public:
  explicit EnvelopeDecoder(Resp& dst) : dst_(dst) {}

  std::optional<std::string> error;

  bool null() { return value(JsonKind::Null, nullptr); }
  bool boolean(bool) { return value(JsonKind::Bool, nullptr); }
  bool number_integer(std::int64_t) { return value(JsonKind::Number, nullptr); }
  bool number_unsigned(std::uint64_t) { return value(JsonKind::Number, nullptr); }
  bool number_float(double, const std::string&) { return value(JsonKind::Number, nullptr); }
  bool string(std::string& s) { return value(JsonKind::String, &s); }
  bool binary(nlohmann::json::binary_t&) { return fail("json: unexpected binary value"); }
  bool start_object(std::size_t) { return open(JsonKind::Object); }
  bool start_array(std::size_t) { return open(JsonKind::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    if (skip_ > 0) return true;
    if (state_ == State::Data) return apply(entries_.key(k));
    pending_ = k == "code"   ? Field::Code
               : k == "msg"  ? Field::Msg
               : k == "data" ? Field::Data
                             : Field::Other;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    return fail(ex.what());
  }

 private:
  enum class State { Top, Envelope, Data, Done };
  enum class Field { Other, Code, Msg, Data };

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  bool apply(Step step) {
    if (step.kind == Step::Fail) return fail(std::move(step.error));
    if (step.kind == Step::Skip) skip_ = 1;
    return true;
  }

  bool value(JsonKind k, std::string* s) {
    if (skip_ > 0) return true;
    switch (state_) {
      case State::Top:
        if (k != JsonKind::Null) return notAnObject(k);
        state_ = State::Done;  // a null answer leaves the record as it was
        return true;
      case State::Envelope:
        return envelopeValue(k, s);
      case State::Data:
        return apply(entries_.value(k, s));
      case State::Done:
        return true;
    }
    return true;
  }

  bool envelopeValue(JsonKind k, std::string* s) {
    if (pending_ == Field::Other) return true;
    if (k == JsonKind::Null) {
      if (pending_ == Field::Data) dst_.Data.clear();
      return true;
    }
    if (k == JsonKind::String && pending_ == Field::Code) {
      dst_.Code = std::move(*s);
      return true;
    }
    if (k == JsonKind::String && pending_ == Field::Msg) {
      dst_.Msg = std::move(*s);
      return true;
    }
    return wrongKind(k);
  }

  bool open(JsonKind k) {
    if (++depth_ > kMaxJsonDepth) {
      return fail("json: nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    switch (state_) {
      case State::Top:
        if (k != JsonKind::Object) return notAnObject(k);
        state_ = State::Envelope;
        return true;
      case State::Envelope:
        if (pending_ == Field::Other) {
          skip_ = 1;
          return true;
        }
        if (pending_ != Field::Data || k != JsonKind::Array) return wrongKind(k);
        entries_.start();
        state_ = State::Data;
        return true;
      case State::Data:
        return apply(entries_.open(k));
      case State::Done:
        return true;
    }
    return true;
  }

  bool close() {
    --depth_;
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    switch (state_) {
      case State::Data: {
        Step step;
        if (entries_.close(step)) {
          dst_.Data = entries_.take();  // the list was read whole
          state_ = State::Envelope;
          pending_ = Field::Other;
        }
        return apply(std::move(step));
      }
      case State::Envelope:
        state_ = State::Done;
        return true;
      case State::Top:
      case State::Done:
        return true;
    }
    return true;
  }

  bool wrongKind(JsonKind k) {
    const char* name = pending_ == Field::Code ? "code" : pending_ == Field::Msg ? "msg" : "data";
    const char* want = pending_ == Field::Data ? "list" : "string";
    return fail(std::string("json: \"") + name + "\" is " + std::string(kindName(k)) + ", not a " +
                want);
  }

  bool notAnObject(JsonKind k) {
    return fail(kindText("json: the response is ", k, ", not an object"));
  }

  Resp& dst_;
  Entries entries_;
  State state_ = State::Top;
  Field pending_ = Field::Other;
  int depth_ = 0;
  int skip_ = 0;  // open objects and lists of the value being skipped
};

// Runs the decoder over the first JSON value of `body`; the text after it is not read. Texts
// the reader would refuse for their encoding are repaired first.
template <class Resp, class Entries>
Result<void> decode(std::string_view original, Resp& dst) {
  const std::optional<std::string> repaired = repairJsonStrings(original);
  const std::string_view body = repaired ? std::string_view(*repaired) : original;
  EnvelopeDecoder<Resp, Entries> d(dst);
  try {
    const bool ok = nlohmann::json::sax_parse(body.data(), body.data() + body.size(), &d,
                                              nlohmann::json::input_format_t::json,
                                              /*strict=*/false);
    if (ok && !d.error) return {};
    return fail(d.error ? std::move(*d.error) : std::string("json: decoding stopped"));
  } catch (const std::exception& e) {
    return fail(std::string("json: ") + e.what());
  }
}

}  // namespace

Result<void> decodeInstrumentResp(std::string_view body, InstrumentResp& dst) {
  return decode<InstrumentResp, InstrumentEntries>(body, dst);
}

Result<void> decodeCandleResp(std::string_view body, CandleResp& dst) {
  return decode<CandleResp, CandleRows>(body, dst);
}

}  // namespace fennick::market
