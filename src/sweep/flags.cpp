// Command-line flag parsing for a sweep run: the flag table, integer reading and the flag list.
// Errors come back as text for the caller to print; nothing here writes or exits.
#include "sweep/flags.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

namespace fennick {
namespace {

// Turns command-line arguments into Options through one table, kFlags, whose entries point at the
// Options member they set. parseFlags() walks the arguments from left to right, converts each
// value by the flag's kind and stops at the first problem, returning its text with the flag list
// attached. flagUsage() builds that list from the same table, so a new flag of an existing kind
// needs only an Options member and a table entry. checkHistoryFlags() judges combinations
// separately: parseFlags() alone accepts -offline without -store.
struct FlagDef {
  std::string_view name;
  std::string_view usage;
  // Each table entry sets exactly one of these three pointers, and that is the flag's kind.
  // parseFlags() tests for yes/no, then text, and treats the rest as integer, so an entry with
  // none set would go through a null member pointer.
  std::int64_t Options::*intField = nullptr;  // set for integer flags
  std::string Options::*textField = nullptr;  // set for text flags
  bool Options::*boolField = nullptr;         // set for yes/no flags
};

// Kept in name order: the flag list is printed in this order.
constexpr std::array<FlagDef, 11> kFlags{{
    {"history", "sweep every confirmed candle of the last DAYS days (1 to 3650)",
     &Options::historyDays, nullptr},
    {"max-symbols", "max symbols per worker, 0 all shard", &Options::maxSymbols, nullptr},
    {"offline", "sweep from the -store file alone, without the network", nullptr, nullptr,
     &Options::offline},
    {"out", "output jsonl", nullptr, &Options::out},
    {"shard", "shard index", &Options::shard, nullptr},
    {"shards", "total shards", &Options::shards, nullptr},
    {"snapshot-in", "replay the sweep offline from this snapshot directory", nullptr,
     &Options::snapshotIn},
    {"snapshot-out", "record the exchange's answers into this new snapshot directory", nullptr,
     &Options::snapshotOut},
    {"store",
     "keep candles in this SQLite file and ask the exchange only for what it lacks "
     "(needs -history)",
     nullptr, &Options::store},
    {"trades-out", "optional trade-level jsonl output", nullptr, &Options::tradesOut},
    {"version", "print the version and exit", nullptr, nullptr, &Options::version},
}};
// An entry out of place stops the build. Only the printed order depends on this, as findFlag()
// scans from the front.
static_assert(std::ranges::is_sorted(kFlags, {}, &FlagDef::name));

// Matches the whole name, case included. Null means unknown, after which parseFlags() still tries
// the help names.
const FlagDef* findFlag(std::string_view name) {
  for (const FlagDef& f : kFlags) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Double-quoted text with quotes, backslashes and control bytes escaped.
std::string quote(std::string_view s) {
  std::string q = "\"";
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // bytes; the unsigned copy lets UTF-8 text through unchanged.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        q += "\\\"";
        break;
      case '\\':
        q += "\\\\";
        break;
      case '\n':
        q += "\\n";
        break;
      case '\r':
        q += "\\r";
        break;
      case '\t':
        q += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7f) {
          // Holds a backslash, an x, two hex digits and the terminating null, so byte 0x1b becomes
          // \x1b.
          char buf[5];
          std::snprintf(buf, sizeof buf, "\\x%02x", u);
          q += buf;
        } else {
          q += c;
        }
    }
  }
  q += '"';
  return q;
}

enum class IntError { Syntax, Range };

// error has a meaning only while value is empty; a successful read leaves it at Syntax too.
struct IntRead {
  std::optional<std::int64_t> value;
  IntError error = IntError::Syntax;
};

// Reads a signed 64-bit integer: optional sign, then a base prefix (0x, 0o or a bare leading 0,
// 0b) or decimal. Every character is checked before the range, so "99999999999999999999x" is a
// syntax error, not a range error.
IntRead readInt64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Covers a lone "+" or "-" as well as empty text; a default IntRead is a syntax error.
  if (s.empty()) return {};
  int base = 10;
  if (s.front() == '0') {
    // Setting bit 0x20 folds upper case to lower, so 0X works like 0x. The length test asks for a
    // digit after the prefix: a bare "0x" falls to the octal branch, where the x is refused.
    const char p = s.size() >= 3 ? static_cast<char>(s[1] | 0x20) : '\0';
    if (p == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else if (p == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (p == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else {
      // "010" reads as 8, and "08" is a syntax error because 8 is no octal digit.
      base = 8;
      s.remove_prefix(1);  // "0" alone reads as zero
    }
  }
  std::uint64_t magnitude = 0;
  bool overflow = false;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'z') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'Z') {
      d = c - 'A' + 10;
    }
    if (d < 0 || d >= base) return {};
    const auto ud = static_cast<std::uint64_t>(d);
    const auto ub = static_cast<std::uint64_t>(base);
    // Dividing keeps the test itself from overflowing. Once overflow is set, the loop runs on only
    // to check the remaining characters.
    if (overflow || magnitude > (kMax - ud) / ub) {
      overflow = true;
      continue;
    }
    magnitude = magnitude * ub + ud;
  }
  constexpr auto kPosLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: 9223372036854775808 is accepted after a minus sign and
  // out of range without one.
  const std::uint64_t limit = negative ? kPosLimit + 1 : kPosLimit;
  if (overflow || magnitude > limit) return {std::nullopt, IntError::Range};
  if (!negative) return {static_cast<std::int64_t>(magnitude), IntError::Syntax};
  // This magnitude has no positive int64 counterpart to negate, so the minimum is returned
  // directly.
  if (magnitude == kPosLimit + 1)
    return {std::numeric_limits<std::int64_t>::min(), IntError::Syntax};
  return {-static_cast<std::int64_t>(magnitude), IntError::Syntax};
}

