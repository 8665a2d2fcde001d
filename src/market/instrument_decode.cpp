// Decoder of the instrument list envelope: `code`, `msg` and `data` as a list of instrument
// objects, of which only the four named text fields are kept.
#include <utility>

#include "market/envelope_decode.hpp"
#include "market/sax_dispatch.hpp"

namespace fennick::market {
namespace {

using detail::JsonKind;
using detail::kindName;

// Turns the parser's events for one instrument list answer into an InstrumentResp through a small
// state machine. A key event selects where the next value goes, the value or open event checks its
// kind and stores it or changes state, and a close event steps back out one level. `Code` and
// `Msg` are written to the destination as they are read, while list entries gather in `entries_`
// and reach `Data` only when the list closes. The pending target therefore has to be set by onKey
// before the value it belongs to arrives.
class InstrumentDecoder : public detail::SaxDispatch<InstrumentDecoder> {
 public:
  explicit InstrumentDecoder(InstrumentResp& dst) : dst_(dst) {}

  bool onKey(const std::string& k) {
    if (state_ == State::Envelope) {
      target_ = k == "code" ? &dst_.Code : k == "msg" ? &dst_.Msg : nullptr;
      pendingData_ = k == "data";
    } else {
      target_ = k == "instId"      ? &entry_.InstID
                : k == "state"     ? &entry_.State
                : k == "settleCcy" ? &entry_.SettleCcy
                : k == "ctType"    ? &entry_.CtType
                                   : nullptr;
      // Inside an entry, a key named "data" is one more unknown key, not a nested list.
      pendingData_ = false;
    }
    if (target_ || pendingData_) key_ = k;
    return true;
  }

  bool onValue(JsonKind k, std::string* s) {
    switch (state_) {
      case State::Top:
        if (k == JsonKind::Null) {
          state_ = State::Done;
          return true;
        }
        return notAnObject(k);
      case State::Envelope:
      case State::Entry:
        if (pendingData_ && k == JsonKind::Null) {
          dst_.Data.clear();
          return true;
        }
        if (!target_ && !pendingData_) return true;  // a key nobody asked for
        // Null leaves the field as it stands, so `"state":"live","state":null` in one entry keeps
        // "live".
        if (k == JsonKind::Null) return true;
        if (k == JsonKind::String && target_) {
          *target_ = std::move(*s);
          return true;
        }
        return wrongKind(k);
      case State::List:
        if (k == JsonKind::Null) {  // an empty entry, like an object without the named keys
          entries_.emplace_back();
          return true;
        }
        return fail(std::string("json: instrument entry is ").append(kindName(k)) +
                    ", not an object");
      case State::Done:
        return true;
    }
    return true;
  }

  bool onOpen(JsonKind k) {
    switch (state_) {
      case State::Top:
        if (k != JsonKind::Object) return notAnObject(k);
        state_ = State::Envelope;
        return true;
      case State::Envelope:
      case State::Entry:
        if (!target_ && !pendingData_) {
          // An unknown key may hold an object or array of any shape, so its contents must not
          // reach the states below.
          skipOpened();
          return true;
        }
        if (pendingData_ && k == JsonKind::Array) {
          // A repeated `data` key starts over: the later list replaces the earlier one instead of
          // adding to it.
          entries_.clear();
          state_ = State::List;
          return true;
        }
        return wrongKind(k);
      case State::List:
        if (k != JsonKind::Object) {
          return fail(std::string("json: instrument entry is ").append(kindName(k)) +
                      ", not an object");
        }
        // The previous entry was moved out on its close; a fresh one keeps its texts from showing
        // up where this object lacks a key.
        entry_ = Instrument();
        target_ = nullptr;
        state_ = State::Entry;
        return true;
      case State::Done:
        return true;
    }
    return true;
  }

  bool onClose() {
    switch (state_) {
      case State::Entry:
        entries_.push_back(std::move(entry_));
        state_ = State::List;
        break;
      case State::List:
        // `Data` is replaced as a whole, so a failure midway through the list leaves the former
        // `Data` in place.
        dst_.Data = std::move(entries_);
        entries_ = std::vector<Instrument>();
        state_ = State::Envelope;
        break;
      case State::Envelope:
        state_ = State::Done;
        break;
      case State::Top:
      case State::Done:
        break;
    }
    target_ = nullptr;
    pendingData_ = false;
    return true;
  }

 private:
  enum class State { Top, Envelope, List, Entry, Done };

  bool wrongKind(JsonKind k) {
    // `pendingData_` picks the expected kind: a string under `data` ends in "not a list", a number
    // under `code` in "not a string".
    return fail("json: \"" + key_ + "\" is " + std::string(kindName(k)) + ", not a " +
                (pendingData_ ? "list" : "string"));
  }

  bool notAnObject(JsonKind k) {
    return fail(std::string("json: the response is ").append(kindName(k)) + ", not an object");
  }

  InstrumentResp& dst_;
  State state_ = State::Top;
  std::string* target_ = nullptr;  // field that the pending value fills
  bool pendingData_ = false;       // the pending value is the envelope's `data`
  std::string key_;                // the pending named key, for error texts
  std::vector<Instrument> entries_;
  Instrument entry_;
};

}  // namespace

// `dst` is not reset first: keys absent from `body` keep what it already held, and a failed
// decoding may have changed `Code` or `Msg`. With one record across retries, a `code` read before
// a failure survives into a later body that has none.
std::optional<std::string> decodeInstrumentResp(std::string_view body, InstrumentResp& dst) {
  InstrumentDecoder d(dst);
  return detail::runSax(body, d);
}

}  // namespace fennick::market
