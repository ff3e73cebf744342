#include "core/store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/backup.h"
#include "core/schema.h"

namespace fs = std::filesystem;

namespace core {

Result<std::string> ResolveDataDir() {
  if (const char* dir = std::getenv("HOLLENBY_DATA_DIR"); dir && *dir) return std::string(dir);
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    return fail("$HOME 与 $XDG_CONFIG_HOME 均未设置");
  }
  return (base / "Hollenby").string();
}

std::string ResolveDatabaseUrl() {
  const char* url = std::getenv("HOLLENBY_DATABASE_URL");
  return url ? url : "";
}

std::string pageClause(const Query& q) {
  if (q.size <= 0) return "";
  int64_t page = q.page <= 0 ? 1 : q.page;
  int64_t offset = 0;
  // a page far past the end must not overflow: it simply lists nothing
  if (__builtin_mul_overflow(page - 1, q.size, &offset)) offset = INT64_MAX;
  return fmt::format(" LIMIT {} OFFSET {}", q.size, offset);
}

PageWindow pageWindow(const Query& q, int64_t total) {
  PageWindow w;
  if (q.size <= 0) return w;
  int64_t page = q.page <= 0 ? 1 : q.page;
  int64_t offset = 0;
  if (__builtin_mul_overflow(page - 1, q.size, &offset)) offset = INT64_MAX;
  w.limit = q.size;
  w.offset = offset;
  if (offset >= total) return w;  // past the end: an empty page either way
  int64_t end = offset + std::min(q.size, total - offset);
  if (total - end < offset) w = {.limit = end - offset, .offset = total - end, .reversed = true};
  return w;
}

std::string PageWindow::clause() const {
  return limit < 0 ? "" : fmt::format(" LIMIT {} OFFSET {}", limit, offset);
}

Status MakePrivateDirs(const std::string& path) {
  // The folders hold residents' ID numbers and phones: each one made here is rwx------, for
  // this account only. A folder that exists keeps its mode, as the office may have set it.
  fs::path dir(path);
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      break;
    }
  }
  if (!ec && !fs::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec == std::errc::not_a_directory || ec == std::errc::file_exists)
    return fail(
        fmt::format("{} 处是一个文件而不是文件夹，请将该文件移走或改名后重试", dir.string()));
  if (ec) return fail(fmt::format("{}（{}），请检查该位置后重试", dir.string(), IoReason(ec)));
  return {};
}

namespace {

// A new database file is created rw------- before SQLite opens it; SQLite gives its -wal and
// -shm files the mode of the database file.
void createPrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);  // an existing file (or a failure SQLite then reports) is left as is
}

std::string damagedMessage(const std::string& backupDir) {
  return "数据库文件已损坏，无法使用；可用备份文件恢复，备份保存在备份目录：" + backupDir;
}

// A damaged database is not used: it would serve wrong answers, and each start would back it
// up in place of a good copy. The office restores a backup instead. Checked on a connection
// of its own, so the store's connection changes nothing before the verdict. `onOpen` hears
// the connection while it checks (so a closing store can interrupt a long check).
Status checkIntact(const std::string& path, const std::string& backupDir,
                   const std::function<void(sqlite3*)>& onOpen = {}) {
  sql::Db db;
  std::string verdict;
  Status r = db.open(path);
  if (r) {
    if (onOpen) onOpen(db.handle());
    sql::Stmt st(db, "PRAGMA quick_check");
    r = sql::forEach(st, [&](const sql::Stmt& row) {
      if (verdict.empty()) verdict = row.text(0);
    });
    if (onOpen) onOpen(nullptr);
  }
  int rc = db.isOpen() ? sqlite3_errcode(db.handle()) & 0xff : SQLITE_OK;
  if (rc == SQLITE_INTERRUPT) return fail("数据库正在关闭", ErrorCode::Internal);
  bool damaged = (r && verdict != "ok") || rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
  if (damaged) return fail(damagedMessage(backupDir), ErrorCode::Internal);
  return {};  // other failures (no permission, ...) are reported by the open that follows
}

