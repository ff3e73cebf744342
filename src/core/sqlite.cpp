/*
 * Wraps SQLite connections, prepared statements, transactions and query conditions, and turns each
 * failed call into an Error holding a message for the user and a technical detail. Opening goes
 * through openWith, which switches on the extended result codes that codeOf and describe rely on.
 * A Stmt takes its compiled statement from the connection's idle list or prepares one, keeps
 * prepare and bind errors until step, and hands the statement back when destroyed. A WriteGate,
 * when set, makes preparing a change to the main database block until another thread calls pass or
 * fail.
 */
#include "core/sqlite.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>

#include "core/text.h"

namespace core::sql {

namespace {

// Works on extended codes: a primary SQLITE_CONSTRAINT matches none of these cases and would come
// out as Internal, so callers could not tell a duplicate from a broken reference.
ErrorCode codeOf(int rc) {
  switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return ErrorCode::Conflict;
    case SQLITE_CONSTRAINT_FOREIGNKEY: return ErrorCode::Reference;
    default: return ErrorCode::Internal;
  }
}

// What the user reads for a failure no rule anticipated: Chinese, never SQLite's English,
// with the extended result code kept for whoever has to find the cause. `sysErr` is the
// system's errno behind it, when SQLite kept one: a full disk or a folder that cannot be
// written is said as such, with what to do.
std::string describe(int rc, int sysErr = 0) {
  const char* what = "数据库操作失败";
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xFF is 10, SQLITE_IOERR. With ENOSPC as errno that failure is reported as a full disk instead
  // of a general read or write error.
  const int primary = rc & 0xFF;
  const bool io = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
                  primary == SQLITE_READONLY || primary == SQLITE_FULL;
  if (primary == SQLITE_FULL || (io && sysErr == ENOSPC))
    return "磁盘空间已满，数据未能保存：请清理数据文件夹所在磁盘的空间后重试（错误码 " +
           std::to_string(rc) + "）";
  if (io && (sysErr == EACCES || sysErr == EPERM || sysErr == EROFS))
    return "数据文件夹不可写：请检查数据文件夹的权限，或磁盘是否为只读（错误码 " +
           std::to_string(rc) + "）";
  // The extended constraint codes are matched before the primary code, because masking loses the
  // difference: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, the plain
  // SQLITE_CONSTRAINT.
  switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: what = "已存在相同的记录"; break;
    case SQLITE_CONSTRAINT_FOREIGNKEY: what = "关联的记录不存在或仍被使用"; break;
    default:
      switch (rc & 0xFF) {
        case SQLITE_CONSTRAINT: what = "数据不符合要求"; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: what = "数据库正忙，请稍后重试"; break;
        case SQLITE_FULL: what = "磁盘空间不足，数据未能保存"; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: what = "数据库文件已损坏"; break;
        case SQLITE_READONLY: what = "数据库文件为只读，不能写入"; break;
        case SQLITE_IOERR: what = "读写数据库文件失败"; break;
        case SQLITE_CANTOPEN: what = "无法打开数据库文件"; break;
        case SQLITE_PERM:
        case SQLITE_AUTH: what = "没有访问数据库文件的权限"; break;
        case SQLITE_NOMEM: what = "内存不足"; break;
        case SQLITE_TOOBIG: what = "数据过大"; break;
        case SQLITE_INTERRUPT: what = "数据库操作已中断"; break;
      }
  }
  return std::string(what) + "（错误码 " + std::to_string(rc) + "）";
}

// The first line of a statement's text, for an error's detail: SQL is written from fixed
// pieces with every value bound, so it holds no input.
std::string firstLine(std::string_view sql) {
  constexpr size_t kMax = 200;
  size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  sql.remove_prefix(start);
  // With no newline, find gives npos and substr takes the whole text.
  std::string_view line = sql.substr(0, sql.find('\n'));
  if (line.size() > kMax) return std::string(line.substr(0, kMax)) + "...";
  return std::string(line);
}

std::string detailOf(const char* what, int rc, std::string_view sql) {
  std::string d = fmt::format("SQLite: {} (extended code {})", what ? what : "", rc);
  if (std::string line = firstLine(sql); !line.empty()) d += "; SQL: " + line;
  return d;
}

