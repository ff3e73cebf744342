// bcrypt password hashes at cost 10 in the standard text form ($2b$10$...), through libxcrypt.
#pragma once

#include <string>

#include "core/error.h"

namespace core {

Result<std::string> HashPassword(const std::string& password);
// true when password matches a $2a$/$2b$/$2y$ hash; false for any other or malformed hash.
bool CheckPassword(const std::string& password, const std::string& hash);

// A cost-10 hash of a random password nobody knows. Sign-in checks an unknown name against it,
// so the time of an answer does not tell which account names exist.
inline constexpr const char* kUnknownAccountHash =
    "$2b$10$O9NwBQHde5K.S56nl5HRoOYI5R5.Ybkkk6Tm4p1dQX0ZS4hPGIEhe";

}  // namespace core
