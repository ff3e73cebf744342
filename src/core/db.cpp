/*
 * Forwards work on a connection to the engine object behind it and gives a plain answer or an
 * error when there is none. A Stmt takes a cursor from that connection, holds back prepare and
 * bind errors until step(), and returns the cursor on destruction. Transaction sends its begin,
 * commit and rollback through Db::exec. Filter grows SQL text and bound values together, so both
 * keep the same order. Stmt and Transaction refer to their Db, which must outlive them.
 */
#include "core/db.h"

#include <fmt/format.h>

#include <cctype>

#include "core/db_engine.h"
#include "core/text.h"

namespace core::sql {

namespace detail {

// Skips leading blanks first, so a text that opens with a newline still yields its first real
// line. The limit counts bytes: a 250-byte line comes back as 200 bytes plus "...".
std::string FirstLine(std::string_view sql) {
  constexpr size_t kMax = 200;
  size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  sql.remove_prefix(start);
  std::string_view line = sql.substr(0, sql.find('\n'));
  if (line.size() > kMax) return std::string(line.substr(0, kMax)) + "...";
  return std::string(line);
}

}  // namespace detail

void WriteGate::pass() {
  {
    std::lock_guard lock(mu_);
    decided_ = true;
    // The release store pairs with the acquire load in passed(), which lets wait() return without
    // the mutex once the gate is open.
    passed_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

void WriteGate::fail(Error why) {
  {
    std::lock_guard lock(mu_);
    decided_ = true;
    // passed_ stays false here, so each later wait() takes the mutex, finds decided_ set and
    // returns a copy of this error at once.
    failure_ = std::move(why);
  }
  cv_.notify_all();
}

Status WriteGate::wait() {
  if (passed()) return {};
  std::unique_lock lock(mu_);
  // The predicate covers both a spurious wake-up and a verdict given before the wait began.
  cv_.wait(lock, [&] { return decided_; });
  if (failure_) return std::unexpected(*failure_);
  return {};
}

std::optional<Error> WriteGate::failure() const {
  std::lock_guard lock(mu_);
  return failure_;
}

Db::Db() = default;
Db::~Db() {
  close();
}

namespace {
// Replaces conn only on success. The callers have closed the old connection by then, so a failed
// open leaves the Db closed, not on its former database.
Status adopt(std::unique_ptr<detail::Conn>& conn, Result<std::unique_ptr<detail::Conn>> opened) {
  if (!opened) return std::unexpected(opened.error());
  conn = std::move(*opened);
  return {};
}
}  // namespace

Status Db::open(const std::string& path, bool readOnly) {
  close();
  return adopt(conn_, detail::OpenSqlite(path, readOnly, false));
}

Status Db::openReadOnly(const std::string& path, bool immutable) {
  close();
  // A URI, so the path's own "?", "#" and "%" must be escaped.
  std::string uri = "file:";
  // The unsigned type keeps std::isalnum within its valid range, and bytes from 0x80 up (UTF-8)
  // pass unescaped. "a b#1.db" becomes "file:a%20b%231.db" before the query part is added.
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch >= 0x80 ||
        std::string_view("/-_.~").find(ch) != std::string_view::npos)
      uri += static_cast<char>(ch);
    else
      uri += fmt::format("%{:02X}", ch);
  }
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  return adopt(conn_, detail::OpenSqlite(uri, true, true));
}

Status Db::connect(const std::string& url, int timeoutSeconds) {
  close();
  return adopt(conn_, detail::ConnectPostgres(url, timeoutSeconds));
}

void Db::close() {
  conn_.reset();
}

bool Db::isOpen() const {
  return conn_ != nullptr;
}

Engine Db::engine() const {
  // A closed Db also answers SQLite; use isOpen() to tell the two apart.
  return conn_ ? conn_->engine() : Engine::SQLite;
}

sqlite3* Db::handle() const {
  return conn_ ? conn_->sqliteHandle() : nullptr;
}

Status Db::exec(std::string_view sql) {
  if (!conn_) return std::unexpected(detail::ClosedError());
  return conn_->exec(sql);
}

int Db::changes() const {
  return conn_ ? conn_->changes() : 0;
}

bool Db::inTransaction() const {
  return conn_ && conn_->inTransaction();
}

void Db::setReadOnlyMessage(std::string message) {
  if (conn_) conn_->setReadOnlyMessage(std::move(message));
}

void Db::streamReads(bool on) {
  if (conn_) conn_->streamReads(on);
}

void Db::holdWritesAt(std::shared_ptr<WriteGate> gate) {
  if (conn_) conn_->holdWritesAt(std::move(gate));
}

// A constructor cannot return a Status, so a failure is kept in prepareError_ with cur_ left null,
// and the first step() or run() reports it.
Stmt::Stmt(Db& db, std::string_view sql) : db_(db), sql_(sql) {
  if (!db.conn_) {
    prepareError_ = detail::ClosedError();
    return;
  }
  auto cur = db.conn_->prepare(sql);
  if (!cur) {
    prepareError_ = cur.error();
    return;
  }
  cur_ = std::move(*cur);
  owner_ = db.conn_.get();
}

Stmt::~Stmt() {
  if (!cur_) return;
  // A statement of a connection since closed or reopened belongs to no cache and is only
  // freed; reset ends the read of one whose connection is still there.
  if (db_.conn_.get() != owner_) return;
  // keep() expects a cursor that is already reset, so the order matters.
  cur_->reset();
  db_.conn_->keep(std::move(sql_), std::move(cur_));
}

Stmt& Stmt::bind(int pos, const Value& v) {
  // The first failed bind sticks: later ones are skipped, and step() returns that error instead of
  // running with parameters missing.
  if (!cur_ || !bindError_) return *this;
  bindError_ = cur_->bind(pos, v);
  return *this;
}

Stmt& Stmt::bind(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
  return *this;
}

Result<bool> Stmt::step() {
  if (!cur_) return std::unexpected(prepareError_);
  if (!bindError_) return std::unexpected(bindError_.error());
  return cur_->step();
}

Status Stmt::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
  }
}

