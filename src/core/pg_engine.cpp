// The PostgreSQL engine, through libpq: a database server several desks share.
#include <fmt/format.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <list>
#include <optional>
#include <unordered_map>

#include "core/db_engine.h"
#include "core/pg_dialect.h"

namespace core::sql::detail {

namespace {

constexpr Oid kBoolOid = 16;

constexpr const char* kLost = "无法连接数据库服务器，请检查网络或联系管理员";

struct StateWords {
  std::string_view state;  // a whole SQLSTATE, or its two-character class
  const char* message;
  ErrorCode code;
};

// What the user reads for a server's refusal: Chinese, never the server's English (that stays
// in the detail), with the SQLSTATE kept for whoever has to find the cause.
constexpr StateWords kStates[] = {
    {"23505", "已存在相同的记录", ErrorCode::Conflict},
    {"23503", "关联的记录不存在或仍被使用", ErrorCode::Reference},
    {"23", "数据不符合要求", ErrorCode::Internal},
    {"08", kLost, ErrorCode::Internal},
    {"57P01", kLost, ErrorCode::Internal},
    {"57P02", kLost, ErrorCode::Internal},
    {"57P03", "数据库服务器正在启动或关闭，请稍后重试", ErrorCode::Internal},
    {"57014", "数据库操作已中断", ErrorCode::Internal},
    {"40", "数据库正忙，请稍后重试", ErrorCode::Internal},
    {"55P03", "数据库正忙，请稍后重试", ErrorCode::Internal},
    {"53100", "数据库服务器磁盘空间已满，数据未能保存：请联系管理员清理服务器磁盘",
     ErrorCode::Internal},
    {"53200", "数据库服务器内存不足", ErrorCode::Internal},
    {"53", "数据库服务器资源不足，请稍后重试", ErrorCode::Internal},
    {"28", "数据库用户名或密码不正确", ErrorCode::Internal},
    {"42501", "没有访问数据库的权限，请联系管理员", ErrorCode::Internal},
    {"3D000", "数据库不存在，请检查数据库名称", ErrorCode::Internal},
    {"25006", "数据库为只读，不能写入", ErrorCode::Internal},
    {"22", "数据格式不正确", ErrorCode::Internal},
    {"54", "数据过大", ErrorCode::Internal},
};

Error stateError(std::string_view state, std::string_view server, std::string_view sql) {
  std::string detail = fmt::format("PostgreSQL: {} (SQLSTATE {})", server, state);
  if (std::string line = FirstLine(sql); !line.empty()) detail += "; SQL: " + line;
  // A trigger's RAISE text is the schema's own words, as on SQLite.
  if (state == "P0001") return Error{std::string(server), ErrorCode::Internal, std::move(detail)};
  const StateWords* hit = nullptr;
  for (const auto& w : kStates) {
    if (state.starts_with(w.state) && (!hit || w.state.size() > hit->state.size())) hit = &w;
  }
  std::string message = hit ? hit->message : "数据库操作失败";
  if (message != kLost) message += fmt::format("（错误码 {}）", state);
  return Error{std::move(message), hit ? hit->code : ErrorCode::Internal, std::move(detail)};
}

std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

class PgConn;

class PgCursor final : public Cursor {
 public:
  PgCursor(PgConn& conn, std::string written, std::string sql, int params)
      : conn_(conn), written_(std::move(written)), sql_(std::move(sql)), params_(params) {}
  Status bind(int pos, const Value& v) override;
  Result<bool> step() override;
  void reset() override;
  int columns() const override { return res_ ? PQnfields(res_.get()) : columns_; }
  int64_t i64(int col) const override {
    const char* v = value(col);
    if (!v) return 0;
    if (PQftype(res_.get(), col) == kBoolOid) return *v == 't';
    return std::strtoll(v, nullptr, 10);
  }
  double real(int col) const override {
    const char* v = value(col);
    if (!v) return 0;
    if (PQftype(res_.get(), col) == kBoolOid) return *v == 't';
    return std::strtod(v, nullptr);
  }
  std::string text(int col) const override {
    const char* v = value(col);
    if (!v) return {};
    if (PQftype(res_.get(), col) == kBoolOid) return *v == 't' ? "1" : "0";
    return std::string(v, static_cast<size_t>(PQgetlength(res_.get(), row_, col)));
  }
  void setColumns(int n) { columns_ = n; }

