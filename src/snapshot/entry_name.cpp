// File names inside a snapshot directory: the encoding of outside texts into one component, the
// names of recorded bodies, and the check of names read back.
#include "snapshot/entry_name.hpp"

#include "base/hex.hpp"
#include "snapshot/sha256.hpp"

namespace fennick::snapshot {
namespace {

constexpr std::size_t kLongEncoding = 96;
constexpr std::size_t kKeptPrefix = 64;
constexpr std::size_t kHashDigits = 16;

bool isPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool isNameByte(char c) {
  return isPlain(c) || c == '.' || c == '%' || c == '~';
}

bool isSafeComponent(std::string_view c) {
  if (c.empty() || c.size() > kMaxNameComponent || c.front() == '.') return false;
  for (char ch : c) {
    if (!isNameByte(ch)) return false;
  }
  return true;
}

}  // namespace

std::string nameComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (isPlain(c)) {
      out += c;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    out += '%';
    out += kHexUpper[u >> 4];
    out += kHexUpper[u & 0x0F];
  }
  if (out.size() <= kLongEncoding) return out;
  std::size_t keep = kKeptPrefix;
  // A %XX sequence starting in the last two kept bytes would be cut: end before it.
  if (out[keep - 1] == '%') {
    keep -= 1;
  } else if (out[keep - 2] == '%') {
    keep -= 2;
  }
  out.resize(keep);
  out += '~';
  out += digestHex(sha256(text)).substr(0, kHashDigits);
  return out;
}

std::string entryFileName(const RequestAddress& address, int attempt, std::size_t sequence) {
  std::string name;
  switch (address.kind) {
    case RequestKind::Instruments:
      name = "instruments";
      break;
    case RequestKind::Candles:
      name = "candles/" + nameComponent(address.instId) + "." + nameComponent(address.bar);
      break;
    case RequestKind::Other:
      name = "other/" + std::to_string(sequence);
      break;
  }
  if (attempt > 1) name += ".try" + std::to_string(attempt);
  name += ".gz";
  return name;
}

bool isSafeEntryName(std::string_view name) {
  if (name.size() > kMaxEntryName || !name.ends_with(".gz")) return false;
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return isSafeComponent(name);
  return isSafeComponent(name.substr(0, slash)) && isSafeComponent(name.substr(slash + 1));
}

}  // namespace fennick::snapshot
