// The storage seam: a connection, prepared statements with bound parameters, and a
// transaction that rolls back unless committed, the same for each engine (SQLite through its
// C API, PostgreSQL through libpq: db_engine.h).
// Not thread-safe by itself: Store serialises all use of its one connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

struct sqlite3;

namespace core::sql {

// Holds the writes of a connection until a verdict on the file: the integrity check of a
// large database runs beside the first calls, and nothing may be written into a file that
// turns out damaged. pass() lets every held and later write go; fail() refuses them with its
// error.
class WriteGate {
 public:
  void pass();
  void fail(Error why);
  bool passed() const { return passed_.load(std::memory_order_acquire); }
  // Waits for the verdict; the refusal when the gate failed.
  Status wait();
  // The refusal, once the gate failed; nullopt while pending or passed.
  std::optional<Error> failure() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<bool> passed_{false};
  bool decided_ = false;
  std::optional<Error> failure_;
};

// The engine a connection speaks. SQLite is the default, embedded one (one file); PostgreSQL
// serves a database several desks share. Modules write one SQL text for both (SQLite's
// dialect); the PostgreSQL engine translates the few spots where the two differ (pg_dialect.h).
enum class Engine { SQLite, PostgreSQL };

namespace detail {
class Conn;
class Cursor;
}  // namespace detail

class Db {
 public:
  Db();
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens (creating) an SQLite file. Errors of this wrapper read in Chinese with the engine's
  // own code in brackets ("数据库文件已损坏（错误码 11）"): the engine's English never
  // reaches the user; it stays in the Error's detail, with the statement's first line, for
  // the diagnostic log.
  // readOnly: the connection never writes (a second connection for long reads).
  Status open(const std::string& path, bool readOnly = false);
  // Opens an existing SQLite file read-only; `immutable` also tells SQLite the file cannot
  // change (no locks, no -wal or -shm read or made), for copies nobody else writes.
  Status openReadOnly(const std::string& path, bool immutable);
  // Connects to a PostgreSQL server ("postgresql://..." or a libpq key=value string), waiting
  // at most `timeoutSeconds` for it.
  Status connect(const std::string& url, int timeoutSeconds = 10);
  void close();
  bool isOpen() const;
  Engine engine() const;
  // SQLite's own handle (file-level work: backups, checks, interrupts); nullptr on any other
  // engine or when closed.
  sqlite3* handle() const;

  // Runs one or more statements without parameters.
  Status exec(std::string_view sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  // Whether a transaction is open on the connection.
  bool inTransaction() const;
  // What a refused write reads on a connection opened only for reading because the data
  // cannot be written (a full disk): that sentence instead of "数据库文件为只读".
  void setReadOnlyMessage(std::string message);
  // Queries inside a transaction read their rows in batches as they are stepped through
  // rather than all at once (PostgreSQL, which otherwise answers a whole result; SQLite
  // always steps row by row): for a reader connection's long reads.
  void streamReads(bool on);
  // Every statement that would change the main database waits, while it is prepared, for the
  // gate's verdict, and fails with the gate's error when it failed. Reads go on meanwhile.
  // SQLite only (the background check of a large file).
  void holdWritesAt(std::shared_ptr<WriteGate> gate);

 private:
  friend class Stmt;
  friend class Transaction;
  std::unique_ptr<detail::Conn> conn_;
};

// The value of one bound parameter.
struct Value {
  enum class Kind { Int, Real, Text } kind;
  int64_t i = 0;
  double r = 0;
  std::string t;
  Value(int64_t v) : kind(Kind::Int), i(v) {}
  Value(int v) : kind(Kind::Int), i(v) {}
  Value(bool v) : kind(Kind::Int), i(v ? 1 : 0) {}
  Value(double v) : kind(Kind::Real), r(v) {}
  Value(std::string v) : kind(Kind::Text), t(std::move(v)) {}
  Value(std::string_view v) : kind(Kind::Text), t(v) {}
  Value(const char* v) : kind(Kind::Text), t(v) {}
};

class Stmt {
 public:
  Stmt(Db& db, std::string_view sql);
  // Hands the statement back to its connection for the next Stmt of the same text.
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  // Binds all parameters in order (1-based positions). Text is copied.
  Stmt& bind(const std::vector<Value>& values);
  Stmt& bind(int pos, const Value& v);

  // true: a row is ready; false: done. Errors read in Chinese (see Db::open).
  Result<bool> step();
  // Runs to completion, ignoring rows.
  Status run();
  void reset();

  const std::string& sqlText() const { return sql_; }
  // Columns the statement yields (0 when it failed to prepare).
  int columns() const;

  int64_t i64(int col) const;
  int i32(int col) const { return static_cast<int>(i64(col)); }
  double real(int col) const;
  bool flag(int col) const { return i64(col) != 0; }
  std::string text(int col) const;

