// One entry of the exchange's swap instrument list and its response envelope.
// Fields keep the exchange's texts unchanged.
#pragma once

#include <string>
#include <vector>

namespace fennick::market {

struct Instrument {
  std::string InstID;     // "instId"
  std::string State;      // "state"
  std::string SettleCcy;  // "settleCcy"
  std::string CtType;     // "ctType"

  bool operator==(const Instrument&) const = default;
};

struct InstrumentResp {
  std::string Code;  // "code"
  std::string Msg;   // "msg"
  std::vector<Instrument> Data;
};

}  // namespace fennick::market
