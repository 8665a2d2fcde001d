// The exchange's texts in error messages: quoted whole when short, cut with the cut marked when
// long, never in the middle of a character.
#include "market/exchange_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fennick::market {
namespace {

// The cap is 200 bytes of kept text, without the marker, and the marker gives the length of the
// whole input.
TEST(ExchangeError, LongExchangeTextsAreCutAndTheCutIsMarked) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string a199(199, 'a');
  // The two-byte character is the delicate case. After 199 letters it fills bytes 200 and 201, so
  // it is dropped whole and 199 bytes remain. After 198 letters it ends exactly at byte 200 and is
  // kept.
  const Case cases[] = {
      {"short", "Instrument ID doesn't exist.", "Instrument ID doesn't exist."},
      {"empty", "", ""},
      {"at the cap", std::string(200, '<'), std::string(200, '<')},
      {"one byte over", std::string(201, '<'), std::string(200, '<') + "...(cut from 201 bytes)"},
      {"huge", std::string(300000, '<'), std::string(200, '<') + "...(cut from 300000 bytes)"},
      {"a character across the cap", a199 + "\xc3\xa9zz", a199 + "...(cut from 203 bytes)"},
      {"a character up to the cap", a199.substr(1) + "\xc3\xa9zz",
       a199.substr(1) + "\xc3\xa9...(cut from 202 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quotedExchangeText(c.in), c.out);
  }
  EXPECT_EQ(okxCodeError("51001", "Instrument ID doesn't exist."),
            "okx code=51001 msg=Instrument ID doesn't exist.");
  // Code and message are cut separately, each with its own marker, so a long code cannot push the
  // message out.
  EXPECT_EQ(okxCodeError(std::string(300, '1'), std::string(300, '<')),
            "okx code=" + std::string(200, '1') +
                "...(cut from 300 bytes) msg=" + std::string(200, '<') + "...(cut from 300 bytes)");
}

}  // namespace
}  // namespace fennick::market
