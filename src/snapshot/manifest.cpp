// A snapshot's manifest as JSON text, and reading one back with every check a file that may
// come from anyone needs.
#include "snapshot/manifest.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/env.hpp"
#include "format/json_cursor.hpp"
#include "format/json_text.hpp"
#include "market/endpoints.hpp"
#include "snapshot/entry_name.hpp"
#include "snapshot/manifest_schema.hpp"

namespace fennick::snapshot {
namespace {

namespace ms = manifest_schema;

// Writes one "key":"text" pair with no comma before or after it, so each caller places the
// separators itself. Both key and text go through appendJsonString, which keeps the quoting in one
// place.
void member(std::string& out, std::string_view key, std::string_view text) {
  appendJsonString(out, key);
  out += ':';
  appendJsonString(out, text);
}

// The number form of the same pair: the value is written without quotes, as readInt expects it
// when the manifest is read back.
void member(std::string& out, std::string_view key, std::int64_t value) {
  appendJsonString(out, key);
  out += ':';
  appendJsonInt(out, value);
}

// The kind, instrument and bar of an address, for people reading the manifest; a reader takes
// them from the address instead. Entries and failures name them alike.
void addressMembers(std::string& out, const RequestAddress& a) {
  member(out, ms::kEntryKeys[ms::kKind], kindName(a.kind));
  // The other kinds end here, with no trailing comma: the caller adds the comma that follows,
  // whichever members were written.
  if (a.kind != RequestKind::Candles) return;
  out += ',';
  member(out, ms::kEntryKeys[ms::kInstId], a.instId);
  out += ',';
  member(out, ms::kEntryKeys[ms::kBar], a.bar);
}

// isResponse() picks one of two shapes: status, file, bytes and sha256 together, or error alone.
// EntryCheck::check refuses a mixture of the two, so a change to either branch has to be matched
// there.
void encodeEntry(std::string& out, const Entry& e) {
  const auto& k = ms::kEntryKeys;
  out += '{';
  member(out, k[ms::kUrl], e.url);
  out += ',';
  member(out, k[ms::kAttempt], e.attempt);
  out += ',';
  addressMembers(out, e.address);
  out += ',';
  if (e.isResponse()) {
    member(out, k[ms::kStatus], e.status);
    out += ',';
    member(out, k[ms::kFile], e.file);
    out += ',';
    member(out, k[ms::kBytes], static_cast<std::int64_t>(e.bytes));
    out += ',';
    member(out, k[ms::kSha], digestHex(e.sha256));
  } else {
    member(out, k[ms::kError], e.error);
  }
  out += '}';
}

// addressMembers takes its names from kEntryKeys. That works here because kFailureKeys spells
// "kind", "inst_id" and "bar" the same way, so readFailure still recognises them.
void encodeFailure(std::string& out, const Failure& f) {
  out += '{';
  member(out, ms::kFailureKeys[ms::kFailureUrl], f.url);
  out += ',';
  addressMembers(out, f.address);
  out += ',';
  member(out, ms::kFailureKeys[ms::kFailureError], f.error);
  out += '}';
}

// Writes "key":[ and then each item on a line of its own, the comma ending the line before. Two
// items give [, {...}, and {...} and ] on four lines; an empty list gives [ and ] on two lines,
// which is still valid JSON.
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

// Reading: every read returns false once the cursor holds an error. Each entry and failure is
// checked as soon as it is read, and reading stops at the first that fails, so a manifest
// costs memory for its good items only, and never more than the caps allow.

// Marks `position` of `keys` as seen; a member given twice is an error.
template <std::size_t N>
bool once(JsonCursor& cur, unsigned& seen, const std::array<std::string_view, N>& keys,
          unsigned position) {
  // Callers run this before they read the value, so a repeated member is refused before it can
  // overwrite or add to the first one. Position 1 ("attempt") is bit 2: with "url" seen the mask
  // goes from 1 to 3, and a second "attempt" finds its bit set.
  if ((seen & ms::bit(position)) != 0) {
    return cur.fail(fmt::format("\"{}\" is given twice", keys[position]));
  }
  seen |= ms::bit(position);
  return true;
}

// "\"a\", \"b\" and \"c\"" for the members at these positions.
template <std::size_t N>
std::string keyList(const std::array<std::string_view, N>& keys,
                    std::initializer_list<unsigned> positions) {
  std::string out;
  std::size_t i = 0;
  for (unsigned p : positions) {
    // The last item is joined with "and", the ones between with a comma. With four positions, i =
    // 1 and 2 give ", " and i = 3 gives " and ", since 3 + 1 == 4.
    if (i > 0) out += i + 1 == positions.size() ? " and " : ", ";
    out += fmt::format("\"{}\"", keys[p]);
    ++i;
  }
  return out;
}

// Fills `e` and records in `seen` which known members were present. A missing member is not an
// error here: its field keeps its default, and EntryCheck::check decides from `seen` whether it
// was needed.
bool readEntry(JsonCursor& cur, Entry& e, unsigned& seen) {
  const auto& k = ms::kEntryKeys;
  return cur.readObject([&](std::string_view key) {
    const int at = ms::positionOf(k, key);
    // An unknown member is skipped and leaves no bit in `seen`, so extra members do not make a
    // manifest unreadable.
    if (at < 0) return cur.skipValue();
    const auto p = static_cast<unsigned>(at);
    if (!once(cur, seen, k, p)) return false;
    switch (p) {
      case ms::kUrl:
        return cur.readText(key, e.url);
      case ms::kAttempt:
        return cur.readInt(key, e.attempt);
      case ms::kStatus:
        return cur.readInt(key, e.status);
      case ms::kError:
        return cur.readText(key, e.error);
      case ms::kFile:
        return cur.readText(key, e.file);
      case ms::kBytes: {
        std::int64_t n = 0;
        if (!cur.readInt(key, n)) return false;
        // Tested while the number is still signed: converted first, -1 would become 2^64 - 1 and
        // look like a huge length.
        if (n < 0) return cur.fail(fmt::format("\"{}\" is negative", key));
        e.bytes = static_cast<std::uint64_t>(n);
        return true;
      }
      case ms::kSha: {
        std::string hex;
        if (!cur.readText(key, hex)) return false;
        const auto d = digestFromHex(hex);
        if (!d) {
          return cur.fail(fmt::format("\"{}\" is not 64 lower-case hexadecimal digits", key));
        }
        e.sha256 = *d;
        return true;
      }
      default:
        return cur.skipValue();  // "kind", "inst_id", "bar": written for people
    }
  });
}

// Works as readEntry does, for the two members of a failure that are kept. The caller checks that
// both were given and are not empty.
bool readFailure(JsonCursor& cur, Failure& f, unsigned& seen) {
  const auto& k = ms::kFailureKeys;
  return cur.readObject([&](std::string_view key) {
    const int at = ms::positionOf(k, key);
    if (at < 0) return cur.skipValue();
    const auto p = static_cast<unsigned>(at);
    if (!once(cur, seen, k, p)) return false;
    if (p == ms::kFailureUrl) return cur.readText(key, f.url);
    if (p == ms::kFailureError) return cur.readText(key, f.error);
    return cur.skipValue();  // "kind", "inst_id", "bar": written for people
  });
}

// The checks of one entry against the ones before it; those that need the manifest's base
// address (the body's cap by its kind) come once the whole manifest is read.
class EntryCheck {
 public:
  // Returns the text of the first problem, or nullopt for a good entry. Call it once per entry, in
  // manifest order, because each call advances the attempt counts and file names that later
  // entries are checked against. `seen` is needed beside `e` since defaults hide absence: an entry
  // without "attempt" still holds 1.
  std::optional<std::string> check(const Entry& e, unsigned seen) {
    const auto& k = ms::kEntryKeys;
    const unsigned needed = ms::bit(ms::kUrl) | ms::bit(ms::kAttempt);
    if ((seen & needed) != needed) return keyList(k, {ms::kUrl, ms::kAttempt}) + " are required";
    if (e.url.empty()) return "\"url\" is empty";
    // A new address starts at 0 in the map, so its first entry is due attempt 1. If an address has
    // appeared twice and its third entry says 2, the error reads "attempt 2 where attempt 3 of its
    // address was due".
    const std::int64_t due = ++attempts_[e.url];
    if (e.attempt != due) {
      return "attempt " + std::to_string(e.attempt) + " where attempt " + std::to_string(due) +
             " of its address was due";
    }
    const unsigned response =
        ms::bit(ms::kStatus) | ms::bit(ms::kFile) | ms::bit(ms::kBytes) | ms::bit(ms::kSha);
    if ((seen & ms::bit(ms::kError)) != 0) {
      // Presence counts here, not value: even "status": 0 beside "error" is refused.
      if ((seen & response) != 0) return "an error entry holds a response's members";
      if (e.error.empty()) return "\"error\" is empty";
      return std::nullopt;
    }
    if ((seen & response) != response) {
      return "a response needs " + keyList(k, {ms::kStatus, ms::kFile, ms::kBytes, ms::kSha});
    }
    // This range also rules out 0, so every entry accepted as a response has isResponse() true,
    // which the size check in parseManifest relies on.
    if (e.status < 100 || e.status > 999) {
      return "status " + std::to_string(e.status) + " is not an HTTP status";
    }
    if (!isSafeEntryName(e.file)) {
      return "file \"" + e.file + "\" is not a plain name inside the snapshot";
    }
    // insert() reports false in `second` when the name is already there, so one set both remembers
    // names and finds repeats.
    if (!files_.insert(e.file).second) return "file \"" + e.file + "\" is named twice";
    return std::nullopt;
  }

