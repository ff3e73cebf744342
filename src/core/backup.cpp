#include "core/backup.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/db.h"
#include "core/store.h"

namespace fs = std::filesystem;

namespace core {

namespace {

constexpr std::string_view kPrefix = "hollenby-";

bool digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string nameFor(std::time_t now) {
  LocalTime t = toLocal(now);
  return fmt::format("hollenby-{:04}{:02}{:02}-{:02}{:02}{:02}.db", t.year, t.month, t.day, t.hour,
                     t.minute, t.second);
}

// hollenby-20261106-083015.db -> 2026-11-06 08:30:15
std::string timeOf(std::string_view name) {
  std::string_view d = name.substr(kPrefix.size(), 8), t = name.substr(kPrefix.size() + 9, 6);
  return fmt::format("{}-{}-{} {}:{}:{}", d.substr(0, 4), d.substr(4, 2), d.substr(6, 2),
                     t.substr(0, 2), t.substr(2, 2), t.substr(4, 2));
}

void removeQuiet(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  return fs::path(p.string() + std::string(suffix));
}

// Makes the file's bytes durable before it is renamed into place; best effort.
void syncFile(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The program's backup names in dir, oldest first.
std::vector<std::string> ownNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    std::string n = it->path().filename().string();
    if (IsBackupName(n) && it->symlink_status(fec).type() == fs::file_type::regular)
      names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Houses, owners and fee records of a database (or a backup).
struct Counts {
  int64_t houses = 0, owners = 0, fees = 0;
};

std::optional<Counts> countsOf(sql::Db& db) {
  sql::Stmt st(db,
               "SELECT (SELECT COUNT(*) FROM house), (SELECT COUNT(*) FROM owner), "
               "(SELECT COUNT(*) FROM fee_record)");
  auto row = st.step();
  if (!row || !*row) return std::nullopt;
  return Counts{st.i64(0), st.i64(1), st.i64(2)};
}

// Keeps the newest 30, and also the newest backup that holds more houses, owners or fee
// records than the database just backed up: when the data was emptied or lost, every start
// would otherwise push the office's last good state out of the 30.
void prune(const std::string& dir, const std::optional<Counts>& current) {
  auto names = ownNames(dir);
  if (names.size() <= static_cast<size_t>(kBackupsKept)) return;
  std::string keep;
  for (auto it = names.rbegin(); current && it != names.rend(); ++it) {
    auto info = InspectBackup((fs::path(dir) / *it).string(), false);
    if (info && (info->houses > current->houses || info->owners > current->owners ||
                 info->fees > current->fees)) {
      keep = *it;
      break;
    }
  }
  for (size_t i = 0; i + kBackupsKept < names.size(); ++i)
    if (names[i] != keep) removeQuiet(fs::path(dir) / names[i]);
}

// Why `need` bytes do not fit into dir's disk, when they do not: "磁盘空间不足：…".
std::optional<std::string> noRoom(uintmax_t need, const std::string& dir) {
  std::error_code ec;
  auto space = fs::space(dir, ec);
  constexpr uintmax_t kSlack = 1 << 20;
  if (ec || space.available >= need + kSlack) return std::nullopt;
  return fmt::format("磁盘空间不足：需要约 {} MB，所在磁盘仅剩 {} MB 可用，请清理磁盘后重试",
                     (need + kSlack) >> 20, space.available >> 20);
}

// The same for a copy of db's file.
std::optional<std::string> noRoomForCopy(sql::Db& db, const std::string& dir) {
  std::error_code ec;
  const char* file = db.isOpen() ? sqlite3_db_filename(db.handle(), "main") : nullptr;
  auto need = file && *file ? fs::file_size(file, ec) : 0;
  return ec ? std::nullopt : noRoom(need, dir);
}

// ".hollenby-20261106-083015.db.tmp": the name a backup is written under until complete.
std::string tempNameFor(const std::string& name) {
  return "." + name + ".tmp";
}

Error internal(std::string message) {
  return Error{std::move(message), ErrorCode::Internal};
}

}  // namespace

std::string IoReason(const std::error_code& ec) {
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::no_space_on_device: return "磁盘空间已满，请清理磁盘后重试";
    case std::errc::io_error: return "读写磁盘失败，请检查磁盘空间与磁盘状态";
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return "没有该位置的写入权限";
    case std::errc::read_only_file_system: return "该位置为只读";
    case std::errc::no_such_file_or_directory: return "文件或文件夹不存在";
    case std::errc::file_exists: return "同名文件已存在";
    case std::errc::is_a_directory: return "该位置是一个文件夹";
    case std::errc::cross_device_link: return "不能跨磁盘移动文件";
    default: return fmt::format("系统错误 {}", ec.value());
  }
}

bool IsBackupName(std::string_view name) {
  // hollenby-YYYYMMDD-HHMMSS.db
  if (name.size() != kPrefix.size() + 8 + 1 + 6 + 3) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(".db")) return false;
  std::string_view rest = name.substr(kPrefix.size());
  return digits(rest.substr(0, 8)) && rest[8] == '-' && digits(rest.substr(9, 6));
}

