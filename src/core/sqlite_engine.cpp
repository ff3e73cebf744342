// The SQLite engine: the embedded default, all data in one file.
#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>
#include <deque>

#include "core/db_engine.h"

namespace core::sql::detail {

namespace {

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
  const int primary = rc & 0xFF;
  const bool io = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
                  primary == SQLITE_READONLY || primary == SQLITE_FULL;
  if (primary == SQLITE_FULL || (io && sysErr == ENOSPC))
    return "磁盘空间已满，数据未能保存：请清理数据文件夹所在磁盘的空间后重试（错误码 " +
           std::to_string(rc) + "）";
  if (io && (sysErr == EACCES || sysErr == EPERM || sysErr == EROFS))
    return "数据文件夹不可写：请检查数据文件夹的权限，或磁盘是否为只读（错误码 " +
           std::to_string(rc) + "）";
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

std::string detailOf(const char* what, int rc, std::string_view sql) {
  std::string d = fmt::format("SQLite: {} (extended code {})", what ? what : "", rc);
  if (std::string line = FirstLine(sql); !line.empty()) d += "; SQL: " + line;
  return d;
}

}  // namespace

namespace {

// Called by SQLite while it prepares a statement: an action that changes the main database
// waits for the gate. Actions on the temp database and connection settings do not.
int gateWrites(void* gate, int action, const char*, const char*, const char* dbName, const char*) {
  auto* g = static_cast<WriteGate*>(gate);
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
      return g->wait() ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_OK;
  }
}

}  // namespace

namespace {

class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(class SqliteConn& conn, sqlite3_stmt* st) : conn_(conn), st_(st) {}
  ~SqliteCursor() override { sqlite3_finalize(st_); }
  Status bind(int pos, const Value& v) override;
  Result<bool> step() override;
  void reset() override {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  int columns() const override { return sqlite3_column_count(st_); }
  int64_t i64(int col) const override { return sqlite3_column_int64(st_, col); }
  double real(int col) const override { return sqlite3_column_double(st_, col); }
  std::string text(int col) const override {
    const unsigned char* p = sqlite3_column_text(st_, col);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<size_t>(sqlite3_column_bytes(st_, col)));
  }

 private:
  class SqliteConn& conn_;
  sqlite3_stmt* st_;
};

class SqliteConn final : public Conn {
 public:
  explicit SqliteConn(sqlite3* db) : db_(db) {}
  ~SqliteConn() override {
    idle_.clear();  // statements first: the handle closes after them
    sqlite3_close_v2(db_);
  }
  Engine engine() const override { return Engine::SQLite; }
  sqlite3* sqliteHandle() const override { return db_; }

  Status exec(std::string_view sql) override {
    std::string s(sql);
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return std::unexpected(lastError(s));
    return {};
  }

  Result<std::unique_ptr<Cursor>> prepare(std::string_view sql) override {
    // Statements a Stmt finished with, newest last: the same SQL text (an import's per-row
    // INSERT, a list's page query) is prepared once, not on every call.
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
      if (it->first != sql) continue;
      auto cur = std::move(it->second);
      idle_.erase(std::next(it).base());
      return cur;
    }
    sqlite3_stmt* st = nullptr;
    // The PERSISTENT flag: the statement is meant to be kept and reused.
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &st, nullptr) != SQLITE_OK) {
      Error e = lastError(sql);
      sqlite3_finalize(st);
      return std::unexpected(std::move(e));
    }
    return std::unique_ptr<Cursor>(std::make_unique<SqliteCursor>(*this, st));
  }

  void keep(std::string sql, std::unique_ptr<Cursor> cursor) override {
    if (idle_.size() >= kIdleKept) idle_.pop_front();
    idle_.emplace_back(std::move(sql), std::move(cursor));
  }

  int changes() const override { return sqlite3_changes(db_); }
  bool inTransaction() const override { return !sqlite3_get_autocommit(db_); }
  const char* begin(Transaction::Kind kind) const override {
    return kind == Transaction::Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN";
  }
  void setReadOnlyMessage(std::string message) override { readOnlyMessage_ = std::move(message); }
  void holdWritesAt(std::shared_ptr<WriteGate> gate) override {
    gate_ = std::move(gate);
    sqlite3_set_authorizer(db_, gate_ ? gateWrites : nullptr, gate_.get());
  }

  // The connection's last failure as an Error whose code comes from the extended result code;
  // `sql` is the failing statement's text (its first line goes into the detail).
  Error lastError(std::string_view sql) const {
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

 private:
  static constexpr size_t kIdleKept = 64;
  sqlite3* db_;
  std::deque<std::pair<std::string, std::unique_ptr<Cursor>>> idle_;
  std::string readOnlyMessage_;
  std::shared_ptr<WriteGate> gate_;
};

Status SqliteCursor::bind(int pos, const Value& v) {
  int rc = SQLITE_OK;
  switch (v.kind) {
    case Value::Kind::Int: rc = sqlite3_bind_int64(st_, pos, v.i); break;
    case Value::Kind::Real: rc = sqlite3_bind_double(st_, pos, v.r); break;
    case Value::Kind::Text:
      rc = sqlite3_bind_text(st_, pos, v.t.data(), static_cast<int>(v.t.size()), SQLITE_TRANSIENT);
      break;
  }
  if (rc != SQLITE_OK) return std::unexpected(conn_.lastError(sqlite3_sql(st_)));
  return {};
}

Result<bool> SqliteCursor::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Error e = conn_.lastError(sqlite3_sql(st_));
  sqlite3_reset(st_);
  return std::unexpected(std::move(e));
}

}  // namespace

Result<std::unique_ptr<Conn>> OpenSqlite(const std::string& name, bool readOnly, bool uri) {
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (uri) flags |= SQLITE_OPEN_URI;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    int code = db ? sqlite3_extended_errcode(db) : rc;
    int sysErr = db ? sqlite3_system_errno(db) : 0;
    std::string detail = detailOf(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), code, "");
    sqlite3_close_v2(db);
    return std::unexpected(Error{describe(code, sysErr), ErrorCode::Internal, std::move(detail)});
  }
  sqlite3_extended_result_codes(db, 1);
  return std::unique_ptr<Conn>(std::make_unique<SqliteConn>(db));
}

}  // namespace core::sql::detail
