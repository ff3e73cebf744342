// Store: the one SQLite connection of the process and what every module shares: opening and
// closing, the lease on the connection, the clock, the data folder's paths and the start-up
// steps. Each module's operations are free functions taking `Store&` first, declared with
// the module's records in its own header (core/house.h, core/fee.h, ...).
//
// Thread rules: any thread may call any module function. Each holds the connection for its
// whole duration (`auto c = s.lease();`), so its statements and transaction never interleave
// with another thread's; leases nest, so a module function may call another.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/db.h"
#include "core/error.h"
#include "core/records.h"

namespace core {

// HOLLENBY_DATA_DIR when set and not empty (unchanged), else the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config) joined with "Hollenby".
Result<std::string> ResolveDataDir();

// HOLLENBY_DATABASE_URL when set and not empty: the PostgreSQL server to keep the data on
// ("postgresql://..."); "" keeps it in the data folder's SQLite file.
std::string ResolveDatabaseUrl();

// Creates dir and its missing parents, each new one rwx------ (owner only); a folder that
// exists keeps its mode.
Status MakePrivateDirs(const std::string& dir);

// Opens path on db with the settings of every connection (busy timeout 5000 ms, WAL, foreign
// keys) and checks that it answers; errors carry the start-up's Chinese messages.
Status OpenConnection(sql::Db& db, const std::string& path);

// " LIMIT size OFFSET (page-1)*size", or "" when size <= 0; page <= 0 counts as 1.
std::string pageClause(const Query& q);

// The same page of a result of `total` rows, read from whichever end is nearer: a page past
// the middle reads `limit` rows at `offset` in the reverse order (`reversed`), which the
// caller turns back, so a late page never walks past nearly the whole result.
struct PageWindow {
  int64_t limit = -1;  // -1: no paging
  int64_t offset = 0;
  bool reversed = false;
  std::string clause() const;  // " LIMIT l OFFSET o", or "" without paging
};
PageWindow pageWindow(const Query& q, int64_t total);

class Store {
 public:
  // Resolves the data folder, creates it, opens the database, applies the schema, seeds,
  // cleans old log rows, removes an interrupted backup's temporaries and starts the start-up
  // backup (startBackup). Errors carry the Chinese message. A database file that is missing
  // or empty while the backup folder holds backups is refused as damage, unless `startNew`
  // (the office chose to start as a new system).
  static Result<std::unique_ptr<Store>> Open(std::shared_ptr<const Clock> clock,
                                             bool startNew = false);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void Close();

  std::string DataDir, AttachmentDir, BackupDir, DBPath;
  // The PostgreSQL server the data lives on; "" for the data folder's SQLite file (DBPath).
  std::string DatabaseUrl;
  sql::Engine engine() const {
    return DatabaseUrl.empty() ? sql::Engine::SQLite : sql::Engine::PostgreSQL;
  }
  // A connection of its own to the store's database, with the settings of the shared one.
  Status Connect(sql::Db& db) const;
  // What the start went on despite (a backup folder that cannot be made, a full disk); ""
  // when nothing.
  std::string Warning;
  // Why the database was opened for reading only (a full disk, a folder that cannot be
  // written): every write is refused with this sentence. "" when it can be written.
  const std::string& ReadOnlyReason() const { return readOnly_; }

  std::string Now() const { return formatNow(clock_->now()); }
  std::string Today() const { return formatToday(clock_->now()); }
  const Clock& clock() const { return *clock_; }

  // Start-up steps, public for tests.
  // The shared connection opened for reading only, when the data cannot be written (`why`).
  Status openForReading(const std::string& why);
  Status migrate();
  Status seed();
  void cleanupLogs();
  // The start-up backup (backup.h), written on a thread of its own through a read-only
  // connection, so sign-in and every call go on meanwhile (WAL lets a reader and the writer
  // work at once); a failure is ignored. "立即备份", a restore and Close wait for it first.
  // `beforeCopy` runs on the backup's thread before it reads (a pause point for tests).
  void startBackup(std::function<void()> beforeCopy = {});
  // Also waits for the background integrity check of a large file, and what follows it.
  void waitForBackup();
  // The verdict of that check when it found the file damaged: every call then answers it
  // (App::db), as a start that found it at once; nullopt while it runs or once it passed.
  std::optional<Error> Damaged() const;

