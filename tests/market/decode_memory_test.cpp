// Tests that a decoded envelope takes memory in proportion to its body, whatever the body's
// shape: many empty or short candle rows, one long row, many empty instrument entries.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "market/envelope_decode.hpp"

namespace fennick::market {
namespace {

// Heap bytes a text holds beyond its own header (none while it fits the short-text buffer).
std::size_t heapOf(const std::string& s) {
  return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

std::size_t heldBytes(const CandleResp& r) {
  std::size_t n = heapOf(r.Code) + heapOf(r.Msg) + r.Data.capacity() * sizeof(CandleRow);
  for (const CandleRow& row : r.Data) {
    n += row.capacity() * sizeof(std::string);
    for (const std::string& s : row) n += heapOf(s);
  }
  return n;
}

std::size_t heldBytes(const InstrumentResp& r) {
  std::size_t n = heapOf(r.Code) + heapOf(r.Msg) + r.Data.capacity() * sizeof(Instrument);
  for (const Instrument& i : r.Data) {
    n += heapOf(i.InstID) + heapOf(i.State) + heapOf(i.SettleCcy) + heapOf(i.CtType);
  }
  return n;
}

std::string repeated(const std::string& item, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i > 0 ? "," : "") + item;
  return out;
}

struct Shape {
  std::string name;
  std::string body;
};

TEST(DecodeMemory, CandleRowsTakeMemoryInProportionToTheBody) {
  // An empty row is 3 body bytes and a row header of 24; a text is at least 3 bytes and a header
  // of 32; the list of rows may keep as much room again for growth.
  constexpr std::size_t kPerBodyByte = 32;
  const std::string nine = R"(["1700000040000","1","2","0.5","1.5","10","0.1","15","1"])";
  const std::vector<Shape> shapes = {
      {"empty rows", R"({"code":"0","data":[)" + repeated("[]", 10000) + "]}"},
      {"null rows", R"({"code":"0","data":[)" + repeated("null", 10000) + "]}"},
      {"one-text rows", R"({"code":"0","data":[)" + repeated(R"([""])", 10000) + "]}"},
      {"one-null rows", R"({"code":"0","data":[)" + repeated("[null]", 10000) + "]}"},
      {"ten-text rows",
       R"({"code":"0","data":[)" + repeated("[" + repeated(R"("")", 10) + "]", 2000) + "]}"},
      {"nine-text rows", R"({"code":"0","data":[)" + repeated(nine, 2000) + "]}"},
      {"one long row", R"({"code":"0","data":[[)" + repeated(R"("")", 60000) + "]]}"},
  };
  for (const Shape& plain : shapes) {
    // A plain body and the same body with an extra key, which plain-form shortcuts decline.
    const Shape extraKey{plain.name + " after an extra key",
                         std::string(R"({"x":1,)") + plain.body.substr(1)};
    for (const Shape& s : {plain, extraKey}) {
      CandleResp resp;
      ASSERT_TRUE(decodeCandleResp(s.body, resp)) << s.name;
      EXPECT_LE(heldBytes(resp), kPerBodyByte * s.body.size())
          << s.name << ": " << resp.Data.size() << " rows from " << s.body.size() << " bytes";
      for (const CandleRow& row : resp.Data) {
        ASSERT_EQ(row.capacity(), row.size()) << s.name << ": a row keeps spare room";
      }
    }
  }
}

TEST(DecodeMemory, InstrumentEntriesTakeMemoryInProportionToTheBody) {
  // The smallest entry, "{}", is 3 body bytes and an instrument of four text headers (128 bytes);
  // the list may keep as much room again for growth.
  constexpr std::size_t kPerBodyByte = 96;
  const std::vector<Shape> shapes = {
      {"empty entries", R"({"code":"0","data":[)" + repeated("{}", 20000) + "]}"},
      {"null entries", R"({"code":"0","data":[)" + repeated("null", 20000) + "]}"},
      {"named empty texts",
       R"({"code":"0","data":[)" + repeated(R"({"instId":"","state":""})", 5000) + "]}"},
  };
  for (const Shape& s : shapes) {
    InstrumentResp resp;
    ASSERT_TRUE(decodeInstrumentResp(s.body, resp)) << s.name;
    EXPECT_LE(heldBytes(resp), kPerBodyByte * s.body.size())
        << s.name << ": " << resp.Data.size() << " entries from " << s.body.size() << " bytes";
  }
}

}  // namespace
}  // namespace fennick::market
