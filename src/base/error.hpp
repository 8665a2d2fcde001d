// The one error convention of fennick: an operation that can fail returns Result<T>, which holds
// either its value or an Error whose text says what went wrong, ready to show to the user.
#pragma once

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace fennick {

struct Error {
  std::string message;

  bool operator==(const Error&) const = default;
};

template <class T = void>
using Result = std::expected<T, Error>;

// Streams the message, as test failures and the like show an error.
template <class Char, class Traits>
std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& os, const Error& e) {
  return os << e.message;
}

// `return fail("...")` from a function returning Result<T>.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// "<operation> <name>: <reason for errnum>", the form of every failed file operation fennick
// reports, for example "open sweep.jsonl: No such file or directory".
Error systemError(std::string_view operation, std::string_view name, int errnum);

}  // namespace fennick
