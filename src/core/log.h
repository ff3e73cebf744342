// The operation log: its records and operations (log.cpp).
#pragma once

#include <cstdint>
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

// Never fails: a log row that cannot be written is dropped.
void AddLog(Store& s, const std::string& username, const std::string& role,
            const std::string& action, const std::string& target, const std::string& result,
            const std::string& remark);
Result<ListResult<Log>> ListLogs(Store& s, const Query& q);
// Every row of the list's filter, newest first, for the export.
Result<CursorPtr<Log>> OpenLogCursor(Store& s, const Query& q);
Result<LogFilterOptions> GetLogFilterOptions(Store& s);

}  // namespace core