Error closedError() {
  return Error{"数据库尚未打开", ErrorCode::Internal};
}

}  // namespace

namespace {

// Called by SQLite while it prepares a statement: an action that changes the main database
// waits for the gate. Actions on the temp database and connection settings do not.
int gateWrites(void* gate, int action, const char*, const char*, const char* dbName, const char*) {
  auto* g = static_cast<WriteGate*>(gate);
  // Once the gate has passed, writes are prepared without waiting.
  if (g->passed()) return SQLITE_OK;
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
      if (dbName && std::string_view(dbName) == "temp") return SQLITE_OK;
      // Blocks the preparing thread until the gate is decided. A denial makes the prepare fail
      // with SQLITE_AUTH, which lastError replaces with the gate's own error.
      return g->wait() ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_OK;
  }
}

}  // namespace

// Closes the present connection first, so a Db can be reopened. A gate set earlier stays in gate_
// and is installed on the new connection too.
Status Db::openWith(const std::string& name, int flags) {
  close();
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the precise code, errno and
    // message live in it. They must be read before close() releases it.
    int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    int sysErr = db_ ? sqlite3_system_errno(db_) : 0;
    std::string detail = detailOf(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), code, "");
    close();
    return std::unexpected(Error{describe(code, sysErr), ErrorCode::Internal, std::move(detail)});
  }
  sqlite3_extended_result_codes(db_, 1);
  if (gate_) sqlite3_set_authorizer(db_, gateWrites, gate_.get());
  return {};
}