Result<std::string> WriteBackup(sql::Db& db, const std::string& dir, std::time_t now,
                                bool laterIfTaken) {
  std::error_code ec;
  std::string name = nameFor(now);
  for (int later = 1; laterIfTaken && later < 60 && fs::exists(fs::path(dir) / name, ec); ++later)
    name = nameFor(now + later);
  fs::path final = fs::path(dir) / name;
  // Not ending in ".db": a crash midway leaves nothing that looks like a backup.
  fs::path tmp = fs::path(dir) / tempNameFor(name);
  if (fs::exists(final, ec)) return fail("本秒内已写过一份备份，请稍后再试");
  auto cleanup = [&] {
    removeQuiet(tmp);
    removeQuiet(withSuffix(tmp, "-journal"));
  };
  cleanup();  // left by an interrupted run
  const auto counts = countsOf(db);
  // A backup holds residents' ID numbers and phones like the database: owner-only from its
  // first byte (VACUUM INTO fills an empty file; SQLite gives the journal the file's mode).
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  sql::Stmt st(db, "VACUUM INTO ?");
  if (auto r = st.bind({tmp.string()}).run(); !r) {
    cleanup();
    if (auto why = noRoomForCopy(db, dir))
      return fail("写入备份文件失败：" + *why, ErrorCode::Internal);
    return fail("写入备份文件失败：请检查磁盘空间与备份目录的写入权限", ErrorCode::Internal);
  }
  fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
  syncFile(tmp);
  fs::rename(tmp, final, ec);
  if (ec) {
    cleanup();
    return fail("写入备份文件失败：" + IoReason(ec), ErrorCode::Internal);
  }
  prune(dir, counts);
  return name;
}

void RemoveBackupLeftovers(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    for (std::string_view suffix : {".tmp", ".tmp-journal"}) {
      if (n.size() <= suffix.size() + 1 || n[0] != '.' || !n.ends_with(suffix)) continue;
      std::error_code fec;
      if (IsBackupName(std::string_view(n).substr(1, n.size() - 1 - suffix.size())) &&
          it->symlink_status(fec).type() == fs::file_type::regular)
        removeQuiet(it->path());
    }
  }
}

namespace {
// The data on a database server is backed up by the server (its own tools), not as a file of
// this PC's.
constexpr const char* kServerBackups =
    "数据保存在数据库服务器上，由服务器备份，请联系管理员备份或恢复数据库";
}  // namespace

Result<std::string> BackupNow(Store& s) {
  if (s.engine() != sql::Engine::SQLite) return fail(kServerBackups);
  s.waitForBackup();  // the start-up backup may be writing this very second's name
  auto c = s.lease();
  return WriteBackup(c.db, s.BackupDir, s.clock().now());
}

Status CopyBackupTo(const std::string& src, const std::string& dest) {
  std::error_code ec;
  if (fs::equivalent(src, dest, ec)) return fail("不能导出到备份文件自身所在的位置");
  fs::path tmp = dest + ".part";
  fs::copy_file(src, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, dest, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return fail("导出备份失败：" + IoReason(ec), ErrorCode::Internal);
  }
  return {};
}

Result<std::string> BackupPath(const std::string& dir, std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name.find("..") != std::string_view::npos || !IsBackupName(name))
    return fail("备份名称不合法");
  auto names = ownNames(dir);
  if (!std::binary_search(names.begin(), names.end(), std::string(name)))
    return fail("备份不存在：" + std::string(name), ErrorCode::NotFound);
  return (fs::path(dir) / name).string();
}

Result<BackupInfo> InspectBackup(const std::string& path, bool check) {
  BackupInfo info;
  std::error_code ec;
  info.size = static_cast<int64_t>(fs::file_size(path, ec));
  sql::Db db;
  if (auto r = db.openReadOnly(path, true); !r)
    return fail("备份文件无法打开", ErrorCode::Internal);
  if (check) {
    sql::Stmt st(db, "PRAGMA quick_check");
    auto row = st.step();
    if (!row || !*row || st.text(0) != "ok") return fail("备份文件已损坏", ErrorCode::Internal);
  }
  // sys_user too: a file without the accounts table is not this program's backup.
  auto users = sql::scalarInt(db, "SELECT COUNT(*) FROM sys_user");
  auto counts = countsOf(db);
  if (!users || !counts) return fail("文件已损坏或不是本软件的数据备份", ErrorCode::Internal);
  info.houses = counts->houses;
  info.owners = counts->owners;
  info.fees = counts->fees;
  return info;
}

