// Records shared by the store and the operation layer. Each record lists its fields with
// their JSON keys once, in HOLLENBY_FIELDS, so the codec above can encode and decode it
// without a second list that could drift.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define HOLLENBY_FIELDS(...)                     \
  template <class F>                             \
  void fields(F&& f) {                           \
    __VA_ARGS__                                  \
  }                                              \
  template <class F>                             \
  void fields(F&& f) const {                     \
    __VA_ARGS__                                  \
  }

namespace core {

// The one filter and paging argument of every list; each list reads the keys it needs.
struct Query {
  int64_t page = 0;
  int64_t size = 0;
  std::string keyword, building, status, from, to;
  int64_t itemId = 0;
  std::string kind, category, role, action, username;
  bool onlyArrears = false;
  HOLLENBY_FIELDS(f("page", page); f("size", size); f("keyword", keyword);
                  f("building", building); f("status", status); f("from", from); f("to", to);
                  f("itemId", itemId); f("kind", kind); f("category", category);
                  f("role", role); f("action", action); f("username", username);
                  f("onlyArrears", onlyArrears);)
};

template <class T>
struct ListResult {
  std::vector<T> list;
  int64_t total = 0;
  HOLLENBY_FIELDS(f("list", list); f("total", total);)
};

struct SessionUser {
  int64_t id = 0;
  std::string username, name, role, perms;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("perms", perms);)
};

struct Bootstrap {
  bool hasUsers = false;
  std::string version, dataDir;
  HOLLENBY_FIELDS(f("hasUsers", hasUsers); f("version", version); f("dataDir", dataDir);)
};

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

struct Log {
  int64_t id = 0;
  std::string logTime, username, role, action, target, result, remark;
  HOLLENBY_FIELDS(f("id", id); f("logTime", logTime); f("username", username); f("role", role);
                  f("action", action); f("target", target); f("result", result);
                  f("remark", remark);)
};

struct LogFilterOptions {
  std::vector<std::string> actions, users;
  HOLLENBY_FIELDS(f("actions", actions); f("users", users);)
};

struct Settings {
  std::string communityName, companyName;
  int64_t urgeDays = 0;
  std::string defaultCycle, receiptTitle, receiptPrefix;
  HOLLENBY_FIELDS(f("communityName", communityName); f("companyName", companyName);
                  f("urgeDays", urgeDays); f("defaultCycle", defaultCycle);
                  f("receiptTitle", receiptTitle); f("receiptPrefix", receiptPrefix);)
};

struct Dict {
  int64_t id = 0;
  std::string dtype, value;
  int64_t sort = 0;
  bool enabled = false;
  HOLLENBY_FIELDS(f("id", id); f("dtype", dtype); f("value", value); f("sort", sort);
                  f("enabled", enabled);)
};

// --- Houses and owners

// --- Fees

// --- Attachments

}  // namespace core