Status Db::open(const std::string& path, bool readOnly) {
  return openWith(path,
                  readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

Status Db::openReadOnly(const std::string& path, bool immutable) {
  // A URI, so the path's own "?", "#" and "%" must be escaped.
  std::string uri = "file:";
  // Bytes from 0x80 up pass unchanged, so UTF-8 names stay intact; other characters outside the
  // list become %XX. "/a b#1" gives "file:/a%20b%231" before the query part. The unsigned type
  // keeps isalnum's argument in its valid range.
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch >= 0x80 ||
        std::string_view("/-_.~").find(ch) != std::string_view::npos)
      uri += static_cast<char>(ch);
    else
      uri += fmt::format("%{:02X}", ch);
  }
  // With immutable=1 SQLite takes no locks and does not look for changes, so the file must not be
  // modified while it is open this way.
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  return openWith(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

void WriteGate::pass() {
  {
    // The decision is made under the mutex so that a waiter which has just found decided_ false
    // cannot miss the notification that follows.
    std::lock_guard lock(mu_);
    decided_ = true;
    passed_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

// Leaves passed_ alone, so later writes still reach wait(), which finds the gate decided and
// returns this error at once.
void WriteGate::fail(Error why) {
  {
    std::lock_guard lock(mu_);
    decided_ = true;
    failure_ = std::move(why);
  }
  cv_.notify_all();
}

Status WriteGate::wait() {
  if (passed()) return {};
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return decided_; });
  if (failure_) return std::unexpected(*failure_);
  return {};
}

std::optional<Error> WriteGate::failure() const {
  std::lock_guard lock(mu_);
  return failure_;
}

// SQLite keeps only the raw pointer, so gate_ shares ownership to keep the gate alive while the
// authorizer can be called. A null gate removes the authorizer.
void Db::holdWritesAt(std::shared_ptr<WriteGate> gate) {
  gate_ = std::move(gate);
  if (db_) sqlite3_set_authorizer(db_, gate_ ? gateWrites : nullptr, gate_.get());
}

// Reads the connection's most recent error, so it must run before another SQLite call on that
// connection can overwrite it.
Error Db::lastError(std::string_view sql) const {
  if (!db_) return closedError();
  int rc = sqlite3_extended_errcode(db_);
  std::string detail = detailOf(sqlite3_errmsg(db_), rc, sql);
  if (rc == SQLITE_AUTH && gate_) {
    if (auto why = gate_->failure()) return *why;
  }
  // A trigger's RAISE text is the schema's own words, not SQLite's.
  if (rc == SQLITE_CONSTRAINT_TRIGGER)
    return Error{sqlite3_errmsg(db_), ErrorCode::Internal, std::move(detail)};
  if ((rc & 0xFF) == SQLITE_READONLY && !readOnlyMessage_.empty())
    return Error{readOnlyMessage_, ErrorCode::Internal, std::move(detail)};
  return Error{describe(rc, sqlite3_system_errno(db_)), codeOf(rc), std::move(detail)};
}

void Db::close() {
  // Idle statements belong to this connection and are finalized with it. One still held by a
  // living Stmt is not in the list; sqlite3_close_v2 tolerates it and frees the connection once
  // that statement is finalized.
  for (auto& [sql, st] : idle_) sqlite3_finalize(st);
  idle_.clear();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

// Searches from the most recently kept statement and removes the match from the list, so two
// living Stmts with the same SQL never share one compiled statement.
sqlite3_stmt* Db::takeIdle(std::string_view sql) {
  for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
    if (it->first != sql) continue;
    sqlite3_stmt* st = it->second;
    // A reverse iterator's base() is the element after the one it refers to, so it is advanced
    // once to erase the match itself.
    idle_.erase(std::next(it).base());
    return st;
  }
  return nullptr;
}

void Db::keepIdle(std::string sql, sqlite3_stmt* st) {
  // When the list is full, the statement that has been idle longest is dropped.
  if (idle_.size() >= kIdleKept) {
    sqlite3_finalize(idle_.front().second);
    idle_.pop_front();
  }
  idle_.emplace_back(std::move(sql), st);
}

Status Db::exec(std::string_view sql) {
  if (!db_) return std::unexpected(closedError());
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
  std::string s(sql);
  if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return std::unexpected(lastError(s));
  return {};
}

Stmt::Stmt(Db& db, std::string_view sql) : db_(db) {
  if (!db.isOpen()) {
    prepareError_ = closedError();
    return;
  }
  // Remembered so the destructor can tell whether the Db still has the connection this statement
  // was prepared on.
  owner_ = db.handle();
  if ((stmt_ = db.takeIdle(sql))) {
    sql_ = sql;
    return;
  }
  // sqlite3_prepare_v3's PERSISTENT flag: the statement is meant to be kept and reused.
  if (sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
    prepareError_ = db.lastError(sql);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return;
  }
  sql_ = sql;
}

Stmt::~Stmt() {
  if (!stmt_) return;
  // Reset ends the statement's read; a statement of a connection since closed or reopened
  // belongs to no cache.
  sqlite3_reset(stmt_);
  if (db_.handle() != owner_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Bindings outlast a reset, so they are cleared to keep old values from showing up in the next
  // use of this SQL.
  sqlite3_clear_bindings(stmt_);
  db_.keepIdle(std::move(sql_), stmt_);
}

Stmt& Stmt::bind(int pos, const Value& v) {
  // After the first failed bind the rest are skipped, so step() reports the original cause.
  if (!stmt_ || !bindError_) return *this;
  int rc = SQLITE_OK;
  switch (v.kind) {
    case Value::Kind::Int: rc = sqlite3_bind_int64(stmt_, pos, v.i); break;
    case Value::Kind::Real: rc = sqlite3_bind_double(stmt_, pos, v.r); break;
    case Value::Kind::Text:
      rc =
          sqlite3_bind_text(stmt_, pos, v.t.data(), static_cast<int>(v.t.size()), SQLITE_TRANSIENT);
      break;
  }
  if (rc != SQLITE_OK) bindError_ = std::unexpected(db_.lastError(sql_));
  return *this;
}

Stmt& Stmt::bind(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
  return *this;
}

Result<bool> Stmt::step() {
  if (!stmt_) return std::unexpected(prepareError_);
  if (!bindError_) return std::unexpected(bindError_.error());
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error is taken before the reset, which ends the failed execution so that it holds no read
  // open.
  Error e = db_.lastError(sql_);
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(e));
}

Status Stmt::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
  }
}