Result<std::vector<BackupInfo>> ListBackups(Store& s) {
  if (s.engine() != sql::Engine::SQLite) return std::vector<BackupInfo>{};
  std::error_code ec;
  if (!fs::is_directory(s.BackupDir, ec)) return fail("备份目录不存在：" + s.BackupDir);
  auto names = ownNames(s.BackupDir);
  std::vector<BackupInfo> out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    fs::path p = fs::path(s.BackupDir) / *it;
    auto info = InspectBackup(p.string(), false);
    BackupInfo row = info ? *info : BackupInfo{};
    if (!info) {
      row.size = static_cast<int64_t>(fs::file_size(p, ec));
      row.problem = info.error().message;
    }
    row.name = *it;
    row.time = timeOf(*it);
    out.push_back(std::move(row));
  }
  return out;
}

Result<RestoreResult> RestoreBackup(Store& s, std::string_view name, const RestoreFault& fault) {
  if (s.engine() != sql::Engine::SQLite) return fail(kServerBackups);
  auto step = [&](RestoreStep st) -> Status { return fault ? fault(st) : Status{}; };
  s.waitForBackup();  // its reader must not hold the file that is about to be replaced
  // Held to the end: calls that reach the store wait until the swap is over.
  auto c = s.lease();

  auto path = BackupPath(s.BackupDir, name);
  if (!path) return std::unexpected(path.error());
  auto info = InspectBackup(*path, true);
  if (!info) return wrap("所选备份不能用于恢复", info.error());
  info->name = std::string(name);
  info->time = timeOf(name);

  fs::path db(s.DBPath);
  fs::path tmp = fs::path(s.DataDir) / ".hollenby.db.restore";
  fs::path aside = fs::path(s.DataDir) / ".hollenby.db.before-restore";
  auto sidecars = [](const fs::path& p) {
    removeQuiet(withSuffix(p, "-wal"));
    removeQuiet(withSuffix(p, "-shm"));
  };
  auto unchanged = [&](std::string_view what, const Error& e) {
    removeQuiet(tmp);
    return fail(std::string(what) + "，当前数据未作任何更改：" + e.message, ErrorCode::Internal);
  };
  auto reopenCurrent = [&]() { (void)OpenConnection(c.db, s.DBPath); };
  std::error_code ec;

  // 1. The backup copied beside the database, so the rename below stays on one file system
  // and the backup itself is kept.
  removeQuiet(tmp);
  if (auto r = step(RestoreStep::Copy); !r) return unchanged("复制备份文件失败", r.error());
  // The copy and the safety backup both need room: said plainly before anything is written.
  uintmax_t current = fs::file_size(db, ec);
  if (ec) current = 0;
  if (auto why = noRoom(static_cast<uintmax_t>(info->size) + current, s.DataDir))
    return unchanged("复制备份文件失败", internal(*why));
  if (!fs::copy_file(*path, tmp, fs::copy_options::overwrite_existing, ec))
    return unchanged("复制备份文件失败", internal(IoReason(ec)));
  syncFile(tmp);

  // 2. The current data kept as a backup of its own before anything is replaced.
  if (auto r = step(RestoreStep::SafetyBackup); !r)
    return unchanged("恢复前备份当前数据失败", r.error());
  auto safety = WriteBackup(c.db, s.BackupDir, s.clock().now(), true);
  if (!safety) return unchanged("恢复前备份当前数据失败", safety.error());

  // 3. Everything in the write-ahead log moved into the file and the connection closed, so no
  // -wal of the old file is left to be replayed into the new one.
  if (auto r = step(RestoreStep::Close); !r) return unchanged("关闭当前数据库失败", r.error());
  {
    sql::Stmt st(c.db, "PRAGMA wal_checkpoint(TRUNCATE)");
    auto row = st.step();
    if (!row) return unchanged("关闭当前数据库失败", internal("数据库正忙，请稍后再试"));
    if (*row && st.i64(0) != 0)
      return unchanged("关闭当前数据库失败", internal("数据库正被其他程序使用"));
  }
  c.db.close();
  if (fs::exists(withSuffix(db, "-wal"), ec) && fs::file_size(withSuffix(db, "-wal"), ec) > 0) {
    reopenCurrent();
    return unchanged("关闭当前数据库失败", internal("数据库正被其他程序使用"));
  }
  sidecars(db);

  // 4. The swap: the current file kept aside under a second name, the copy renamed over it.
  if (auto r = step(RestoreStep::Swap); !r) {
    reopenCurrent();
    return unchanged("替换数据库文件失败", r.error());
  }
  removeQuiet(aside);
  fs::create_hard_link(db, aside, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(db, aside, fs::copy_options::overwrite_existing, ec);
  }
  if (!ec) fs::rename(tmp, db, ec);
  if (ec) {
    removeQuiet(aside);
    reopenCurrent();
    return unchanged("替换数据库文件失败", internal(IoReason(ec)));
  }

  // 5. The restored file opened as every start opens it.
  Status opened = step(RestoreStep::Reopen);
  if (opened) opened = OpenConnection(c.db, s.DBPath);
  if (opened) opened = s.migrate();
  if (opened) opened = s.seed();
  if (!opened) {
    c.db.close();
    sidecars(db);
    fs::rename(aside, db, ec);
    reopenCurrent();
    if (ec || !c.db.isOpen())
      return fail("恢复失败，当前数据库也未能重新打开，请重启软件：" + opened.error().message,
                  ErrorCode::Internal);
    return unchanged("打开恢复后的数据库失败", opened.error());
  }
  removeQuiet(aside);
  return RestoreResult{*info, *safety};
}

