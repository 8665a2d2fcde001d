// Decoder of the candle envelope: `code`, `msg` and `data` as a list of rows of texts, read
// event by event so that a large body is never held as a document tree.
#include <utility>

#include "market/candle_fast_decode.hpp"
#include "market/envelope_decode.hpp"
#include "market/sax_dispatch.hpp"

namespace fennick::market {
namespace {

using detail::JsonKind;
using detail::kindName;

// Turns the JSON reader's events into a CandleResp with a small state machine: Top expects the
// object, Envelope its members, Rows and Row the two nested lists, and Done ignores further
// events. onKey notes which member comes next; onValue, onOpen and onClose act on that note and
// the state. Rows gather in the decoder and reach the record when the outer list closes, whereas
// code and msg are stored at once.
constexpr std::size_t kUsualRowLength = 9;

class CandleDecoder : public detail::SaxDispatch<CandleDecoder> {
 public:
  explicit CandleDecoder(CandleResp& dst) : dst_(dst) {}

  bool onKey(const std::string& k) {
    if (k == "code") {
      pending_ = Field::Code;
    } else if (k == "msg") {
      pending_ = Field::Msg;
    } else if (k == "data") {
      pending_ = Field::Data;
    } else {
      pending_ = Field::Other;
    }
    return true;
  }

  bool onValue(JsonKind k, std::string* s) {
    switch (state_) {
      case State::Top:
        // A bare null ends the decoding without an error and leaves the record as it was, so a
        // reused one keeps its earlier Code, Msg and Data.
        if (k == JsonKind::Null) {
          state_ = State::Done;
          return true;
        }
        return notAnObject(k);
      case State::Envelope:
        return envelopeValue(k, s);
      case State::Rows:
        if (k == JsonKind::Null) {
          rows_.emplace_back();
          return true;
        }
        return fail(std::string("json: candle row is ").append(kindName(k)) + ", not a list");
      case State::Row:
        if (row_.capacity() == 0 && (k == JsonKind::String || k == JsonKind::Null)) {
          row_.reserve(kUsualRowLength);  // only rows with elements take room
        }
        if (k == JsonKind::String) {
          row_.push_back(*s);  // a copy leaves the reader its grown buffer
          return true;
        }
        if (k == JsonKind::Null) {
          // Null becomes an empty text instead of being left out, so later elements keep their
          // index: in ["1",null,"3"] the "3" stays at 2.
          row_.emplace_back();
          return true;
        }
        return fail(std::string("json: candle row element is ").append(kindName(k)) +
                    ", not a string");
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
        if (pending_ == Field::Other) {
          // The state stays Envelope, where onClose takes a closing event for the end of the whole
          // object, so the close of the skipped value must not reach it.
          skipOpened();
          return true;
        }
        if (pending_ == Field::Data && k == JsonKind::Array) {
          rows_.clear();
          state_ = State::Rows;
          return true;
        }
        return wrongKind(k);
      case State::Rows:
        if (k != JsonKind::Array) {
          return fail(std::string("json: candle row is ").append(kindName(k)) + ", not a list");
        }
        row_.clear();
        state_ = State::Row;
        return true;
      case State::Row:
        return fail(std::string("json: candle row element is ").append(kindName(k)) +
                    ", not a string");
      case State::Done:
        return true;
    }
    return true;
  }

  bool onClose() {
    switch (state_) {
      case State::Row:
        // A kept row holds no spare room, so that rows take memory in proportion to the body.
        if (row_.size() < row_.capacity()) row_.shrink_to_fit();
        rows_.push_back(std::move(row_));
        // A moved-from vector promises no particular capacity; a fresh one starts without room,
        // which is what the reserve in onValue tests for.
        row_ = CandleRow();
        state_ = State::Rows;
        break;
      case State::Rows:
        dst_.Data = std::move(rows_);
        rows_ = std::vector<CandleRow>();
        state_ = State::Envelope;
        break;
      case State::Envelope:
        state_ = State::Done;
        break;
      case State::Top:
      case State::Done:
        break;
    }
    return true;
  }

 private:
  enum class State { Top, Envelope, Rows, Row, Done };
  enum class Field { Other, Code, Msg, Data };

  bool envelopeValue(JsonKind k, std::string* s) {
    if (pending_ == Field::Other) return true;
    if (k == JsonKind::Null) {
      // Null empties Data but leaves Code and Msg alone, so in a record reused between attempts
      // those two keep their earlier values.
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

  // Callers have already ruled out Field::Other, so a member that is neither Code nor Msg is Data.
  bool wrongKind(JsonKind k) {
    const char* name = pending_ == Field::Code ? "code" : pending_ == Field::Msg ? "msg" : "data";
    const char* want = pending_ == Field::Data ? "list" : "string";
    return fail(std::string("json: \"") + name + "\" is " + std::string(kindName(k)) + ", not a " +
                want);
  }

  bool notAnObject(JsonKind k) {
    return fail(std::string("json: the response is ").append(kindName(k)) + ", not an object");
  }

  CandleResp& dst_;
  State state_ = State::Top;
  Field pending_ = Field::Other;
  std::vector<CandleRow> rows_;
  CandleRow row_;
};

}  // namespace

std::optional<std::string> decodeCandleResp(std::string_view body, CandleResp& dst) {
  // The exchange's usual plain bodies take the quick path; everything else, errors included,
  // goes through the event-driven decoder.
  if (detail::decodeCandleRespFast(body, dst)) return std::nullopt;
  // The quick path left dst unchanged when it declined, but this decoder may store Code or Msg
  // before it meets an error, so a failed decode can leave the record partly updated.
  CandleDecoder d(dst);
  return detail::runSax(body, d);
}

}  // namespace fennick::market
