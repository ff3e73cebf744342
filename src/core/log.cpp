// The operation log: the writer, a change kept only with its row, the administrator's list and
// its options.
#include <algorithm>

#include "core/log.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

Status AddLog(Store& s, const std::string& username, const std::string& role,
              const std::string& action, const std::string& target, const std::string& result,
              const std::string& remark) {
  auto c = s.lease();
  sql::Stmt st(c.db,
               "INSERT INTO op_log(log_time, username, role, action, target, result, remark) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)");
  return st.bind({s.Now(), username, role, action, target, result, remark}).run();
}

Status WithLogRow(Store& s, const SessionUser& who,
                  const std::function<Result<LogEntry>()>& change) {
  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return tx.begun();
  auto entry = change();
  if (!entry) return std::unexpected(entry.error());
  if (auto row =
          AddLog(s, who.username, who.role, entry->action, entry->target, "成功", entry->remark);
      !row)
    return wrap("写入操作日志失败", row.error());
  return tx.commit();
}

namespace {

sql::Filter logWhere(const Query& q) {
  sql::Filter f;
  f.addKeyword(q.keyword, {"username", "action", "target", "remark"});
  // exact matches on the value as sent
  if (!trim(q.action).empty()) f.add("action = ?", {q.action});
  if (!trim(q.username).empty()) f.add("username = ?", {q.username});
  // A blank date counts as none here.
  auto given = [](const std::string& d) { return trim(d).empty() ? std::string() : d; };
  f.addDayRange("log_time", given(q.from), given(q.to));
  return f;
}

constexpr const char* kLogColumns =
    "SELECT id, log_time, username, role, action, target, result, remark FROM op_log";

Log readLog(sql::Row& row) {
  return Log{.id = row.i64(),
             .logTime = row.text(),
             .username = row.text(),
             .role = row.text(),
             .action = row.text(),
             .target = row.text(),
             .result = row.text(),
             .remark = row.text()};
}

}  // namespace

Result<ListResult<Log>> ListLogs(Store& s, const Query& q) {
  sql::Filter f = logWhere(q);
  auto c = s.lease();
  ListResult<Log> out;
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*) FROM op_log" + f.clause(), f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  // A late page is read from the oldest end and turned round, not walked to from the newest.
  PageWindow w = pageWindow(q, out.total);
  sql::Stmt st(c.db, kLogColumns + f.clause() +
                         (w.reversed ? " ORDER BY id" : " ORDER BY id DESC") + w.clause());
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readLog(row)); });
  if (!r) return std::unexpected(r.error());
  if (w.reversed) std::reverse(out.list.begin(), out.list.end());
  return out;
}

Result<CursorPtr<Log>> OpenLogCursor(Store& s, const Query& q) {
  sql::Filter f = logWhere(q);
  return OpenStmtCursor<Log>(s, kLogColumns + f.clause() + " ORDER BY id DESC", f.args, readLog);
}

Result<LogFilterOptions> GetLogFilterOptions(Store& s) {
  auto c = s.lease();
  auto distinct = [&](const char* sql) -> Result<std::vector<std::string>> {
    sql::Stmt st(c.db, sql);
    std::vector<std::string> out;
    auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(row.text()); });
    if (!r) return std::unexpected(r.error());
    return out;
  };
  // Each next value is one probe of the column's index (idx_log_action, idx_log_username):
  // a few dozen values among half a million rows, without reading the rows between them.
  auto actions = distinct(
      "WITH RECURSIVE d(v) AS (SELECT MIN(action) FROM op_log UNION ALL SELECT (SELECT "
      "MIN(action) FROM op_log WHERE action > d.v) FROM d WHERE d.v IS NOT NULL) "
      "SELECT v FROM d WHERE v IS NOT NULL");
  if (!actions) return std::unexpected(actions.error());
  auto users = distinct(
      "WITH RECURSIVE d(v) AS (SELECT MIN(username) FROM op_log UNION ALL SELECT (SELECT "
      "MIN(username) FROM op_log WHERE username > d.v) FROM d WHERE d.v IS NOT NULL) "
      "SELECT v FROM d WHERE v IS NOT NULL");
  if (!users) return std::unexpected(users.error());
  return LogFilterOptions{std::move(*actions), std::move(*users)};
}

}  // namespace core