namespace {

fs::path dbFileIn(const std::string& dataDir) {
  return fs::path(dataDir) / "hollenby.db";
}

// Whether the database file can be read and passes the quick check (its -wal included).
bool soundDatabase(const fs::path& p) {
  sql::Db db;
  if (!db.openReadOnly(p.string(), false)) return false;
  sql::Stmt st(db, "PRAGMA quick_check");
  auto row = st.step();
  return row && *row && st.text(0) == "ok";
}

// Missing or 0 bytes: SQLite would open it as a new, empty database.
bool emptiedFile(const fs::path& p) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  return ec ? !fs::exists(p, ec) : size == 0;
}

}  // namespace

bool DatabaseEmptied(const std::string& dataDir) {
  return emptiedFile(dbFileIn(dataDir)) &&
         !ownNames((fs::path(dataDir) / "backup").string()).empty();
}

Result<std::optional<BackupInfo>> StartupBackup(const std::string& dataDir) {
  fs::path db = dbFileIn(dataDir);
  if (!DatabaseEmptied(dataDir) && (emptiedFile(db) || soundDatabase(db)))
    return std::optional<BackupInfo>{};
  std::string dir = (fs::path(dataDir) / "backup").string();
  auto names = ownNames(dir);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    auto info = InspectBackup((fs::path(dir) / *it).string(), true);
    if (!info) continue;
    info->name = *it;
    info->time = timeOf(*it);
    return std::optional<BackupInfo>(*info);
  }
  return std::optional<BackupInfo>{};
}

Result<BackupInfo> RestoreAtStartup(const std::string& dataDir, std::time_t now) {
  auto found = StartupBackup(dataDir);
  if (!found) return std::unexpected(found.error());
  if (!*found) return fail("当前数据库并未损坏，或没有可用于恢复的完好备份");
  const BackupInfo& info = **found;

  fs::path db = dbFileIn(dataDir);
  fs::path tmp = fs::path(dataDir) / ".hollenby.db.restore";
  std::string stamp = nameFor(now).substr(kPrefix.size(), 15);
  fs::path damaged = fs::path(dataDir) / ("hollenby.db.damaged-" + stamp);
  std::error_code ec;

  removeQuiet(tmp);
  if (auto why = noRoom(static_cast<uintmax_t>(info.size), dataDir))
    return fail("复制备份文件失败，当前数据未作任何更改：" + *why, ErrorCode::Internal);
  fs::copy_file(fs::path(dataDir) / "backup" / info.name, tmp, fs::copy_options::overwrite_existing,
                ec);
  if (ec) {
    removeQuiet(tmp);
    return fail("复制备份文件失败，当前数据未作任何更改：" + IoReason(ec), ErrorCode::Internal);
  }
  syncFile(tmp);

  // The damaged file and its log are kept, never deleted: someone may still rescue rows.
  fs::path wal = withSuffix(db, "-wal");
  bool hadWal = fs::exists(wal, ec);
  if (fs::exists(db, ec)) fs::rename(db, damaged, ec);
  if (!ec && hadWal) fs::rename(wal, withSuffix(damaged, "-wal"), ec);
  if (!ec) {
    removeQuiet(withSuffix(db, "-shm"));
    fs::rename(tmp, db, ec);
  }
  if (ec) {
    std::error_code back;
    if (!fs::exists(db, back)) fs::rename(damaged, db, back);
    if (hadWal && !fs::exists(wal, back)) fs::rename(withSuffix(damaged, "-wal"), wal, back);
    removeQuiet(tmp);
    return fail("替换数据库文件失败，当前数据未作任何更改：" + IoReason(ec), ErrorCode::Internal);
  }
  return info;
}

}  // namespace core
