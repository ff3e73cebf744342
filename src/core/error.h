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
  // Never shown: what the diagnostic log keeps of an Internal error's cause (SQLite's own
  // text and code, the statement's first line); never a value the call carried.
  std::string detail;
};

// The code's name as the page receives it ("Invalid", "NotFound", ...).
constexpr std::string_view codeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Invalid: return "Invalid";
    case ErrorCode::NotFound: return "NotFound";
    case ErrorCode::Conflict: return "Conflict";
    case ErrorCode::Reference: return "Reference";
    case ErrorCode::Internal: return "Internal";
  }
  return "Internal";
}

template <class T>
using Result = std::expected<T, Error>;

using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message, ErrorCode code = ErrorCode::Invalid) {
  return std::unexpected(Error{std::move(message), code});
}

// prefix + "：" + the cause's own text, for messages ending in "：%w"; keeps the cause's code
// and detail.
inline std::unexpected<Error> wrap(std::string_view prefix, const Error& cause) {
  return std::unexpected(
      Error{std::string(prefix) + "：" + cause.message, cause.code, cause.detail});
}

}  // namespace core
