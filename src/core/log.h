// The operation log: its records and operations (log.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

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

// One row. Callers whose change is already committed ignore a failure (the row is dropped);
// a change that must not be kept without its row goes through Logged.
Status AddLog(Store& s, const std::string& username, const std::string& role,
              const std::string& action, const std::string& target, const std::string& result,
              const std::string& remark);

// What a change writes to the log as its "成功" row.
struct LogEntry {
  std::string action, target, remark;
};

// Runs change() and then the row it answers, as `who`, in one transaction: the change is
// kept only with its row (a row that cannot be written fails the change and undoes it).
Status WithLogRow(Store& s, const SessionUser& who,
                  const std::function<Result<LogEntry>()>& change);

// WithLogRow for a change answering a T: entryOf(value) is its row.
template <class T, class F, class E>
Result<T> Logged(Store& s, const SessionUser& who, F change, E entryOf) {
  std::optional<T> value;
  auto done = WithLogRow(s, who, [&]() -> Result<LogEntry> {
    auto r = change();
    if (!r) return std::unexpected(r.error());
    value = std::move(*r);
    return entryOf(*value);
  });
  if (!done) return std::unexpected(done.error());
  return std::move(*value);
}
Result<ListResult<Log>> ListLogs(Store& s, const Query& q);
// Every row of the list's filter, newest first, for the export.
Result<CursorPtr<Log>> OpenLogCursor(Store& s, const Query& q);
Result<LogFilterOptions> GetLogFilterOptions(Store& s);

}  // namespace core