 private:
  const char* value(int col) const {
    if (!res_ || row_ < 0 || PQgetisnull(res_.get(), row_, col)) return nullptr;
    return PQgetvalue(res_.get(), row_, col);
  }
  PgConn& conn_;
  std::string written_;  // as the module wrote it: the key of its prepared statement
  std::string sql_;      // as translated
  int params_;
  int columns_ = 0;
  std::vector<std::optional<std::string>> values_ =
      std::vector<std::optional<std::string>>(static_cast<size_t>(params_));
  ResultPtr res_{nullptr, &PQclear};
  int row_ = -1;
  std::string cursor_;  // the server cursor a streamed query reads through, while open
  bool more_ = false;   // the cursor's last batch was full: more may follow
  Status fetch();
};

class PgConn final : public Conn {
 public:
  explicit PgConn(PGconn* pg) : pg_(pg) {}
  ~PgConn() override { PQfinish(pg_); }
  Engine engine() const override { return Engine::PostgreSQL; }

  Status exec(std::string_view sql) override {
    if (auto up = ensureConnected(sql); !up) return up;
    std::string text = pg::Translate(sql).sql;
    ResultPtr res(PQexec(pg_, text.c_str()), &PQclear);
    Status ok = check(res.get(), text);
    if (sql == "ROLLBACK") inTx_ = false;  // over, whether or not the server heard it
    return ok;
  }

  Result<std::unique_ptr<Cursor>> prepare(std::string_view sql) override {
    if (auto up = ensureConnected(); !up) return std::unexpected(up.error());
    auto p = prepared(std::string(sql));
    if (!p) return std::unexpected(p.error());
    auto cur = std::make_unique<PgCursor>(*this, std::string(sql), p->sql, p->params);
    cur->setColumns(p->columns);
    return std::unique_ptr<Cursor>(std::move(cur));
  }
  void keep(std::string, std::unique_ptr<Cursor>) override {}  // the server keeps the plan

