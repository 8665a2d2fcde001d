// File names inside a snapshot directory. Names made from instrument ids, which come from the
// exchange, are encoded so that they stay one plain component; names read back from a manifest
// are checked to stay inside the directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "snapshot/request_address.hpp"

namespace fennick::snapshot {

// Longest file-name component the snapshot writes and reads back.
inline constexpr std::size_t kMaxNameComponent = 120;
// Longest relative file name a manifest may hold.
inline constexpr std::size_t kMaxEntryName = 250;

// `text` as one file-name component: letters, digits, '-' and '_' stay, every other byte
// (".", "/", "%", NUL, control bytes, non-ASCII) becomes %XX. An encoding longer than 96 bytes
// keeps its first 64 bytes (never cutting a %XX) and adds "~" and the first 16 hexadecimal
// digits of the SHA-256 of `text`, so very long ids stay distinct and short.
std::string nameComponent(std::string_view text);

// Where a recording keeps the body of the `attempt`-th request (1-based) to an address:
//   instruments.gz                        the instrument list
//   candles/<instId>.<bar>.gz             a candle download, both parts nameComponent()s
//   other/<sequence>.gz                   any other address (`sequence` numbers the requests)
// An attempt after the first adds ".try<attempt>" before ".gz".
std::string entryFileName(const RequestAddress& address, int attempt, std::size_t sequence);

// Whether a relative name read from a manifest may be opened inside the snapshot: at most
// kMaxEntryName bytes, one component or two joined by '/', each 1 to kMaxNameComponent bytes of
// letters, digits, '-', '_', '.', '%' and '~', not starting with '.', the last ending in ".gz".
// So no absolute path, no "..", no control bytes and nothing deeper than one folder.
bool isSafeEntryName(std::string_view name);

}  // namespace fennick::snapshot
