// A snapshot's manifest as JSON text, and reading one back with every check a file that may
// come from anyone needs.
#include "snapshot/manifest.hpp"

#include <fmt/format.h>

#include <unordered_map>
#include <unordered_set>

#include "base/env.hpp"
#include "format/json_cursor.hpp"
#include "format/json_text.hpp"
#include "market/endpoints.hpp"
#include "snapshot/entry_name.hpp"

namespace fennick::snapshot {
namespace {

void member(std::string& out, std::string_view key, std::string_view text) {
  appendJsonString(out, key);
  out += ':';
  appendJsonString(out, text);
}

void member(std::string& out, std::string_view key, std::int64_t value) {
  appendJsonString(out, key);
  out += ':';
  appendJsonInt(out, value);
}

// The kind, instrument and bar of an address, for people reading the manifest; a reader takes
// them from the address instead.
void addressMembers(std::string& out, const RequestAddress& a) {
  member(out, "kind", kindName(a.kind));
  if (a.kind != RequestKind::Candles) return;
  out += ',';
  member(out, "inst_id", a.instId);
  out += ',';
  member(out, "bar", a.bar);
}

void encodeEntry(std::string& out, const Entry& e) {
  out += '{';
  member(out, "url", e.url);
  out += ',';
  member(out, "attempt", e.attempt);
  out += ',';
  addressMembers(out, e.address);
  out += ',';
  if (e.isResponse()) {
    member(out, "status", e.status);
    out += ',';
    member(out, "file", e.file);
    out += ',';
    member(out, "bytes", static_cast<std::int64_t>(e.bytes));
    out += ',';
    member(out, "sha256", digestHex(e.sha256));
  } else {
    member(out, "error", e.error);
  }
  out += '}';
}

void encodeFailure(std::string& out, const Failure& f) {
  out += '{';
  member(out, "url", f.url);
  out += ',';
  addressMembers(out, f.address);
  out += ',';
  member(out, "error", f.error);
  out += '}';
}

template <class T, class Encode>
void encodeList(std::string& out, std::string_view key, const std::vector<T>& items,
                Encode encode) {
  appendJsonString(out, key);
  out += ":[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    encode(out, items[i]);
  }
  out += "\n]";
}

// Reading: every read returns false once the cursor holds an error.

// Marks `bit` as seen; a member given twice is an error.
bool once(JsonCursor& cur, unsigned& seen, unsigned bit, std::string_view key) {
  if ((seen & bit) != 0) return cur.fail(fmt::format("\"{}\" is given twice", key));
  seen |= bit;
  return true;
}

enum EntryBit : unsigned {
  kUrl = 1,
  kAttempt = 2,
  kStatus = 4,
  kError = 8,
  kFile = 16,
  kBytes = 32,
  kSha = 64,
};

struct ReadEntry {
  Entry entry;
  unsigned seen = 0;
};

bool readEntry(JsonCursor& cur, ReadEntry& r) {
  Entry& e = r.entry;
  return cur.readObject([&](std::string_view key) {
    if (key == "url") return once(cur, r.seen, kUrl, key) && cur.readText(key, e.url);
    if (key == "attempt") return once(cur, r.seen, kAttempt, key) && cur.readInt(key, e.attempt);
    if (key == "status") return once(cur, r.seen, kStatus, key) && cur.readInt(key, e.status);
    if (key == "error") return once(cur, r.seen, kError, key) && cur.readText(key, e.error);
    if (key == "file") return once(cur, r.seen, kFile, key) && cur.readText(key, e.file);
    if (key == "bytes") {
      std::int64_t n = 0;
      if (!once(cur, r.seen, kBytes, key) || !cur.readInt(key, n)) return false;
      if (n < 0) return cur.fail("\"bytes\" is negative");
      e.bytes = static_cast<std::uint64_t>(n);
      return true;
    }
    if (key == "sha256") {
      std::string hex;
      if (!once(cur, r.seen, kSha, key) || !cur.readText(key, hex)) return false;
      const auto d = digestFromHex(hex);
      if (!d) return cur.fail("\"sha256\" is not 64 lower-case hexadecimal digits");
      e.sha256 = *d;
      return true;
    }
    return cur.skipValue();  // "kind", "inst_id", "bar": written for people
  });
}

bool readFailure(JsonCursor& cur, Failure& f, unsigned& seen) {
  return cur.readObject([&](std::string_view key) {
    if (key == "url") return once(cur, seen, kUrl, key) && cur.readText(key, f.url);
    if (key == "error") return once(cur, seen, kError, key) && cur.readText(key, f.error);
    return cur.skipValue();
  });
}

// The checks of one entry against the ones before it.
class EntryCheck {
 public:
  Result<void> check(std::size_t index, const ReadEntry& r) {
    const Entry& e = r.entry;
    auto problem = [index](const std::string& what) {
      return fail("entry " + std::to_string(index + 1) + ": " + what);
    };
    if ((r.seen & (kUrl | kAttempt)) != (kUrl | kAttempt)) {
      return problem("\"url\" and \"attempt\" are required");
    }
    if (e.url.empty()) return problem("\"url\" is empty");
    const std::int64_t due = ++attempts_[e.url];
    if (e.attempt != due) {
      return problem("attempt " + std::to_string(e.attempt) + " where attempt " +
                     std::to_string(due) + " of its address was due");
    }
    const unsigned response = kStatus | kFile | kBytes | kSha;
    if ((r.seen & kError) != 0) {
      if ((r.seen & response) != 0) return problem("an error entry holds a response's members");
      if (e.error.empty()) return problem("\"error\" is empty");
      return {};
    }
    if ((r.seen & response) != response) {
      return problem("a response needs \"status\", \"file\", \"bytes\" and \"sha256\"");
    }
    if (e.status < 100 || e.status > 999) {
      return problem("status " + std::to_string(e.status) + " is not an HTTP status");
    }
    if (!isSafeEntryName(e.file)) {
      return problem("file \"" + e.file + "\" is not a plain name inside the snapshot");
    }
    if (!files_.insert(e.file).second) return problem("file \"" + e.file + "\" is named twice");
    const std::size_t cap = maxBodyBytes(e.address.kind);
    if (e.bytes > cap) {
      return problem(std::to_string(e.bytes) + " bytes is more than the " + std::to_string(cap) +
                     " an answer of its kind may hold");
    }
    return {};
  }