 private:
  Db& db_;
  std::unique_ptr<detail::Cursor> cur_;
  const detail::Conn* owner_ = nullptr;  // the connection cur_ came from (the Db may reopen)
  std::string sql_;
  Error prepareError_;
  Status bindError_;
};

// Begins in its constructor; rolls back in its destructor unless commit() succeeded. A write
// transaction takes the write lock at once on SQLite ("BEGIN IMMEDIATE"); a snapshot reads one
// consistent state of the data until it ends. Inside a transaction already open on the
// connection it is a savepoint: its commit keeps its statements for the outer transaction to
// commit, its rollback undoes only them.
class Transaction {
 public:
  enum class Kind { Write, Snapshot };
  explicit Transaction(Db& db, Kind kind = Kind::Write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The result of BEGIN; a failed begin makes commit() fail too.
  const Status& begun() const { return begun_; }
  Status commit();

 private:
  Db& db_;
  bool nested_ = false;
  Status begun_;
  bool done_ = false;
};

// The conditions of a list query: " AND cond" pieces joined into one WHERE clause, with
// their bound values in order.
struct Filter {
  std::string sql;
  std::vector<Value> args;
  // Appends cond; `values` bind its "?" placeholders in order.
  void add(std::string_view cond, std::vector<Value> values = {});
  // Appends cond bound to the trimmed text, only when that is not empty.
  void addTrimmed(std::string_view cond, std::string_view text);
  // A list's keyword: when the trimmed keyword is not empty, "(c1 LIKE ? OR c2 LIKE ? ...)",
  // each bound to "%" + keyword + "%" (not escaped: a "%" or "_" typed keeps LIKE's meaning).
  // true when it was added.
  bool addKeyword(std::string_view keyword, std::initializer_list<std::string_view> columns);
  // The same for a condition of its own (a subquery): every "?" of cond bound to the pattern.
  bool addKeywordIn(std::string_view keyword, std::string_view cond);
  // A day range on a time-stamp column, dates as the lists take them (not trimmed):
  // column >= from + " 00:00:00" when from is not empty, column <= to + " 23:59:59" when to
  // is not empty, so the whole of the to-date is in.
  void addDayRange(std::string_view column, std::string_view from, std::string_view to);
  // " WHERE 1=1" followed by the conditions, for callers that append " AND ..." themselves.
  std::string where() const { return " WHERE 1=1" + sql; }
  // " WHERE " and the conditions, or "" when there are none: an unfiltered COUNT(*) then
  // stays SQLite's page count instead of a walk over every row.
  std::string clause() const { return sql.empty() ? "" : " WHERE" + sql.substr(4); }
};

// Reads the current row's columns left to right, one call per column, so a record can be
// built with designated initialisers in column order:
//   House{.id = r.i64(), .buildingNo = r.text(), ...}
// Reading past the last column is recorded; check() then tells whether exactly all columns
// were read, so a statement and its reader cannot drift apart unnoticed.
class Row {
 public:
  explicit Row(const Stmt& st) : st_(st) {}
  int64_t i64() { return st_.i64(next()); }
  int i32() { return st_.i32(next()); }
  double real() { return st_.real(next()); }
  bool flag() { return st_.flag(next()); }
  std::string text() { return st_.text(next()); }
  // Skips a column the reader does not need.
  void skip() { next(); }
  // Ok when every column was read exactly once; else an Internal error naming both counts.
  Status check() const;

 private:
  int next() { return pos_++; }
  const Stmt& st_;
  int pos_ = 0;
};

// Steps through every row, calling onRow(stmt) for each; stops at the first error.
template <class F>
Status forEach(Stmt& st, F&& onRow) {
  for (;;) {
    auto row = st.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    onRow(st);
  }
}

// Steps through every row, calling onRow(Row&) for each. After the first row it checks that
// the reader read exactly the statement's columns, and fails with an Internal error if not.
template <class F>
Status forEachRow(Stmt& st, F&& onRow) {
  for (bool first = true;; first = false) {
    auto more = st.step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    Row r(st);
    onRow(r);
    if (first)
      if (auto ok = r.check(); !ok) return ok;
  }
}

// Steps to the one row of st and reads it with read(Row&) -> T, then resets st (bindings
// cleared) so the connection can go on writing. An absent row fails with NotFound and
// `missing` as its message.
template <class F>
auto readOne(Stmt& st, std::string_view missing, F&& read)
    -> Result<std::decay_t<decltype(read(std::declval<Row&>()))>> {
  auto more = st.step();
  if (!more) return std::unexpected(more.error());
  if (!*more) return fail(std::string(missing), ErrorCode::NotFound);
  Row r(st);
  auto value = read(r);
  auto ok = r.check();
  st.reset();
  if (!ok) return std::unexpected(ok.error());
  return value;
}

// Runs an "INSERT ... RETURNING id" (bound already) and answers the new row's id.
Result<int64_t> insertedId(Stmt& st);

// Runs a query and returns the single integer of its first row (0 when there is none).
Result<int64_t> scalarInt(Db& db, std::string_view sql, const std::vector<Value>& args = {});

}  // namespace core::sql
