// What an engine implements behind sql::Db and sql::Stmt (db.h): a connection and its prepared
// statements. Only db.cpp and the engines include this.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/db.h"

namespace core::sql::detail {

// One prepared statement and the row it stands on.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual Status bind(int pos, const Value& v) = 0;
  virtual Result<bool> step() = 0;
  // Ends the statement's read and clears its bindings, ready to run again.
  virtual void reset() = 0;
  virtual int columns() const = 0;
  virtual int64_t i64(int col) const = 0;
  virtual double real(int col) const = 0;
  virtual std::string text(int col) const = 0;
};

class Conn {
 public:
  virtual ~Conn() = default;
  virtual Engine engine() const = 0;
  virtual Status exec(std::string_view sql) = 0;
  // A statement for `sql`, reused from the connection's idle ones when it was prepared before.
  virtual Result<std::unique_ptr<Cursor>> prepare(std::string_view sql) = 0;
  // Takes back a statement a Stmt finished with (already reset), for the next of its text.
  virtual void keep(std::string sql, std::unique_ptr<Cursor> cursor) = 0;
  virtual int changes() const = 0;
  virtual bool inTransaction() const = 0;
  // The statement that opens a transaction of `kind` on this engine.
  virtual const char* begin(Transaction::Kind kind) const = 0;
  virtual sqlite3* sqliteHandle() const { return nullptr; }
  virtual void setReadOnlyMessage(std::string) {}
  virtual void holdWritesAt(std::shared_ptr<WriteGate>) {}
  virtual void streamReads(bool) {}
};

// `name` is a path, or a "file:" URI when `uri`.
Result<std::unique_ptr<Conn>> OpenSqlite(const std::string& name, bool readOnly, bool uri);
Result<std::unique_ptr<Conn>> ConnectPostgres(const std::string& url, int timeoutSeconds);

// The first line of a statement's text, for an error's detail: SQL is written from fixed
// pieces with every value bound, so it holds no input.
std::string FirstLine(std::string_view sql);

inline Error ClosedError() {
  return Error{"数据库尚未打开", ErrorCode::Internal};
}

}  // namespace core::sql::detail