  // Relative attachment path -> absolute path under DataDir ("." and ".." resolved).
  std::string AttachmentPath(std::string_view rel) const;

  // The connection, held for as long as the lease lives. Every module function takes one
  // for its whole duration; leases nest on the same thread.
  struct Lease {
    std::unique_lock<std::recursive_mutex> lock;
    sql::Db& db;
  };
  Lease lease() { return Lease{std::unique_lock(mu_), db_}; }

  // A read-only connection of its own for one long read (an export's rows, the arrears
  // list), inside one read transaction: it reads one consistent snapshot while every other
  // call goes on through the shared connection (WAL lets readers and the writer work at
  // once). It sees only committed data, so it is never used inside a caller's transaction.
  // On a server, a finished Reader's connection is kept for the next one (making one costs
  // milliseconds, more over a network).
  struct ReaderPool {
    std::mutex mu;
    std::vector<std::unique_ptr<sql::Db>> idle;
  };
  struct Reader {
    explicit Reader(std::unique_ptr<sql::Db> c = std::make_unique<sql::Db>())
        : conn(std::move(c)), db(*conn) {}
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    std::unique_ptr<sql::Db> conn;
    sql::Db& db;
    std::optional<sql::Transaction> snapshot;
    std::weak_ptr<ReaderPool> pool;  // where the connection goes back, on a server
  };
  Result<std::unique_ptr<Reader>> openReader() const;

 private:
  explicit Store(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

  std::shared_ptr<const Clock> clock_;
  std::recursive_mutex mu_;
  sql::Db db_;
  std::string readOnly_;            // set once at start-up (openForReading)
  bool readOnlyImmutable_ = false;  // ...and the file read as it is, without its log
  std::mutex backupMu_;             // guards backupThread_
  std::thread backupThread_;
  bool backups_ = true;  // the backup folder exists
  // A large file's integrity check, beside the first calls; its writes wait at gate_.
  void startCheck();
  // What follows a passed check: old log rows pruned, the start-up backup.
  void afterCheck();
  std::shared_ptr<sql::WriteGate> gate_;
  std::shared_ptr<ReaderPool> readers_ = std::make_shared<ReaderPool>();
  std::mutex checkStartMu_;  // guards checkThread_
  std::thread checkThread_;
  std::mutex checkMu_;           // guards checking_
  sqlite3* checking_ = nullptr;  // the check's connection while it runs (Close interrupts it)
  std::atomic<bool> closing_{false};
  std::atomic<bool> damaged_{false};  // the check found the file damaged
};

// What a read of one row by id answers when the row is missing.
inline constexpr const char* kNoRows = "未找到对应的记录";

// A cursor over one statement on a reader connection (Store::openReader): `read` builds a
// row from the statement's columns in order, as in sql::forEachRow; the column count is
// checked on the first row.
template <class T>
class StmtCursor final : public Cursor<T> {
 public:
  using ReadFn = std::function<T(sql::Row&)>;
  StmtCursor(std::unique_ptr<Store::Reader> reader, const std::string& sql,
             const std::vector<sql::Value>& args, ReadFn read)
      : reader_(std::move(reader)), st_(reader_->db, sql), read_(std::move(read)) {
    st_.bind(args);
  }
  Result<bool> next(T& row) override {
    auto more = st_.step();
    if (!more || !*more) return more;
    sql::Row r(st_);
    row = read_(r);
    if (!checked_) {
      checked_ = true;
      if (auto ok = r.check(); !ok) return std::unexpected(ok.error());
    }
    return true;
  }

 private:
  std::unique_ptr<Store::Reader> reader_;  // declared first: closed after the statement
  sql::Stmt st_;
  ReadFn read_;
  bool checked_ = false;
};

// Opens a reader and a StmtCursor on it.
template <class T>
Result<CursorPtr<T>> OpenStmtCursor(Store& s, const std::string& sql,
                                    const std::vector<sql::Value>& args,
                                    typename StmtCursor<T>::ReadFn read) {
  auto reader = s.openReader();
  if (!reader) return std::unexpected(reader.error());
  return CursorPtr<T>(
      std::make_unique<StmtCursor<T>>(std::move(*reader), sql, args, std::move(read)));
}

}  // namespace core