// Up to this size (the file and its log) the check runs before the store opens (a few tens
// of milliseconds); a larger file opens at once and is checked beside the first calls, its
// writes held until the check passes (WriteGate).
constexpr uintmax_t kInlineCheckBytes = 64u << 20;

uintmax_t fileBytes(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

bool holdsAnAccount(sql::Db& db) {
  auto n = sql::scalarInt(db, "SELECT COUNT(*) FROM sys_user");
  return n && *n > 0;
}

constexpr int kBusyTimeoutMs = 5000;

// Why nothing can be written into the data folder, when that is the cause: its disk is full,
// or it is not writable (permissions, a read-only disk).
std::optional<std::string> unwritableReason(const std::string& dir) {
  std::error_code ec;
  auto space = fs::space(dir, ec);
  if (!ec && space.available < (1u << 20))
    return "磁盘空间已满，数据无法保存：请清理数据文件夹所在磁盘的空间后重新打开软件";
  struct statvfs vfs {};
  if ((::statvfs(dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) ||
      ::access(dir.c_str(), W_OK) != 0)
    return "数据文件夹不可写，数据无法保存：请检查数据文件夹 " + dir +
           " 的权限，或磁盘是否为只读，然后重新打开软件";
  return std::nullopt;
}

// Whether the -wal beside path holds nothing (missing or empty): the file alone is the data.
bool walEmpty(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path + "-wal", ec);
  return ec || size == 0;
}

// A connection that only reads (a long read, the start-up backup), waiting on locks like the
// shared one.
Status openReading(sql::Db& db, const std::string& path) {
  if (auto r = db.open(path, true); !r) return r;
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  return {};
}

}  // namespace

Status OpenConnection(sql::Db& db, const std::string& path) {
  if (auto r = db.open(path); !r) return wrap("无法打开数据库", r.error());
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  // Savepoints inside a transaction (a payment within its log row's transaction) keep their
  // undo pages in memory rather than in a temporary file written page by page.
  if (auto r =
          db.exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY;");
      !r)
    return wrap("无法打开数据库", r.error());
  if (auto r = sql::scalarInt(db, "SELECT 1"); !r) return wrap("数据库连接失败", r.error());
  return {};
}

Status Store::Connect(sql::Db& db) const {
  if (engine() == sql::Engine::SQLite) return OpenConnection(db, DBPath);
  if (auto r = db.connect(DatabaseUrl); !r) return wrap("无法连接数据库服务器", r.error());
  return {};
}

