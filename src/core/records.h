// Records every module shares: the query and list shapes, the signed-in user and the start-up
// state. Each record lists its fields with their JSON keys once, in HOLLENBY_FIELDS, so the
// codec can encode and decode it without a second list that could drift. A module's own
// records live in its header (core/house.h, core/fee.h, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"

#define HOLLENBY_FIELDS(...) \
  template <class F>         \
  void fields(F&& f) {       \
    __VA_ARGS__              \
  }                          \
  template <class F>         \
  void fields(F&& f) const { \
    __VA_ARGS__              \
  }

namespace core {

// Module operations are free functions taking the store first (core/store.h).
class Store;

// The one filter and paging argument of every list; each list reads the keys it needs.
struct Query {
  int64_t page = 0;
  int64_t size = 0;
  std::string keyword, building, status, from, to;
  int64_t itemId = 0;
  std::string kind, category, role, action, username;
  bool onlyArrears = false;
  HOLLENBY_FIELDS(f("page", page); f("size", size); f("keyword", keyword); f("building", building);
                  f("status", status); f("from", from); f("to", to); f("itemId", itemId);
                  f("kind", kind); f("category", category); f("role", role); f("action", action);
                  f("username", username); f("onlyArrears", onlyArrears);)
};

template <class T>
struct ListResult {
  std::vector<T> list;
  int64_t total = 0;
  HOLLENBY_FIELDS(f("list", list); f("total", total);)
};

// A list's rows one at a time, unpaged, for exports: read from a connection of its own in one
// snapshot, so memory stays flat however long the list. It holds that connection until it is
// destroyed: read it and drop it promptly.
template <class T>
class Cursor {
 public:
  virtual ~Cursor() = default;
  // true with `row` filled, false at the end.
  virtual Result<bool> next(T& row) = 0;
};
template <class T>
using CursorPtr = std::unique_ptr<Cursor<T>>;

struct SessionUser {
  int64_t id = 0;
  std::string username, name, role, perms;
  // The page keys the account may open and write (core/access.h), for the front end's sidebar
  // and edit buttons; the guards check role and perms themselves.
  std::vector<std::string> pages, writes;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("perms", perms); f("pages", pages); f("writes", writes);)
};

struct Bootstrap {
  bool hasUsers = false;
  std::string version, dataDir;
  std::string warning;  // what the start went on despite, for the sign-in screen; "" if nothing
  HOLLENBY_FIELDS(f("hasUsers", hasUsers); f("version", version); f("dataDir", dataDir);
                  f("warning", warning);)
};

}  // namespace core