// The yes/no texts a flag value may take.
std::optional<bool> readBool(std::string_view s) {
  static constexpr std::array<std::string_view, 6> kYes{"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kNo{"0", "f", "F", "FALSE", "false", "False"};
  if (std::ranges::find(kYes, s) != kYes.end()) return true;
  if (std::ranges::find(kNo, s) != kNo.end()) return false;
  return std::nullopt;
}

std::unexpected<Error> failure(std::string problem) {
  return fail(std::move(problem) + "\n" + flagUsage());
}

}  // namespace

std::string flagUsage() {
  // Defaults are read from a fresh Options, so the printed list follows the initialisers there. As
  // they stand, only -shards (1) and -out ("sweep.jsonl") show one.
  const Options defaults;
  std::string text = "Usage of fennick:\n";
  for (const FlagDef& f : kFlags) {
    text += "  -";
    text += f.name;
    if (f.intField != nullptr) {
      text += " int";
    } else if (f.textField != nullptr) {
      text += " string";
    }
    text += "\n    \t";
    text += f.usage;
    if (f.intField != nullptr && defaults.*f.intField != 0) {
      text += " (default " + std::to_string(defaults.*f.intField) + ")";
    } else if (f.textField != nullptr && !(defaults.*f.textField).empty()) {
      text += " (default " + quote(defaults.*f.textField) + ")";
    }
    text += "\n";
  }
  return text;
}

Result<void> checkHistoryFlags(const Options& o) {
  // Zero passes because it is also the value when the flag is absent; after parsing, "-history 0"
  // cannot be told from no -history.
  if (o.historyDays < 0 || o.historyDays > 3650) {
    return fail("-history takes a whole number of days from 1 to 3650, not " +
                std::to_string(o.historyDays));
  }
  if (!o.store.empty() && o.historyDays == 0) return fail("-store needs -history DAYS");
  // Together with the test above, this means an offline run that passes has both a store and a
  // history length.
  if (o.offline && o.store.empty()) return fail("-offline needs -store FILE");
  if (!o.store.empty() && !o.snapshotIn.empty()) {
    return fail("-snapshot-in cannot be used with -store: a replay must not depend on a store");
  }
  if (o.offline && !o.snapshotOut.empty()) {
    return fail(
        "-offline asks the exchange nothing, so there is nothing to record with "
        "-snapshot-out");
  }
  return {};
}

Result<Options> parseFlags(std::span<const std::string> args) {
  Options options;
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // not a flag: parsing ends here
    std::size_t hyphens = 1;
    if (arg[1] == '-') {
      if (arg.size() == 2) break;  // "--" ends the flags
      hyphens = 2;
    }
    std::string_view name = arg.substr(hyphens);
    // Catches "---x", which leaves "-x" as the name, and "-=v", which has no name before the sign.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure("bad flag syntax: " + std::string(arg));
    }
    // Moves past the flag first, so args[i] below is the argument after it, if there is one.
    ++i;

    std::optional<std::string_view> value;
    // Splits at the first '=' only: "-out=a=b" sets "a=b". "-out=" gives an empty value, which
    // still counts as given, so the next argument is not taken.
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    const FlagDef* flag = findFlag(name);
    if (flag == nullptr) {
      // Help ends parsing at once: later arguments are not looked at, even faulty ones, while an
      // error earlier on the line has already been returned.
      if (name == "h" || name == "help") {
        options.help = true;
        return options;
      }
      return failure("flag provided but not defined: -" + std::string(name));
    }
    if (flag->boolField != nullptr) {
      // A bare flag means true. "-version false" therefore sets version, and parsing then ends at
      // "false", which is not a flag.
      const std::optional<bool> yes = value ? readBool(*value) : true;
      if (!yes) {
        return failure("invalid boolean value " + quote(*value) + " for -" + std::string(name) +
                       ": parse error");
      }
      options.*flag->boolField = *yes;
      continue;
    }
    if (!value && i < args.size()) value = args[i++];
    if (!value) return failure("flag needs an argument: -" + std::string(name));

    if (flag->textField != nullptr) {
      options.*flag->textField = std::string(*value);
      continue;
    }
    const IntRead n = readInt64(*value);
    if (!n.value) {
      const char* why = n.error == IntError::Range ? "value out of range" : "parse error";
      return failure("invalid value " + quote(*value) + " for flag -" + std::string(name) + ": " +
                     why);
    }
    options.*flag->intField = *n.value;
  }
  return options;
}

}  // namespace fennick
