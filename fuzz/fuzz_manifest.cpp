// Fuzz target: reading a snapshot's manifest. The reader must never crash; must agree with a
// plainly written reference (every rule checked over a whole JSON tree) on whether a manifest
// is accepted and on what it holds; must read back what it writes; and must take memory in
// proportion to the manifest's text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/json_cursor.hpp"
#include "snapshot/entry_name.hpp"
#include "snapshot/manifest.hpp"
#include "support/check.hpp"
#include "support/heap_use.hpp"
#include "support/json_tree.hpp"

namespace fennick::fuzz {
namespace {

using Kind = JsonNode::Kind;

// An entry costs a record of a few hundred bytes for as little as 36 bytes of text, and the list
// may keep as much room again for growth.
constexpr std::size_t kHeapPerByte = 32;

// The rules, one by one, over the tree. Fills `out` with what an accepted manifest holds.
class Reference {
 public:
  bool accepts(const JsonNode& root, snapshot::Manifest& out) {
    if (root.kind != Kind::Object) return false;
    std::set<std::string> seen;
    const std::set<std::string> known = {"format", "format_version", "fennick_version",
                                         "run_at", "host",           "rest_base",
                                         "flags",  "entries",        "failures"};
    for (const JsonMember& m : root.members) {
      if (!known.contains(m.key)) continue;
      if (!seen.insert(m.key).second) return false;
      const JsonNode& v = m.value;
      if (m.key == "format") {
        if (v.kind != Kind::String || v.text != "fennick-snapshot") return false;
      } else if (m.key == "format_version") {
        if (v.kind != Kind::Number || !v.isInt64 || v.integer != 1) return false;
      } else if (m.key == "flags") {
        if (v.kind != Kind::Array || v.items.size() > 256) return false;
        for (const JsonNode& f : v.items) {
          if (f.kind != Kind::String) return false;
          out.flags.push_back(f.text);
        }
      } else if (m.key == "entries") {
        if (v.kind != Kind::Array || v.items.size() > 40000) return false;
        for (const JsonNode& e : v.items) {
          if (!entry(e, out.entries.emplace_back())) return false;
        }
      } else if (m.key == "failures") {
        if (v.kind != Kind::Array || v.items.size() > 40000) return false;
        for (const JsonNode& f : v.items) {
          if (!failure(f, out.failures.emplace_back())) return false;
        }
      } else {
        if (v.kind != Kind::String) return false;
        if (m.key == "fennick_version") out.fennickVersion = v.text;
        if (m.key == "run_at") out.runAt = v.text;
        if (m.key == "host") out.host = v.text;
        if (m.key == "rest_base") out.restBase = v.text;
      }
    }
    if (seen.size() != known.size()) return false;
    for (snapshot::Entry& e : out.entries) {
      e.address = snapshot::classifyAddress(e.url, out.restBase);
      if (e.isResponse() && e.bytes > snapshot::maxBodyBytes(e.address.kind)) return false;
    }
    for (snapshot::Failure& f : out.failures) {
      f.address = snapshot::classifyAddress(f.url, out.restBase);
    }
    return true;
  }

 private:
  static bool text(const JsonNode& v, std::string& out) {
    if (v.kind != Kind::String) return false;
    out = v.text;
    return true;
  }
  static bool integer(const JsonNode& v, std::int64_t& out) {
    if (v.kind != Kind::Number || !v.isInt64) return false;
    out = v.integer;
    return true;
  }

  bool entry(const JsonNode& node, snapshot::Entry& e) {
    if (node.kind != Kind::Object) return false;
    std::set<std::string> seen;
    const std::set<std::string> known = {"url",    "attempt", "kind",  "inst_id", "bar",
                                         "status", "file",    "bytes", "sha256",  "error"};
    for (const JsonMember& m : node.members) {
      if (!known.contains(m.key)) continue;
      if (!seen.insert(m.key).second) return false;
      const JsonNode& v = m.value;
      bool ok = true;
      if (m.key == "url") ok = text(v, e.url);
      if (m.key == "attempt") ok = integer(v, e.attempt);
      if (m.key == "status") ok = integer(v, e.status);
      if (m.key == "error") ok = text(v, e.error);
      if (m.key == "file") ok = text(v, e.file);
      if (m.key == "bytes") {
        std::int64_t n = 0;
        ok = integer(v, n) && n >= 0;
        e.bytes = static_cast<std::uint64_t>(n);
      }
      if (m.key == "sha256") {
        std::string hex;
        ok = text(v, hex) && hex.size() == 64 &&
             hex.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (ok) e.sha256 = *snapshot::digestFromHex(hex);
      }
      if (!ok) return false;
    }
    if (!seen.contains("url") || !seen.contains("attempt") || e.url.empty()) return false;
    if (e.attempt != ++attempts_[e.url]) return false;
    const bool response = seen.contains("status") || seen.contains("file") ||
                          seen.contains("bytes") || seen.contains("sha256");
    if (seen.contains("error")) return !response && !e.error.empty();
    if (!(seen.contains("status") && seen.contains("file") && seen.contains("bytes") &&
          seen.contains("sha256"))) {
      return false;
    }
    if (e.status < 100 || e.status > 999) return false;
    if (!snapshot::isSafeEntryName(e.file)) return false;
    return files_.insert(e.file).second;
  }

