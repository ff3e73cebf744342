// A small RAII wrapper over the SQLite C API: a connection, prepared statements with
// bound parameters, and a transaction that rolls back unless committed.
// Not thread-safe by itself: Store serialises all use of its one connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace core::sql {

class Db {
 public:
  Db() = default;
  ~Db() { close(); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens (creating) the file; the error text is SQLite's.
  Status open(const std::string& path);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs one or more statements without parameters.
  Status exec(std::string_view sql);
  int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  std::string errorText() const { return db_ ? sqlite3_errmsg(db_) : "database is closed"; }

 private:
  sqlite3* db_ = nullptr;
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
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  // Binds all parameters in order (1-based positions). Text is copied by SQLite.
  Stmt& bind(const std::vector<Value>& values);
  Stmt& bind(int pos, const Value& v);

  // true: a row is ready; false: done. Errors carry SQLite's text.
  Result<bool> step();
  // Runs to completion, ignoring rows.
  Status run();
  void reset();

  int64_t i64(int col) const { return sqlite3_column_int64(stmt_, col); }
  int i32(int col) const { return sqlite3_column_int(stmt_, col); }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  bool flag(int col) const { return sqlite3_column_int64(stmt_, col) != 0; }
  std::string text(int col) const;

 private:
  Db& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string prepareError_;
  Status bindError_;
};

// Begins in its constructor ("BEGIN IMMEDIATE" by default); rolls back in its
// destructor unless commit() succeeded.
class Transaction {
 public:
  explicit Transaction(Db& db, const char* begin = "BEGIN IMMEDIATE");
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The result of BEGIN; a failed begin makes commit() fail too.
  const Status& begun() const { return begun_; }
  Status commit();

 private:
  Db& db_;
  Status begun_;
  bool done_ = false;
};

// The conditions of a list query: " AND cond" pieces appended to an always-true WHERE,
// with their bound values in order.
struct Filter {
  std::string sql;
  std::vector<Value> args;
  // Appends cond; `values` bind its "?" placeholders in order.
  void add(std::string_view cond, std::vector<Value> values = {});
  // Appends cond bound to the trimmed text, only when that is not empty.
  void addTrimmed(std::string_view cond, std::string_view text);
  // " WHERE 1=1" followed by the conditions.
  std::string where() const { return " WHERE 1=1" + sql; }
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

// Runs a query and returns the single integer of its first row (0 when there is none).
Result<int64_t> scalarInt(Db& db, std::string_view sql, const std::vector<Value>& args = {});

}  // namespace core::sql