void Stmt::reset() {
  if (cur_) cur_->reset();
  // Forgets a bind error so the statement can be bound afresh; a prepare error remains.
  bindError_ = {};
}

int Stmt::columns() const {
  return cur_ ? cur_->columns() : 0;
}
// The column readers use cur_ without a test, unlike columns(): call them only after step() has
// answered true.
int64_t Stmt::i64(int col) const {
  return cur_->i64(col);
}
double Stmt::real(int col) const {
  return cur_->real(col);
}
std::string Stmt::text(int col) const {
  return cur_->text(col);
}

// nested_ is read before anything is begun, so it tells the caller's state. Savepoints at each
// depth share one name; the engines resolve it to the innermost.
Transaction::Transaction(Db& db, Kind kind) : db_(db), nested_(db.inTransaction()) {
  // Inside a caller's transaction a savepoint stands in: it commits or rolls back with its
  // own statements only, and the caller's transaction decides what is kept.
  if (!db.conn_) {
    begun_ = std::unexpected(detail::ClosedError());
  } else {
    begun_ = db.exec(nested_ ? "SAVEPOINT nested" : db.conn_->begin(kind));
  }
  // With nothing begun, the destructor must not roll back: that could hit a transaction belonging
  // to the caller.
  if (!begun_) done_ = true;
}

// ROLLBACK TO undoes the statements but leaves the savepoint on the stack, hence the RELEASE after
// it.
Transaction::~Transaction() {
  if (done_) return;
  // Nothing to report from a destructor: the caller already failed.
  if (nested_) {
    (void)db_.exec("ROLLBACK TO nested");
    (void)db_.exec("RELEASE nested");
  } else {
    (void)db_.exec("ROLLBACK");
  }
}

Status Transaction::commit() {
  if (!begun_) return begun_;
  auto r = db_.exec(nested_ ? "RELEASE nested" : "COMMIT");
  // After a failed commit done_ stays false, so the destructor still rolls back.
  if (r) done_ = true;
  return r;
}

Status Row::check() const {
  int n = st_.columns();
  if (pos_ == n) return {};
  return std::unexpected(Error{
      "内部错误：查询结果有 " + std::to_string(n) + " 列，读取了 " + std::to_string(pos_) + " 列",
      ErrorCode::Internal, "row reader; SQL: " + detail::FirstLine(st_.sqlText())});
}

void Filter::add(std::string_view cond, std::vector<Value> values) {
  // Filter::clause() relies on this exact prefix: it cuts four characters, turning " AND x" into "
  // WHERE x". A cond containing OR needs its own parentheses, since AND binds tighter.
  sql += " AND ";
  sql += cond;
  for (auto& v : values) args.push_back(std::move(v));
}

void Filter::addTrimmed(std::string_view cond, std::string_view text) {
  if (std::string t = trim(text); !t.empty()) add(cond, {std::move(t)});
}

bool Filter::addKeywordIn(std::string_view keyword, std::string_view cond) {
  std::string kw = trim(keyword);
  if (kw.empty()) return false;
  const std::string pattern = "%" + kw + "%";
  std::vector<Value> values;
  // Counts each "?" character, even inside a quoted literal, so cond may use it only as a
  // placeholder.
  for (char ch : cond)
    if (ch == '?') values.emplace_back(pattern);
  add(cond, std::move(values));
  return true;
}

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

// The bounds are compared as text, which suits stamps written "YYYY-MM-DD HH:MM:SS": a to-date of
// 2024-03-31 becomes "2024-03-31 23:59:59".
void Filter::addDayRange(std::string_view column, std::string_view from, std::string_view to) {
  if (!from.empty()) add(fmt::format("{} >= ?", column), {std::string(from) + " 00:00:00"});
  if (!to.empty()) add(fmt::format("{} <= ?", column), {std::string(to) + " 23:59:59"});
}

Result<int64_t> insertedId(Stmt& st) {
  auto row = st.step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail("内部错误：新增的记录没有编号", ErrorCode::Internal);
  int64_t id = st.i64(0);
  // The id is read before this because stepping on leaves the row. Running to the end finishes the
  // insert and brings out any late error.
  if (auto done = st.run(); !done) return std::unexpected(done.error());
  return id;
}

Result<int64_t> scalarInt(Db& db, std::string_view sql, const std::vector<Value>& args) {
  Stmt st(db, sql);
  st.bind(args);
  auto r = st.step();
  if (!r) return std::unexpected(r.error());
  return *r ? st.i64(0) : 0;
}

}  // namespace core::sql
