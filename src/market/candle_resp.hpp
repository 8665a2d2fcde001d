// The exchange's response envelope for candles: result code, message and rows of texts.
// One record serves every attempt of a download and is not cleared between them.
#pragma once

#include <string>
#include <vector>

namespace fennick::market {

using CandleRow = std::vector<std::string>;

struct CandleResp {
  std::string Code;             // "code"
  std::string Msg;              // "msg"
  std::vector<CandleRow> Data;  // "data", rows in response order
};

}  // namespace fennick::market
