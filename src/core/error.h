// Errors are values: every fallible call returns Result<T>, whose error carries the
// complete Chinese sentence the user reads.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace core {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// prefix + "：" + the cause's own text, for messages ending in "：%w".
inline std::unexpected<Error> wrap(std::string_view prefix, const Error& cause) {
  return fail(std::string(prefix) + "：" + cause.message);
}

}  // namespace core
