// A quick decoder for the candle envelope in the plain form the exchange sends, tried before the
// general event-driven decoder; it declines anything outside that form without touching the record.
#include "market/candle_fast_decode.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fennick::market::detail {
namespace {

constexpr std::size_t kUsualRowLength = 9;

// Bytes that may stand inside a plain string: printable ASCII except the quote and backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c <= 0x7E; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// A cursor over the body. Every step either advances over what it expects or reports false;
// nothing is thrown and nothing is read past the end.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  void skipSpace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++i_;
    }
  }

  // Skips whitespace, then takes `c` if it comes next.
  bool take(char c) {
    skipSpace();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  // Skips whitespace, then reads a string of printable ASCII without escapes; the view points
  // into the body.
  std::optional<std::string_view> plainString() {
    if (!take('"')) return std::nullopt;
    const std::size_t start = i_;
    while (i_ < s_.size() && kPlainByte[static_cast<unsigned char>(s_[i_])]) ++i_;
    if (i_ == s_.size() || s_[i_] != '"') return std::nullopt;
    return s_.substr(start, i_++ - start);
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// `[` already taken: strings separated by commas up to `]`. Like the general decoder, a kept row
// holds no spare room, so rows take memory in proportion to the body whatever their length.
bool readRow(Scanner& sc, CandleRow& row) {
  if (sc.take(']')) return true;
  row.reserve(kUsualRowLength);
  do {
    auto text = sc.plainString();
    if (!text) return false;
    row.emplace_back(*text);
  } while (sc.take(','));
  if (!sc.take(']')) return false;
  if (row.size() < row.capacity()) row.shrink_to_fit();
  return true;
}

// A list of rows, each a list of strings.
bool readRows(Scanner& sc, std::vector<CandleRow>& rows) {
  if (!sc.take('[')) return false;
  if (sc.take(']')) return true;
  do {
    if (!sc.take('[')) return false;
    CandleRow row;
    if (!readRow(sc, row)) return false;
    rows.push_back(std::move(row));
  } while (sc.take(','));
  return sc.take(']');
}

}  // namespace

bool decodeCandleRespFast(std::string_view body, CandleResp& dst) {
  Scanner sc(body);
  std::optional<std::string_view> code;
  std::optional<std::string_view> msg;
  std::optional<std::vector<CandleRow>> data;

  if (!sc.take('{')) return false;
  if (!sc.take('}')) {
    do {
      auto key = sc.plainString();
      if (!key || !sc.take(':')) return false;
      if (*key == "code" && !code) {
        code = sc.plainString();
        if (!code) return false;
      } else if (*key == "msg" && !msg) {
        msg = sc.plainString();
        if (!msg) return false;
      } else if (*key == "data" && !data) {
        data.emplace();
        if (!readRows(sc, *data)) return false;
      } else {
        return false;  // another key, or one seen before: the general decoder's business
      }
    } while (sc.take(','));
    if (!sc.take('}')) return false;
  }

  if (code) dst.Code.assign(*code);
  if (msg) dst.Msg.assign(*msg);
  if (data) dst.Data = std::move(*data);
  return true;
}

}  // namespace fennick::market::detail