Result<std::unique_ptr<Store>> Store::Open(std::shared_ptr<const Clock> clock, bool startNew) {
  auto dir = ResolveDataDir();
  if (!dir) return wrap("无法定位数据目录", dir.error());
  std::unique_ptr<Store> s(new Store(std::move(clock)));
  fs::path data(*dir);
  s->DataDir = *dir;
  s->AttachmentDir = (data / "attachments").string();
  s->BackupDir = (data / "backup").string();
  s->DBPath = (data / "hollenby.db").string();
  s->DatabaseUrl = ResolveDatabaseUrl();

  if (auto r = MakePrivateDirs(s->DataDir); !r) return wrap("无法创建数据目录", r.error());
  if (auto r = MakePrivateDirs(s->AttachmentDir); !r) return wrap("无法创建附件目录", r.error());
  // Without a backup folder the data still opens: the office is told, and no backup is made.
  bool backups = true;
  if (auto r = MakePrivateDirs(s->BackupDir); !r) {
    s->Warning = "无法创建备份目录：" + r.error().message + "；本次启动未备份数据";
    backups = false;
  }
  if (s->engine() == sql::Engine::PostgreSQL) {
    // The server keeps the data (and its backups); the data folder keeps the attachments and
    // the diagnostic log.
    s->backups_ = false;
    if (auto r = s->Connect(s->lease().db); !r) return std::unexpected(r.error());
    if (auto r = s->migrate(); !r) return std::unexpected(r.error());
    if (auto r = s->seed(); !r) return std::unexpected(r.error());
    s->cleanupLogs();
    return s;
  }
  // An emptied or missing file beside the program's backups is lost data, not a first run.
  if (!startNew && DatabaseEmptied(s->DataDir))
    return fail(
        "数据库文件为空或已丢失，而备份目录中有以前的备份：可用最近一份完好的备份恢复，"
        "或确认后作为新系统开始。备份目录：" +
            s->BackupDir,
        ErrorCode::Internal);
  createPrivateFile(s->DBPath);
  s->backups_ = backups;
  bool checkFirst = fileBytes(s->DBPath) + fileBytes(s->DBPath + "-wal") < kInlineCheckBytes;
  if (checkFirst) {
    if (auto r = checkIntact(s->DBPath, s->BackupDir); !r) return std::unexpected(r.error());
  }

  Status writable = OpenConnection(s->lease().db, s->DBPath);
  if (writable && !checkFirst) {
    s->gate_ = std::make_shared<sql::WriteGate>();
    s->lease().db.holdWritesAt(s->gate_);
    s->startCheck();
  }
  if (writable) writable = s->migrate();
  if (writable) writable = s->seed();
  if (!writable) {
    s->waitForBackup();  // the background check reads the file that is about to be reopened
    if (auto why = s->Damaged()) return std::unexpected(*why);
    // A full disk or a folder that cannot be written: the office can still look up and print.
    auto why = unwritableReason(s->DataDir);
    if (!why) return std::unexpected(writable.error());
    if (auto r = s->openForReading(*why); !r) return std::unexpected(r.error());
    s->Warning = *why + "；当前只能查询和打印，不能保存任何修改";
    return s;
  }
  if (checkFirst) s->afterCheck();
  return s;
}

void Store::afterCheck() {
  cleanupLogs();
  if (backups_) RemoveBackupLeftovers(BackupDir);  // an interrupted backup's temporaries
  // A database without any account (new, or a file that was emptied) is not backed up: its
  // copy would push one of the good backups out of the 30 kept.
  if (backups_ && holdsAnAccount(lease().db)) startBackup();
}

void Store::startCheck() {
  checkThread_ = std::thread([this] {
    Status intact = checkIntact(DBPath, BackupDir, [this](sqlite3* h) {
      std::lock_guard lock(checkMu_);
      checking_ = h;
    });
    if (!intact) {
      damaged_ = intact.error().code == ErrorCode::Internal && !closing_;
      gate_->fail(intact.error());
      return;
    }
    gate_->pass();
    afterCheck();
  });
}

std::optional<Error> Store::Damaged() const {
  if (!gate_ || !damaged_) return std::nullopt;
  return gate_->failure();
}

Status Store::openForReading(const std::string& why) {
  auto c = lease();
  c.db.close();
  // Without a log to replay the file is read as it is, taking no lock and making no -shm;
  // with one (a crash before), a connection holding the file alone keeps the log's index in
  // memory instead of the -shm it cannot grow.
  readOnlyImmutable_ = walEmpty(DBPath);
  Status r = readOnlyImmutable_ ? c.db.openReadOnly(DBPath, true) : c.db.open(DBPath);
  if (r && !readOnlyImmutable_)
    r = c.db.exec("PRAGMA locking_mode=EXCLUSIVE; PRAGMA query_only=1;");
  sql::Stmt check(c.db, "PRAGMA quick_check");
  std::string verdict;
  if (r)
    r = sql::forEach(check, [&](const sql::Stmt& row) {
      if (verdict.empty()) verdict = row.text(0);
    });
  if (r && verdict != "ok")
    return fail("数据库文件已损坏，无法使用；可用备份文件恢复，备份保存在备份目录：" + BackupDir,
                ErrorCode::Internal);
  if (r && !sql::scalarInt(c.db, "SELECT COUNT(*) FROM sys_user")) r = fail(why);
  if (!r) {
    c.db.close();
    return fail(why, ErrorCode::Internal);
  }
  c.db.setReadOnlyMessage(why);
  readOnly_ = why;
  return {};
}