 private:
  std::unordered_map<std::string, std::int64_t> attempts_;
  std::unordered_set<std::string> files_;
};

std::string requiredTop() {
  using namespace ms;
  return "a manifest needs " + keyList(kTopKeys, {kFormat, kVersion, kFennick, kRunAt, kHost, kBase,
                                                  kFlags, kEntries, kFailures});
}

}  // namespace

// Other, and any value outside the enumerators, falls through to the default cap. Leaving out a
// `default` label lets compilers warn when a new kind is not handled.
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

// Writes all nine top members, even when the lists are empty, because parseManifest requires each
// of them. Format and version come first, so a reader meets a mismatch before it reads any
// entries. Recorder::finish parses this text before publishing it, so writer and reader must
// change together.
std::string encodeManifest(const Manifest& m) {
  const auto& k = ms::kTopKeys;
  std::string out = "{";
  member(out, k[ms::kFormat], kFormatName);
  out += ',';
  member(out, k[ms::kVersion], kFormatVersion);
  out += ",\n";
  member(out, k[ms::kFennick], m.fennickVersion);
  out += ',';
  member(out, k[ms::kRunAt], m.runAt);
  out += ',';
  member(out, k[ms::kHost], m.host);
  out += ',';
  member(out, k[ms::kBase], m.restBase);
  out += ",\n";
  appendJsonString(out, k[ms::kFlags]);
  out += ":[";
  for (std::size_t i = 0; i < m.flags.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, m.flags[i]);
  }
  out += "],\n";
  encodeList(out, k[ms::kEntries], m.entries, encodeEntry);
  out += ",\n";
  encodeList(out, k[ms::kFailures], m.failures, encodeFailure);
  out += "}\n";
  return out;
}

