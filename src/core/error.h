// Errors are values: every fallible call returns Result<T>, whose error carries the
// complete Chinese sentence the user reads and a code the program can act on.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace core {

// What kind of failure an Error is. Callers branch on the code, never on the message.
enum class ErrorCode {
  Invalid,    // a rule of the input refused it (the default for fail())
  NotFound,   // the row or file named does not exist
  Conflict,   // a UNIQUE or PRIMARY KEY constraint refused the write
  Reference,  // a FOREIGN KEY constraint refused the write
  Internal,   // the database or the system failed for another reason
};

struct Error {
  std::string message;
  ErrorCode code = ErrorCode::Invalid;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message, ErrorCode code = ErrorCode::Invalid) {
  return std::unexpected(Error{std::move(message), code});
}

// prefix + "：" + the cause's own text, for messages ending in "：%w"; keeps the cause's code.
inline std::unexpected<Error> wrap(std::string_view prefix, const Error& cause) {
  return fail(std::string(prefix) + "：" + cause.message, cause.code);
}

}  // namespace core
