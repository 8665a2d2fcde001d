// Trades spilled to an unnamed temporary file (std::tmpfile, gone when closed) field by field in
// their schema's order: a text as its length and bytes, a number as its 8 bytes.
#include "sweep/trade_spool.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "format/schema.hpp"

namespace fennick {
namespace {

// Trades a run holds in memory before they go to its file.
constexpr std::size_t kHeld = 256;

// The errno value comes in as an argument, so it is read before the string building here can
// change it.
Error spoolError(const char* what, int err) {
  return Error{std::string("trade spool: ") + what + ": " + std::strerror(err)};
}

// Appends one trade with no tags or separators, so get must walk the same schema in the same
// order. A text "abc" takes 7 bytes: 4 of length, then 3 of text. Numbers keep the machine's own
// byte order, as this process reads them back itself.
bool put(std::string& out, const Trade& t) {
  for (const Field<Trade>& f : Schema<Trade>::fields) {
    switch (f.kind) {
      case FieldKind::Text: {
        const std::string& s = t.*f.text;
        const auto n = static_cast<std::uint32_t>(s.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out.append(s);
        break;
      }
      case FieldKind::Int:
        out.append(reinterpret_cast<const char*>(&(t.*f.integer)), sizeof(std::int64_t));
        break;
      case FieldKind::Float:
        out.append(reinterpret_cast<const char*>(&(t.*f.number)), sizeof(double));
        break;
      case FieldKind::Metrics:
        return false;  // a trade has none
    }
  }
  return true;
}

// False means a short read or a nested record; `t` may then be partly filled.
bool get(std::FILE* in, Trade& t) {
  for (const Field<Trade>& f : Schema<Trade>::fields) {
    switch (f.kind) {
      case FieldKind::Text: {
        std::uint32_t n = 0;
        if (std::fread(&n, sizeof n, 1, in) != 1) return false;
        std::string& s = t.*f.text;
        s.resize(n);
        if (n > 0 && std::fread(s.data(), 1, n, in) != n) return false;
        break;
      }
      case FieldKind::Int:
        if (std::fread(&(t.*f.integer), sizeof(std::int64_t), 1, in) != 1) return false;
        break;
      case FieldKind::Float:
        if (std::fread(&(t.*f.number), sizeof(double), 1, in) != 1) return false;
        break;
      case FieldKind::Metrics:
        return false;
    }
  }
  return true;
}

}  // namespace

// The count fixes the valid run indices, which add and drain don't check. The sweep passes 0 when
// no trades are wanted and then calls neither.
TradeSpool::TradeSpool(std::size_t runs) : runs_(runs) {}

Result<void> TradeSpool::spill(Run& run) {
  if (!run.file) {
    run.file.reset(std::tmpfile());
    if (!run.file) return std::unexpected(spoolError("make a temporary file", errno));
  }
  // The whole batch is encoded before any byte is written, so a trade that put refuses leaves the
  // file as it was.
  std::string bytes;
  for (const Trade& t : run.held) {
    if (!put(bytes, t)) return fail("trade spool: a trade with a nested record");
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), run.file.get()) != bytes.size()) {
    return std::unexpected(spoolError("write", errno));
  }
  run.inFile += run.held.size();
  run.held.clear();
  return {};
}

Result<void> TradeSpool::add(std::size_t run, std::vector<Trade> trades) {
  Run& r = runs_[run];
  if (r.held.empty() && r.inFile == 0) {
    r.held = std::move(trades);
  } else {
    for (Trade& t : trades) r.held.push_back(std::move(t));
  }
  // With 200 held, 100 more make 300, and all 300 go to the file. Whatever is held is thus newer
  // than everything in the file.
  if (r.held.size() < kHeld) return {};
  return spill(r);
}

Result<void> TradeSpool::drain(std::size_t run, const std::function<void(Trade&)>& write) {
  Run& r = runs_[run];
  if (r.file) {
    std::FILE* f = r.file.get();
    // A stream that was just written must be flushed or repositioned before it is read; the flush
    // also brings out write errors still pending in the buffer.
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0) {
      return std::unexpected(spoolError("read back", errno));
    }
    for (std::size_t i = 0; i < r.inFile; ++i) {
      Trade t;
      if (!get(f, t)) return std::unexpected(spoolError("read back", errno));
      write(t);
    }
    r.file.reset();
    r.inFile = 0;
  }
  // The held trades closed after those in the file, so they come last.
  for (Trade& t : r.held) write(t);
  r.held.clear();
  return {};
}

}  // namespace fennick