void Stmt::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Stmt::text(int col) const {
  // The text must be fetched before its size, since fetching may convert the value to UTF-8 and
  // change its length. SQL NULL becomes an empty string; using the byte count keeps embedded NULs.
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

Transaction::Transaction(Db& db, const char* begin)
    : db_(db), nested_(db.isOpen() && !sqlite3_get_autocommit(db.handle())) {
  // Inside a caller's transaction a savepoint stands in: it commits or rolls back with its
  // own statements only, and the caller's transaction decides what is kept.
  begun_ = db.exec(nested_ ? "SAVEPOINT nested" : begin);
  // A failed begin leaves nothing to undo. Without this, the destructor could roll back an
  // enclosing savepoint of the same name.
  if (!begun_) done_ = true;
}

Transaction::~Transaction() {
  if (done_) return;
  // Nothing to report from a destructor: the caller already failed.
  if (nested_) {
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE then removes
    // it.
    db_.exec("ROLLBACK TO nested");
    db_.exec("RELEASE nested");
  } else {
    db_.exec("ROLLBACK");
  }
}

Status Transaction::commit() {
  if (!begun_) return begun_;
  auto r = db_.exec(nested_ ? "RELEASE nested" : "COMMIT");
  // After a failed commit done_ stays false, so the destructor still rolls back.
  if (r) {
    done_ = true;
  }
  return r;
}

// Catches a query whose column list no longer matches the code reading it: with 5 columns selected
// and 4 read, the row is rejected.
Status Row::check() const {
  int n = st_.columns();
  if (pos_ == n) return {};
  return std::unexpected(Error{
      "内部错误：查询结果有 " + std::to_string(n) + " 列，读取了 " + std::to_string(pos_) + " 列",
      ErrorCode::Internal, "row reader; SQL: " + firstLine(st_.sqlText())});
}

// cond goes into the SQL as written, so values belong in `values`, in placeholder order, and a
// condition containing OR needs its own parentheses to hold together among the ANDs.
void Filter::add(std::string_view cond, std::vector<Value> values) {
  sql += " AND ";
  sql += cond;
  for (auto& v : values) args.push_back(std::move(v));
}

void Filter::addTrimmed(std::string_view cond, std::string_view text) {
  if (std::string t = trim(text); !t.empty()) add(cond, {std::move(t)});
}

// Binds the same pattern once for each "?" in cond: " ab " with two placeholders adds "%ab%"
// twice. A blank keyword adds no condition and returns false.
bool Filter::addKeywordIn(std::string_view keyword, std::string_view cond) {
  std::string kw = trim(keyword);
  if (kw.empty()) return false;
  const std::string pattern = "%" + kw + "%";
  std::vector<Value> values;
  for (char ch : cond)
    if (ch == '?') values.emplace_back(pattern);
  add(cond, std::move(values));
  return true;
}

// Columns "a" and "b" give "(a LIKE ? OR b LIKE ?)"; the parentheses keep the alternatives
// together when add() joins them with AND.
bool Filter::addKeyword(std::string_view keyword, std::initializer_list<std::string_view> columns) {
  std::string cond = "(";
  for (std::string_view col : columns) {
    if (cond.size() > 1) cond += " OR ";
    cond += col;
    cond += " LIKE ?";
  }
  cond += ")";
  return addKeywordIn(keyword, cond);
}

// Both days are included in full, and an empty bound leaves that side open. The bounds are text,
// so the column must store times in the same layout for the comparison to follow time order.
void Filter::addDayRange(std::string_view column, std::string_view from, std::string_view to) {
  if (!from.empty()) add(fmt::format("{} >= ?", column), {std::string(from) + " 00:00:00"});
  if (!to.empty()) add(fmt::format("{} <= ?", column), {std::string(to) + " 23:59:59"});
}

Result<int64_t> scalarInt(Db& db, std::string_view sql, const std::vector<Value>& args) {
  Stmt st(db, sql);
  // A failed prepare or bind is not checked here because step() returns it.
  st.bind(args);
  auto r = st.step();
  if (!r) return std::unexpected(r.error());
  return *r ? st.i64(0) : 0;
}

}  // namespace core::sql