  int changes() const override { return changes_; }
  void streamReads(bool on) override { streaming_ = on; }
  bool streaming() const { return streaming_ && inTransaction(); }
  std::string nextCursor() { return "hc" + std::to_string(++cursors_); }
  bool inTransaction() const override {
    auto s = PQtransactionStatus(pg_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
  }
  const char* begin(Transaction::Kind kind) const override {
    return kind == Transaction::Kind::Write ? "BEGIN"
                                            : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
  }

  struct Prepared {
    std::string name;
    std::string sql;  // translated
    int params = 0;
    int columns = 0;
  };

  // The server-side statement for a text as the module wrote it, translated and prepared on
  // first use; the least recently used beyond kPreparedKept are deallocated (a list's page
  // clause varies).
  Result<Prepared> prepared(const std::string& written) {
    if (auto it = byText_.find(written); it != byText_.end()) {
      lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->second;
    }
    auto t = pg::Translate(written);
    Prepared p{
        .name = "h" + std::to_string(++counter_), .sql = std::move(t.sql), .params = t.params};
    const std::string& sql = p.sql;
    ResultPtr res(PQprepare(pg_, p.name.c_str(), sql.c_str(), p.params, nullptr), &PQclear);
    if (auto ok = check(res.get(), sql); !ok) return std::unexpected(ok.error());
    ResultPtr desc(PQdescribePrepared(pg_, p.name.c_str()), &PQclear);
    if (auto ok = check(desc.get(), sql); !ok) return std::unexpected(ok.error());
    p.columns = PQnfields(desc.get());
    if (lru_.size() >= kPreparedKept) {
      auto& old = lru_.back();
      ResultPtr gone(PQexec(pg_, ("DEALLOCATE " + old.second.name).c_str()), &PQclear);
      byText_.erase(old.first);
      lru_.pop_back();
    }
    lru_.emplace_front(written, p);
    byText_[written] = lru_.begin();
    return p;
  }

  // A query or command of its own (not prepared): a cursor's declaration, fetch and close.
  Result<ResultPtr> once(const std::string& sql, int params,
                         const std::vector<std::optional<std::string>>& values) {
    if (auto up = ensureConnected(); !up) return std::unexpected(up.error());
    auto raw = pointers(values);
    ResultPtr res(PQexecParams(pg_, sql.c_str(), params, nullptr, raw.data(), nullptr, nullptr, 0),
                  &PQclear);
    if (auto ok = check(res.get(), sql); !ok) return std::unexpected(ok.error());
    return res;
  }
  bool alive() const { return PQstatus(pg_) == CONNECTION_OK; }

  // Runs the prepared statement of a text as the module wrote it (prepared again if it was
  // deallocated meanwhile).
  Result<ResultPtr> run(const std::string& written,
                        const std::vector<std::optional<std::string>>& values) {
    if (auto up = ensureConnected(); !up) return std::unexpected(up.error());
    auto p = prepared(written);
    if (!p) return std::unexpected(p.error());
    auto raw = pointers(values);
    ResultPtr res(PQexecPrepared(pg_, p->name.c_str(), p->params, raw.data(), nullptr, nullptr, 0),
                  &PQclear);
    if (auto ok = check(res.get(), p->sql); !ok) return std::unexpected(ok.error());
    return res;
  }

 private:
  static std::vector<const char*> pointers(const std::vector<std::optional<std::string>>& values) {
    std::vector<const char*> raw;
    raw.reserve(values.size());
    for (const auto& v : values) raw.push_back(v ? v->c_str() : nullptr);
    return raw;
  }

  // A result's failure as an Error; counts the rows a command changed.
  Status check(PGresult* res, std::string_view sql) {
    auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      std::string_view cmd = PQcmdStatus(res);
      if (cmd.starts_with("INSERT") || cmd.starts_with("UPDATE") || cmd.starts_with("DELETE"))
        changes_ = std::atoi(PQcmdTuples(res));
      inTx_ = inTransaction();
      return {};
    }
    if (PQstatus(pg_) == CONNECTION_BAD) {
      return std::unexpected(
          Error{kLost, ErrorCode::Internal, "PostgreSQL: " + trimmed(PQerrorMessage(pg_))});
    }
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string server =
        trimmed(res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(pg_));
    inTx_ = inTransaction();
    return std::unexpected(stateError(state ? state : "XX000", server, sql));
  }

  // A connection the server dropped is made again before the next statement. A transaction
  // open on it is gone with it: until its ROLLBACK (the caller's Transaction sends one) every
  // statement is refused, or the rest of its work would be committed alone on the new one.
  Status ensureConnected(std::string_view sql = {}) {
    if (PQstatus(pg_) == CONNECTION_OK) return {};
    if (inTx_ && sql != "ROLLBACK")
      return std::unexpected(Error{kLost, ErrorCode::Internal,
                                   "PostgreSQL: the connection dropped inside a transaction"});
    PQreset(pg_);
    byText_.clear();
    lru_.clear();
    inTx_ = false;
    if (PQstatus(pg_) != CONNECTION_OK)
      return std::unexpected(
          Error{kLost, ErrorCode::Internal, "PostgreSQL: " + trimmed(PQerrorMessage(pg_))});
    return {};
  }

