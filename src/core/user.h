// Accounts: the account records and their operations (user.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

struct User {
  int64_t id = 0;
  std::string username, name, role, status, perms, lastLogin, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("status", status); f("perms", perms); f("lastLogin", lastLogin);
                  f("createdAt", createdAt);)
};

struct UserInput {
  int64_t id = 0;
  std::string username, name, role, password, perms;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("password", password); f("perms", perms);)
};

struct UserOption {
  int64_t id = 0;
  std::string name, role;
  HOLLENBY_FIELDS(f("id", id); f("name", name); f("role", role);)
};

Result<bool> HasUsers(Store& s);
// Only while no account exists; the check and the insert run under one lease.
Result<SessionUser> CreateFirstAdmin(Store& s, const std::string& username, const std::string& name,
                                     const std::string& password);
Result<SessionUser> CreateUser(Store& s, const UserInput& in);
// Counts failures and locks the account for 5 minutes after the fifth; writes the log rows.
Result<SessionUser> Authenticate(Store& s, const std::string& username,
                                 const std::string& password);
Status ChangePassword(Store& s, const std::string& username, const std::string& oldPassword,
                      const std::string& newPassword);
Result<std::vector<User>> ListUsers(Store& s, const Query& q);
// The same rows one at a time, for the export.
Result<CursorPtr<User>> OpenUserCursor(Store& s, const Query& q);
Status UpdateUser(Store& s, const UserInput& in);
Status SetUserStatus(Store& s, int64_t id, const std::string& status);
Status ResetPassword(Store& s, int64_t id, const std::string& password);
Result<std::vector<UserOption>> EngineerOptions(Store& s);
// NotFound when no account has the id.
Result<User> GetUser(Store& s, int64_t id);

}  // namespace core