Store::~Store() {
  Close();
}

void Store::Close() {
  {
    std::lock_guard lock(checkMu_);
    closing_ = true;
    if (checking_) sqlite3_interrupt(checking_);
  }
  waitForBackup();
  {
    std::lock_guard lock(readers_->mu);
    readers_->idle.clear();
  }
  auto c = lease();
  c.db.close();
}

Store::Reader::~Reader() {
  snapshot.reset();
  auto home = pool.lock();
  if (!home || !conn->isOpen() || conn->inTransaction()) return;
  std::lock_guard lock(home->mu);
  constexpr size_t kKept = 2;
  if (home->idle.size() < kKept) home->idle.push_back(std::move(conn));
}

Result<std::unique_ptr<Store::Reader>> Store::openReader() const {
  if (engine() == sql::Engine::PostgreSQL) {
    std::unique_ptr<sql::Db> kept;
    {
      std::lock_guard lock(readers_->mu);
      if (!readers_->idle.empty()) {
        kept = std::move(readers_->idle.back());
        readers_->idle.pop_back();
      }
    }
    auto r = std::make_unique<Reader>(kept ? std::move(kept) : std::make_unique<sql::Db>());
    r->pool = readers_;
    if (!r->db.isOpen()) {
      if (auto ok = Connect(r->db); !ok) return std::unexpected(ok.error());
      r->db.streamReads(true);  // an export's rows arrive as they are written out
    }
    r->snapshot.emplace(r->db, sql::Transaction::Kind::Snapshot);
    if (!r->snapshot->begun()) {
      // A kept connection the server dropped meanwhile is made again by the next statement.
      r->snapshot.reset();
      r->snapshot.emplace(r->db, sql::Transaction::Kind::Snapshot);
    }
    if (!r->snapshot->begun()) return wrap("无法连接数据库服务器", r->snapshot->begun().error());
    return r;
  }
  auto r = std::make_unique<Reader>();
  if (!readOnly_.empty()) {
    // Only the file as it is can be read beside the shared connection.
    if (!readOnlyImmutable_) return fail(readOnly_, ErrorCode::Internal);
    if (auto ok = r->db.openReadOnly(DBPath, true); !ok) return wrap("无法打开数据库", ok.error());
  } else if (auto ok = openReading(r->db, DBPath); !ok) {
    return wrap("无法打开数据库", ok.error());
  }
  r->snapshot.emplace(r->db, sql::Transaction::Kind::Snapshot);
  if (!r->snapshot->begun()) return wrap("无法打开数据库", r->snapshot->begun().error());
  return r;
}

namespace {

// Names the schema the program creates: its statements and its migrations' versions. Kept in
// the file's user_version, so a start with nothing to create or migrate writes nothing (and so
// need not wait for a background check).
int64_t schemaFingerprint(sql::Engine engine) {
  uint32_t h = 2166136261u;  // FNV-1a
  auto mix = [&](std::string_view text) {
    for (unsigned char ch : text) h = (h ^ ch) * 16777619u;
    h = (h ^ 0xffu) * 16777619u;
  };
  for (const auto& stmt : SchemaStatements(engine)) mix(stmt);
  for (const auto& m : Migrations(engine)) mix(std::to_string(m.version));
  return static_cast<int64_t>(h & 0x7fffffffu) | 1;  // never 0, a new file's value
}

// Where the fingerprint is kept: SQLite's user_version; on PostgreSQL the comment of the
// schema_version table (absent before the first start).
Result<int64_t> readFingerprint(sql::Db& db) {
  if (db.engine() == sql::Engine::SQLite) return sql::scalarInt(db, "PRAGMA user_version");
  sql::Stmt st(db,
               "SELECT COALESCE(obj_description(to_regclass('schema_version'), 'pg_class'), '0')");
  auto row = st.step();
  if (!row) return std::unexpected(row.error());
  return *row ? std::strtoll(st.text(0).c_str(), nullptr, 10) : 0;
}

std::string writeFingerprint(sql::Engine engine, int64_t fingerprint) {
  return engine == sql::Engine::SQLite
             ? fmt::format("PRAGMA user_version = {}", fingerprint)
             : fmt::format("COMMENT ON TABLE schema_version IS '{}'", fingerprint);
}

}  // namespace