  static bool failure(const JsonNode& node, snapshot::Failure& f) {
    if (node.kind != Kind::Object) return false;
    std::set<std::string> seen;
    const std::set<std::string> known = {"url", "kind", "inst_id", "bar", "error"};
    for (const JsonMember& m : node.members) {
      if (!known.contains(m.key)) continue;
      if (!seen.insert(m.key).second) return false;
      if (m.key == "url" && !text(m.value, f.url)) return false;
      if (m.key == "error" && !text(m.value, f.error)) return false;
    }
    return seen.contains("url") && seen.contains("error") && !f.url.empty() && !f.error.empty();
  }

  std::map<std::string, std::int64_t> attempts_;
  std::set<std::string> files_;
};

bool sameEntries(const std::vector<snapshot::Entry>& a, const std::vector<snapshot::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const snapshot::Entry& x = a[i];
    const snapshot::Entry& y = b[i];
    if (x.url != y.url || x.attempt != y.attempt || x.status != y.status || x.error != y.error ||
        x.file != y.file || x.bytes != y.bytes || x.sha256 != y.sha256 ||
        x.address.kind != y.address.kind || x.address.instId != y.address.instId ||
        x.address.bar != y.address.bar) {
      return false;
    }
  }
  return true;
}

bool sameFailures(const std::vector<snapshot::Failure>& a,
                  const std::vector<snapshot::Failure>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].url != b[i].url || a[i].error != b[i].error) return false;
  }
  return true;
}

bool same(const snapshot::Manifest& a, const snapshot::Manifest& b) {
  return a.fennickVersion == b.fennickVersion && a.runAt == b.runAt && a.host == b.host &&
         a.restBase == b.restBase && a.flags == b.flags && sameEntries(a.entries, b.entries) &&
         sameFailures(a.failures, b.failures);
}

// Whether the whole text is one well-formed JSON value to the reader's own scanner.
bool oneValue(std::string_view text) {
  JsonCursor cur(text);
  return cur.skipValue() && cur.expectEnd();
}

}  // namespace
}  // namespace fennick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fuzz::HeapUse heap;
  const auto got = snapshot::parseManifest(text);
  if (got) {
    const std::size_t held = heap.grown();
    fuzz::check(held <= fuzz::kHeapPerByte * text.size() + 1024,
                "a manifest holds a bounded multiple of its text in memory",
                std::to_string(held) + " bytes held for a text of " + std::to_string(size));
  } else {
    fuzz::check(!got.error().message.empty(), "a refusal has a text");
  }

  // The reference reads the same text as a tree; texts that are not valid UTF-8 are no tree
  // (the writer never makes them), and a tree deeper than the reader's cap is not compared.
  const auto tree = fuzz::readFirstValue(text, 30);
  const bool isTree = std::holds_alternative<fuzz::JsonNode>(tree);
  if (isTree && fuzz::oneValue(text)) {
    snapshot::Manifest want;
    const bool wantOk = fuzz::Reference().accepts(std::get<fuzz::JsonNode>(tree), want);
    fuzz::check(got.has_value() == wantOk, "the reader accepts what the rules accept",
                got ? "accepted" : got.error().message);
    if (got) fuzz::check(fuzz::same(*got, want), "the reader reads what the reference reads");
  }

  // What the reader accepts, the writer writes back to a manifest that reads; the same one
  // when its texts are valid UTF-8 (the writer replaces a stray byte with U+FFFD).
  if (got) {
    const std::string again = snapshot::encodeManifest(*got);
    const auto back = snapshot::parseManifest(again);
    fuzz::check(back.has_value(), "a written manifest reads back",
                back ? "" : back.error().message);
    if (isTree) fuzz::check(fuzz::same(*got, *back), "a written manifest reads back the same");
  }
  return 0;
}