  static constexpr size_t kPreparedKept = 256;
  PGconn* pg_;
  int changes_ = 0;
  bool inTx_ = false;  // a transaction was open after the last statement
  bool streaming_ = false;
  uint64_t cursors_ = 0;
  uint64_t counter_ = 0;
  std::list<std::pair<std::string, Prepared>> lru_;
  std::unordered_map<std::string, std::list<std::pair<std::string, Prepared>>::iterator> byText_;
};

Status PgCursor::bind(int pos, const Value& v) {
  if (pos < 1 || pos > params_)
    return std::unexpected(
        Error{"数据库操作失败（参数位置超出范围）", ErrorCode::Internal,
              fmt::format("bind position {} of {}; SQL: {}", pos, params_, FirstLine(sql_))});
  auto& slot = values_[static_cast<size_t>(pos - 1)];
  switch (v.kind) {
    case Value::Kind::Int: slot = std::to_string(v.i); break;
    case Value::Kind::Real: slot = fmt::format("{}", v.r); break;
    case Value::Kind::Text: slot = v.t; break;
  }
  return {};
}

namespace {
bool isQuery(std::string_view sql) {
  sql.remove_prefix(std::min(sql.find_first_not_of(" \t\r\n("), sql.size()));
  auto starts = [&](std::string_view w) {
    return sql.size() >= w.size() &&
           std::equal(w.begin(), w.end(), sql.begin(), [](char a, char b) {
             return a == std::toupper(static_cast<unsigned char>(b));
           });
  };
  return starts("SELECT") || starts("WITH");
}
constexpr int kBatchRows = 1000;
}  // namespace

Status PgCursor::fetch() {
  auto res = conn_.once(fmt::format("FETCH {} FROM {}", kBatchRows, cursor_), 0, {});
  if (!res) return std::unexpected(res.error());
  res_ = std::move(*res);
  row_ = -1;
  more_ = PQntuples(res_.get()) == kBatchRows;
  return {};
}

Result<bool> PgCursor::step() {
  if (!res_) {
    if (conn_.streaming() && isQuery(sql_)) {
      // A long read: the rows come in batches through a cursor of the reader's snapshot.
      std::string name = conn_.nextCursor();
      auto declared =
          conn_.once("DECLARE " + name + " NO SCROLL CURSOR FOR " + sql_, params_, values_);
      if (!declared) return std::unexpected(declared.error());
      cursor_ = std::move(name);
      if (auto ok = fetch(); !ok) return std::unexpected(ok.error());
    } else {
      auto res = conn_.run(written_, values_);
      if (!res) return std::unexpected(res.error());
      res_ = std::move(*res);
    }
  }
  ++row_;
  if (row_ < PQntuples(res_.get())) return true;
  if (cursor_.empty() || !more_) return false;
  if (auto ok = fetch(); !ok) return std::unexpected(ok.error());
  ++row_;
  return row_ < PQntuples(res_.get());
}

void PgCursor::reset() {
  if (!cursor_.empty() && conn_.alive() && conn_.inTransaction())
    (void)conn_.once("CLOSE " + cursor_, 0, {});
  cursor_.clear();
  more_ = false;
  res_.reset();
  row_ = -1;
  std::fill(values_.begin(), values_.end(), std::nullopt);
}

void quiet(void*, const char*) {}

}  // namespace

Result<std::unique_ptr<Conn>> ConnectPostgres(const std::string& url, int timeoutSeconds) {
  // The defaults come before the address, which may override them; the encoding after it.
  const std::string timeout = std::to_string(timeoutSeconds);
  const char* keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                        nullptr};
  const char* values[] = {timeout.c_str(), "hollenby", url.c_str(), "UTF8", nullptr};
  PGconn* pg = PQconnectdbParams(keys, values, 1);
  if (!pg) return std::unexpected(Error{kLost, ErrorCode::Internal, "PostgreSQL: out of memory"});
  if (PQstatus(pg) != CONNECTION_OK) {
    std::string server = trimmed(PQerrorMessage(pg));
    PQfinish(pg);
    // The password is never in the detail: libpq's message names host and user only.
    std::string message = kLost;
    if (server.find("password authentication failed") != std::string::npos ||
        server.find("no password supplied") != std::string::npos)
      message = "数据库用户名或密码不正确";
    else if (server.find("does not exist") != std::string::npos &&
             server.find("database") != std::string::npos)
      message = "数据库不存在，请检查数据库名称";
    return std::unexpected(Error{message, ErrorCode::Internal, "PostgreSQL: " + server});
  }
  // Server notices ("already exists, skipping") are not the user's business.
  PQsetNoticeProcessor(pg, quiet, nullptr);
  auto conn = std::make_unique<PgConn>(pg);
  if (auto ok = conn->exec("SET client_min_messages = warning"); !ok)
    return std::unexpected(ok.error());
  return std::unique_ptr<Conn>(std::move(conn));
}

}  // namespace core::sql::detail
