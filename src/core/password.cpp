/*
 * Hashes passwords with bcrypt and checks them later; the hash text carries its own scheme, cost
 * and salt, so checking needs nothing else stored.
 */
#include "core/password.h"

#include <crypt.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace core {

Result<std::string> HashPassword(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // Cost 10 means 2^10 = 1024 rounds; the null pointer makes the library draw the random salt
  // itself.
  if (!crypt_gensalt_rn("$2b$", 10, nullptr, 0, setting, sizeof setting))
    return fail(std::strerror(errno));
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(password.c_str(), setting, data.get());
  if (!out || out[0] == '*') return fail(std::strerror(errno ? errno : EINVAL));
  return std::string(out);
}

bool CheckPassword(const std::string& password, const std::string& hash) {
  if (!(hash.starts_with("$2a$") || hash.starts_with("$2b$") || hash.starts_with("$2y$")))
    return false;
  auto data = std::make_unique<crypt_data>();
  // The stored hash serves as the setting, so the same password reproduces the same text.
  const char* out = crypt_r(password.c_str(), hash.c_str(), data.get());
  if (!out || out[0] == '*') return false;
  size_t n = hash.size();
  if (std::strlen(out) != n) return false;
  // constant-time comparison of equal-length texts
  unsigned char diff = 0;
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(out[i] ^ hash[i]);
  return diff == 0;
}

}  // namespace core
