// Reference decoding of the exchange's envelopes, written plainly over a whole JSON tree, for
// the fuzz targets to hold the event-driven decoders against.
#include "support/envelope_reference.hpp"

#include "market/envelope_decode.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace fennick::fuzz {
namespace {

using Kind = JsonNode::Kind;

// A named text field: a string sets it, null keeps it, anything else breaks the rules.
bool textField(const JsonNode& v, std::string& field) {
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::String) return false;
  field = v.text;
  return true;
}

// A null entry counts as a valid instrument with default fields. Because the reset comes first, a
// field that is missing or null ends up at its default and never at a value left in `out` by the
// caller.
bool instrument(const JsonNode& v, market::Instrument& out) {
  out = market::Instrument();
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::Object) return false;
  for (const auto& [key, value] : v.members) {
    // Stays true for a key not named below, so an unknown member passes whatever kind its value
    // has.
    bool ok = true;
    if (key == "instId") {
      ok = textField(value, out.InstID);
    } else if (key == "state") {
      ok = textField(value, out.State);
    } else if (key == "settleCcy") {
      ok = textField(value, out.SettleCcy);
    } else if (key == "ctType") {
      ok = textField(value, out.CtType);
    }
    if (!ok) return false;
  }
  return true;
}

bool candleRow(const JsonNode& v, market::CandleRow& out) {
  out.clear();
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::Array) return false;
  for (const JsonNode& item : v.items) {
    // The kind is tested before the cap on kept elements, so a number or an object beyond the cap
    // still refuses the whole row.
    if (item.kind != Kind::Null && item.kind != Kind::String) return false;
    if (out.size() == market::kMaxCandleRowElements) continue;  // checked, not kept
    // A null becomes an empty text instead of being dropped, so later elements keep their
    // positions: ["1", null, "3"] gives three texts.
    out.push_back(item.kind == Kind::String ? item.text : std::string());
  }
  return true;
}

// Element appears in no parameter and cannot be deduced, so callers name it explicitly. Members
// are applied in tree order, and a failure at a later one leaves earlier changes in `dst`.
template <class Resp, class Element, class ReadElement>
bool envelope(const JsonNode& v, Resp& dst, std::size_t maxEntries, ReadElement readElement) {
  // A null envelope succeeds and leaves the whole of `dst` as it was, list included.
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::Object) return false;
  for (const auto& [key, value] : v.members) {
    if (key == "code") {
      if (!textField(value, dst.Code)) return false;
    } else if (key == "msg") {
      if (!textField(value, dst.Msg)) return false;
    } else if (key == "data") {
      if (value.kind == Kind::Null) {
        dst.Data.clear();
        continue;
      }
      if (value.kind != Kind::Array || value.items.size() > maxEntries) return false;
      // Collected aside so that a refused entry leaves the old list in place; an empty array still
      // replaces it with an empty list.
      std::vector<Element> list;
      for (const JsonNode& item : value.items) {
        Element e;
        if (!readElement(item, e)) return false;
        list.push_back(std::move(e));
      }
      dst.Data = std::move(list);
    }
  }
  return true;
}

}  // namespace

bool referenceDecode(const JsonNode& v, market::InstrumentResp& dst) {
  return envelope<market::InstrumentResp, market::Instrument>(v, dst, market::kMaxInstrumentEntries,
                                                              instrument);
}

bool referenceDecode(const JsonNode& v, market::CandleResp& dst) {
  return envelope<market::CandleResp, market::CandleRow>(v, dst, market::kMaxCandleRows, candleRow);
}

}  // namespace fennick::fuzz
