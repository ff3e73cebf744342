// bcrypt password hashes at cost 10 in the standard text form ($2b$10$...), through libxcrypt.
#pragma once

#include <string>

#include "core/error.h"

namespace core {

Result<std::string> HashPassword(const std::string& password);
// true when password matches a $2a$/$2b$/$2y$ hash; false for any other or malformed hash.
bool CheckPassword(const std::string& password, const std::string& hash);

}  // namespace core
