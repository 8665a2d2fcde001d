// The quick path of a candle download: one pass over a plain body, parsing each row into a
// candle as it is read. A body that leaves the plain form is declined at once.
#include "market/quick_series.hpp"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "market/candle_parse.hpp"
#include "market/envelope_decode.hpp"
#include "market/short_number.hpp"

namespace fennick::market {
namespace {

constexpr std::size_t kUsualRowCount = 300;

// Bytes that may stand inside a plain string: printable ASCII except the quote and backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c <= 0x7E; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// The index of the first byte at or after `i` that may not stand inside a plain string (or the
// size of `s`). Sixteen bytes at a time where the processor has SSE2, one at a time otherwise.
std::size_t plainRunEnd(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x20);  // signed: also catches 0x80..0xFF
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (i + 16 <= s.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, del)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  while (i < s.size() && kPlainByte[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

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
    if (i_ < s_.size() && s_[i_] == c) {  // the usual case: no whitespace
      ++i_;
      return true;
    }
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
    return restOfString();
  }

  // A row in the exchange's own form, its `[` taken: no whitespace, at least six strings, the
  // first six the usual texts of an open time and five prices (short_number.hpp), the rest
  // plain. Reads those six into `c` and takes the row up to its `]`; for any other row false,
  // taking nothing, and readRow reads it string by string. Nearly every row of a good body
  // takes this way.
  bool usualRow(Candle& c) {
    const char* const begin = s_.data();
    const char* const end = begin + s_.size();
    const char* p = begin + i_;
    auto next = [&p, end](char ch) {
      if (p == end || *p != ch) return false;
      ++p;
      return true;
    };
    if (!next('"') || (p = shortOpenTime(p, end, c.OpenTime)) == nullptr || !next('"')) {
      return false;
    }
    for (double* v : {&c.Open, &c.High, &c.Low, &c.Close, &c.Volume}) {
      if (!next(',') || !next('"') || (p = shortDecimal(p, end, *v)) == nullptr || !next('"')) {
        return false;
      }
    }
    while (!next(']')) {
      if (!next(',') || !next('"')) return false;
      p = begin + plainRunEnd(s_, static_cast<std::size_t>(p - begin));
      if (!next('"')) return false;
    }
    i_ = static_cast<std::size_t>(p - begin);
    return true;
  }

  // Skips whitespace, then reads a string as plainString does and sets `value` to what its text
  // holds: read by `quick` straight from the body when it can, else by `general` from the text
  // (unset when that fails). False when the string leaves the plain form.
  template <class T, class Quick, class General>
  bool stringValue(Quick quick, General general, std::optional<T>& value) {
    if (!take('"')) return false;
    if (const auto q = quick(s_.substr(i_))) {
      i_ += q->length + 1;  // its digits, sign and point are plain bytes; then the quote
      value = q->value;
      return true;
    }
    const auto text = restOfString();
    if (!text) return false;
    value = general(*text);
    return true;
  }

 private:
  // The opening quote taken: the text up to the closing quote, taken too.
  std::optional<std::string_view> restOfString() {
    const std::size_t start = i_;
    i_ = plainRunEnd(s_, i_);
    if (i_ == s_.size() || s_[i_] != '"') return std::nullopt;
    return s_.substr(start, i_++ - start);
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// `[` already taken: strings separated by commas up to `]`. When `wanted`, the first six are read
// as a candle's open time, prices and volume; `candle` is left unset when the row has fewer or
// one of them does not parse. The strings after them are only checked.
bool readRow(Scanner& sc, bool wanted, std::optional<Candle>& candle) {
  candle.reset();
  if (Candle c; wanted && sc.usualRow(c)) {
    candle = c;
    return true;
  }
  if (sc.take(']')) return true;
  std::optional<std::int64_t> openTime;
  std::array<std::optional<double>, kMinCandleRowLength - 1> numbers{};
  bool parses = wanted;
  std::size_t count = 0;
  do {
    if (parses && count == 0) {
      if (!sc.stringValue(quickOpenTime, parseOpenTime, openTime)) return false;
      parses = openTime.has_value();
    } else if (parses && count < kMinCandleRowLength) {
      std::optional<double>& number = numbers[count - 1];
      if (!sc.stringValue(quickDecimal, parseDecimal, number)) return false;
      parses = number.has_value();
    } else if (!sc.plainString()) {
      return false;
    }
    ++count;
  } while (sc.take(','));
  if (!sc.take(']')) return false;
  if (parses && count >= kMinCandleRowLength) {
    candle = Candle{*openTime, *numbers[0], *numbers[1], *numbers[2], *numbers[3], *numbers[4]};
  }
  return true;
}

// A list of rows, each a list of strings, whose candles (when `wanted`) are handed to `onCandle`
// one by one. A list longer than the general decoder takes is declined, so that it fails there.
template <class OnCandle>
bool readRows(Scanner& sc, bool wanted, OnCandle& onCandle) {
  if (!sc.take('[')) return false;
  if (sc.take(']')) return true;
  std::optional<Candle> candle;
  std::size_t rows = 0;
  do {
    if (++rows > kMaxCandleRows || !sc.take('[')) return false;
    if (!readRow(sc, wanted, candle)) return false;
    if (candle) onCandle(*candle);
  } while (sc.take(','));
  return sc.take(']');
}

struct PlainEnvelope {
  std::optional<std::string_view> code;
  std::optional<std::string_view> msg;
  bool hasData = false;
};

// Walks a body in the plain form, handing the candles of "data" to `onCandle`; false as soon as
// the body leaves that form (the candles handed over so far are then to be discarded). An error
// answer whose code came first has its rows checked but not parsed.
template <class OnCandle>
bool walkPlainEnvelope(std::string_view body, PlainEnvelope& env, OnCandle&& onCandle) {
  Scanner sc(body);
  if (!sc.take('{')) return false;
  if (sc.take('}')) return true;
  do {
    auto key = sc.plainString();
    if (!key || !sc.take(':')) return false;
    if (*key == "code" && !env.code) {
      env.code = sc.plainString();
      if (!env.code) return false;
    } else if (*key == "msg" && !env.msg) {
      env.msg = sc.plainString();
      if (!env.msg) return false;
    } else if (*key == "data" && !env.hasData) {
      env.hasData = true;
      if (!readRows(sc, !env.code || *env.code == "0", onCandle)) return false;
    } else {
      return false;  // another key, or one seen before: the general decoder's business
    }
  } while (sc.take(','));
  return sc.take('}');
}

}  // namespace

std::optional<CandleResult> quickCandleSeries(std::string_view body) {
  PlainEnvelope env;
  std::vector<Candle> candles;
  candles.reserve(kUsualRowCount);
  auto keep = [&candles](const Candle& c) { candles.push_back(c); };
  if (!walkPlainEnvelope(body, env, keep)) return std::nullopt;
  if (env.code != "0" || !env.hasData) return std::nullopt;
  return finishSeries(std::move(candles));
}

}  // namespace fennick::market