// Works in two passes. The walk over the JSON reads and checks each item as it comes; addresses
// are classified afterwards, because members may come in any order and "rest_base" may follow the
// entries that depend on it.
Result<Manifest> parseManifest(std::string_view text) {
  const auto& k = ms::kTopKeys;
  JsonCursor cur(text);
  Manifest m;
  unsigned seen = 0;
  std::string format;
  std::int64_t version = 0;
  EntryCheck check;
  // Fails the walk with the first problem of item `index` (from 0) of a list.
  auto itemProblem = [&](std::string_view what, std::size_t index, const std::string& problem) {
    // Indexes count from 0 but messages from 1, so index 11 is reported as "entry 12".
    return cur.fail(fmt::format("{} {}: {}", what, index + 1, problem));
  };
  auto readEntries = [&] {
    return cur.readArray([&] {
      // Tested before the item is added, so the vector never grows past the cap: with 40000
      // entries held, the next one stops the walk.
      if (m.entries.size() == ms::kMaxEntries) {
        return cur.fail(
            fmt::format("more than {} entries, more than a sweep makes", ms::kMaxEntries));
      }
      Entry& e = m.entries.emplace_back();
      unsigned entrySeen = 0;
      if (!readEntry(cur, e, entrySeen)) return false;
      if (auto problem = check.check(e, entrySeen)) {
        return itemProblem("entry", m.entries.size() - 1, *problem);
      }
      return true;
    });
  };
  auto readFailures = [&] {
    return cur.readArray([&] {
      if (m.failures.size() == ms::kMaxFailures) {
        return cur.fail(
            fmt::format("more than {} failures, more than a sweep makes", ms::kMaxFailures));
      }
      Failure& f = m.failures.emplace_back();
      unsigned failureSeen = 0;
      if (!readFailure(cur, f, failureSeen)) return false;
      const unsigned needed = ms::bit(ms::kFailureUrl) | ms::bit(ms::kFailureError);
      // Missing and empty members share one message. Failures are not compared with each other, so
      // a repeated address is accepted here.
      if ((failureSeen & needed) != needed || f.url.empty() || f.error.empty()) {
        return itemProblem(
            "failure", m.failures.size() - 1,
            keyList(ms::kFailureKeys, {ms::kFailureUrl, ms::kFailureError}) + " are required");
      }
      return true;
    });
  };
  auto readFlags = [&] {
    return cur.readArray([&] {
      if (m.flags.size() == ms::kMaxFlags) {
        return cur.fail(fmt::format("more than {} flags", ms::kMaxFlags));
      }
      return cur.readText(k[ms::kFlags], m.flags.emplace_back());
    });
  };
  const bool ok = cur.readObject([&](std::string_view key) {
    const int at = ms::positionOf(k, key);
    if (at < 0) return cur.skipValue();
    const auto p = static_cast<unsigned>(at);
    // This also stops a second "entries" list, which would otherwise be appended to the first.
    if (!once(cur, seen, k, p)) return false;
    switch (p) {
      case ms::kFormat:
        if (!cur.readText(key, format)) return false;
        if (format != kFormatName) {
          return cur.fail(fmt::format("\"{}\" is not \"{}\"", key, kFormatName));
        }
        return true;
      case ms::kVersion:
        if (!cur.readInt(key, version)) return false;
        if (version != kFormatVersion) {
          return cur.fail(fmt::format("format version {} is not the version {} this fennick reads",
                                      version, kFormatVersion));
        }
        return true;
      case ms::kFennick:
        return cur.readText(key, m.fennickVersion);
      case ms::kRunAt:
        return cur.readText(key, m.runAt);
      case ms::kHost:
        return cur.readText(key, m.host);
      case ms::kBase:
        return cur.readText(key, m.restBase);
      case ms::kFlags:
        return readFlags();
      case ms::kEntries:
        return readEntries();
      case ms::kFailures:
        return readFailures();
      default:
        return cur.skipValue();
    }
  });
  // expectEnd() refuses text left after the closing brace. Either way the cursor holds the message
  // to return.
  if (!ok || !cur.expectEnd()) return fail(cur.error());
  // With nine keys, bit(9) - 1 is 511, the nine lowest bits all set, so one comparison tells
  // whether any top member is missing.
  if (seen != ms::bit(k.size()) - 1) return fail(requiredTop());
  for (std::size_t i = 0; i < m.entries.size(); ++i) {
    Entry& e = m.entries[i];
    // The kind comes from the address, not from the "kind" written in the file, so a wrong label
    // there cannot change which cap applies.
    e.address = classifyAddress(e.url, m.restBase);
    const std::size_t cap = maxBodyBytes(e.address.kind);
    // A body of exactly `cap` bytes is accepted. Entries holding an error have no body and are
    // passed over.
    if (e.isResponse() && e.bytes > cap) {
      return fail(
          fmt::format("entry {}: {} bytes is more than the {} an answer of its kind may hold",
                      i + 1, e.bytes, cap));
    }
  }
  for (Failure& f : m.failures) f.address = classifyAddress(f.url, m.restBase);
  return m;
}

}  // namespace fennick::snapshot