 private:
  std::unordered_map<std::string, std::int64_t> attempts_;
  std::unordered_set<std::string> files_;
};

enum TopBit : unsigned {
  kFormat = 1,
  kVersion = 2,
  kFennick = 4,
  kRunAt = 8,
  kHost = 16,
  kBase = 32,
  kFlags = 64,
  kEntries = 128,
  kFailures = 256,
};
constexpr unsigned kAllTop = 511;

}  // namespace

std::size_t maxBodyBytes(RequestKind kind) {
  switch (kind) {
    case RequestKind::Instruments:
      return market::kMaxInstrumentBodyBytes;
    case RequestKind::Candles:
      return market::kMaxCandleBodyBytes;
    case RequestKind::Other:
      break;
  }
  return kDefaultMaxBodyBytes;
}

std::string encodeManifest(const Manifest& m) {
  std::string out = "{";
  member(out, "format", kFormatName);
  out += ',';
  member(out, "format_version", kFormatVersion);
  out += ",\n";
  member(out, "fennick_version", m.fennickVersion);
  out += ',';
  member(out, "run_at", m.runAt);
  out += ',';
  member(out, "host", m.host);
  out += ',';
  member(out, "rest_base", m.restBase);
  out += ",\n";
  appendJsonString(out, "flags");
  out += ":[";
  for (std::size_t i = 0; i < m.flags.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, m.flags[i]);
  }
  out += "],\n";
  encodeList(out, "entries", m.entries, encodeEntry);
  out += ",\n";
  encodeList(out, "failures", m.failures, encodeFailure);
  out += "}\n";
  return out;
}

Result<Manifest> parseManifest(std::string_view text) {
  JsonCursor cur(text);
  Manifest m;
  std::vector<ReadEntry> read;
  std::vector<unsigned> failureSeen;
  unsigned seen = 0;
  std::string format;
  std::int64_t version = 0;
  const bool ok = cur.readObject([&](std::string_view key) {
    if (key == "format") return once(cur, seen, kFormat, key) && cur.readText(key, format);
    if (key == "format_version") {
      return once(cur, seen, kVersion, key) && cur.readInt(key, version);
    }
    if (key == "fennick_version") {
      return once(cur, seen, kFennick, key) && cur.readText(key, m.fennickVersion);
    }
    if (key == "run_at") return once(cur, seen, kRunAt, key) && cur.readText(key, m.runAt);
    if (key == "host") return once(cur, seen, kHost, key) && cur.readText(key, m.host);
    if (key == "rest_base") return once(cur, seen, kBase, key) && cur.readText(key, m.restBase);
    if (key == "flags") {
      return once(cur, seen, kFlags, key) &&
             cur.readArray([&] { return cur.readText(key, m.flags.emplace_back()); });
    }
    if (key == "entries") {
      return once(cur, seen, kEntries, key) &&
             cur.readArray([&] { return readEntry(cur, read.emplace_back()); });
    }
    if (key == "failures") {
      return once(cur, seen, kFailures, key) && cur.readArray([&] {
        return readFailure(cur, m.failures.emplace_back(), failureSeen.emplace_back(0));
      });
    }
    return cur.skipValue();
  });
  if (!ok || !cur.expectEnd()) return fail(cur.error());
  if (seen != kAllTop) {
    return fail(
        "a manifest needs \"format\", \"format_version\", \"fennick_version\", "
        "\"run_at\", \"host\", \"rest_base\", \"flags\", \"entries\" and \"failures\"");
  }
  if (format != kFormatName) return fail("\"format\" is not \"" + std::string(kFormatName) + "\"");
  if (version != kFormatVersion) {
    return fail("format version " + std::to_string(version) + " is not the version " +
                std::to_string(kFormatVersion) + " this fennick reads");
  }
  EntryCheck check;
  m.entries.reserve(read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    read[i].entry.address = classifyAddress(read[i].entry.url, m.restBase);
    if (auto good = check.check(i, read[i]); !good) return std::unexpected(good.error());
    m.entries.push_back(std::move(read[i].entry));
  }
  for (std::size_t i = 0; i < m.failures.size(); ++i) {
    Failure& f = m.failures[i];
    if (failureSeen[i] != (kUrl | kError) || f.url.empty() || f.error.empty()) {
      return fail("failure " + std::to_string(i + 1) + ": \"url\" and \"error\" are required");
    }
    f.address = classifyAddress(f.url, m.restBase);
  }
  return m;
}

}  // namespace fennick::snapshot
