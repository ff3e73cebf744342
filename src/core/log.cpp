// The operation log: the writer that never fails, the administrator's list and its options.
#include "core/store.h"
#include "core/text.h"

namespace core {

void Store::AddLog(const std::string& username, const std::string& role,
                   const std::string& action, const std::string& target,
                   const std::string& result, const std::string& remark) {
  auto c = lease();
  sql::Stmt st(c.db,
               "INSERT INTO op_log(log_time, username, role, action, target, result, remark) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)");
  (void)st.bind({Now(), username, role, action, target, result, remark}).run();
}

Result<ListResult<Log>> Store::ListLogs(const Query& q) {
  std::vector<std::string> where;
  std::vector<sql::Value> args;
  if (std::string kw = trim(q.keyword); !kw.empty()) {
    where.push_back("(username LIKE ? OR action LIKE ? OR target LIKE ? OR remark LIKE ?)");
    for (int i = 0; i < 4; ++i) args.emplace_back("%" + kw + "%");
  }
  auto exact = [&](const std::string& value, const char* cond) {
    if (trim(value).empty()) return;
    where.push_back(cond);
    args.emplace_back(value);
  };
  exact(q.action, "action = ?");
  exact(q.username, "username = ?");
  if (!trim(q.from).empty()) {
    where.push_back("log_time >= ?");
    args.emplace_back(q.from + " 00:00:00");
  }
  if (!trim(q.to).empty()) {
    where.push_back("log_time <= ?");
    args.emplace_back(q.to + " 23:59:59");
  }
  std::string cond = where.empty() ? "" : " WHERE " + join(where, " AND ");

  auto c = lease();
  ListResult<Log> out;
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*) FROM op_log" + cond, args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  sql::Stmt st(c.db,
               "SELECT id, log_time, username, role, action, target, result, remark FROM op_log" +
                   cond + " ORDER BY id DESC" + pageClause(q));
  st.bind(args);
  for (;;) {
    auto row = st.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.list.push_back({st.i64(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                        st.text(6), st.text(7)});
  }
}

Result<LogFilterOptions> Store::GetLogFilterOptions() {
  auto c = lease();
  auto distinct = [&](const char* sql) -> Result<std::vector<std::string>> {
    sql::Stmt st(c.db, sql);
    std::vector<std::string> out;
    for (;;) {
      auto row = st.step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return out;
      out.push_back(st.text(0));
    }
  };
  auto actions = distinct("SELECT DISTINCT action FROM op_log ORDER BY action");
  if (!actions) return std::unexpected(actions.error());
  auto users = distinct("SELECT DISTINCT username FROM op_log ORDER BY username");
  if (!users) return std::unexpected(users.error());
  return LogFilterOptions{std::move(*actions), std::move(*users)};
}

}  // namespace core