Status Store::migrate() {
  auto c = lease();
  const sql::Engine engine = c.db.engine();
  const int64_t fingerprint = schemaFingerprint(engine);
  if (auto current = readFingerprint(c.db); current && *current == fingerprint) return {};
  sql::Transaction tx(c.db);
  if (!tx.begun()) return wrap("初始化数据库失败", tx.begun().error());
  // Two desks starting at once on one server: the second waits for the first's schema.
  if (engine == sql::Engine::PostgreSQL) {
    if (auto r = c.db.exec("SELECT pg_advisory_xact_lock(7311)"); !r)
      return wrap("初始化数据库失败", r.error());
    if (auto current = readFingerprint(c.db); current && *current == fingerprint) return {};
  }
  for (const auto& stmt : SchemaStatements(engine)) {
    if (auto r = c.db.exec(stmt); !r) return wrap("执行建表语句失败", r.error());
  }
  auto version = sql::scalarInt(c.db, "SELECT version FROM schema_version WHERE id = 1");
  if (!version) return wrap("初始化数据库失败", version.error());
  for (const auto& m : Migrations(engine)) {
    if (m.version <= *version) continue;
    for (const auto& stmt : m.statements) {
      if (auto r = c.db.exec(stmt); !r) return wrap("升级数据库失败", r.error());
    }
    sql::Stmt st(c.db, "UPDATE schema_version SET version = ?, updated_at = ? WHERE id = 1");
    if (auto r = st.bind({int64_t{m.version}, Now()}).run(); !r)
      return wrap("升级数据库失败", r.error());
    // What a migration dropped to fill faster is built again.
    for (const auto& stmt : SchemaStatements(engine)) {
      if (auto r = c.db.exec(stmt); !r) return wrap("执行建表语句失败", r.error());
    }
  }
  if (auto r = c.db.exec(writeFingerprint(engine, fingerprint)); !r)
    return wrap("初始化数据库失败", r.error());
  return tx.commit();
}

void Store::cleanupLogs() {
  auto c = lease();
  std::string cutoff = formatNow(addMonths(clock_->now(), -3));
  sql::Stmt st(c.db, "DELETE FROM op_log WHERE log_time < ?");
  (void)st.bind({cutoff}).run();  // a failed clean-up never stops the start
}

void Store::startBackup(std::function<void()> beforeCopy) {
  std::lock_guard lock(backupMu_);
  if (!readOnly_.empty()) return;                   // nothing can be written
  if (engine() == sql::Engine::PostgreSQL) return;  // the server keeps its own backups
  if (backupThread_.joinable()) return;
  backupThread_ = std::thread([this, now = clock_->now(), beforeCopy = std::move(beforeCopy)] {
    if (beforeCopy) beforeCopy();
    sql::Db db;
    if (!openReading(db, DBPath)) return;  // a failed backup never stops the start
    (void)WriteBackup(db, BackupDir, now);
  });
}

void Store::waitForBackup() {
  {
    std::lock_guard lock(checkStartMu_);
    if (checkThread_.joinable()) checkThread_.join();
  }
  std::lock_guard lock(backupMu_);
  if (backupThread_.joinable()) backupThread_.join();
}

std::string Store::AttachmentPath(std::string_view rel) const {
  if (rel.starts_with('/')) rel.remove_prefix(1);
  // A join: a second leading "/" must not make the path absolute and replace DataDir.
  return (fs::path(DataDir) / fs::path(rel).relative_path()).lexically_normal().string();
}

}  // namespace core
