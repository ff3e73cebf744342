// Backups of the database: the one safe write path (start-up and "立即备份"), the list the
// settings page shows with counts read from each file, and restoring one in place.
//
// A backup is written under a temporary name that does not end in ".db" and renamed when it
// is complete, so a crash never leaves a half-written file that looks like a backup. Only the
// program's own names (hollenby-YYYYMMDD-HHMMSS.db) are listed, restored or pruned: a file the
// office put into the backup folder itself is never touched.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

class Store;
namespace sql {
class Db;
}

struct BackupInfo {
  std::string name;  // hollenby-20261106-083015.db
  std::string time;  // 2026-11-06 08:30:15, read from the name
  int64_t size = 0;  // bytes
  int64_t houses = 0, owners = 0, fees = 0;
  // "" when the counts were read; else why the file could not be read.
  std::string problem;
  HOLLENBY_FIELDS(f("name", name); f("time", time); f("size", size); f("houses", houses);
                  f("owners", owners); f("fees", fees); f("problem", problem);)
};

inline constexpr int kBackupsKept = 30;

// A file-system failure in a sentence for the office (no space, no permission, ...).
std::string IoReason(const std::error_code& ec);

// Whether name is one the program writes: "hollenby-" + 8 digits + "-" + 6 digits + ".db".
bool IsBackupName(std::string_view name);

// Writes a compacted copy of the database into dir under the name for `now`, through the
// temporary name, then prunes the program's own names beyond the newest 30. Answers the name.
// A backup of the same second already there is kept and the new one refused, unless
// `laterIfTaken`: then the next free second within a minute names it (the safety backup of a
// restore must be written even right after "立即备份").
Result<std::string> WriteBackup(sql::Db& db, const std::string& dir, std::time_t now,
                                bool laterIfTaken = false);
Result<std::string> BackupNow(Store& s);

// Removes what interrupted backups left in dir: the program's own temporary names
// (".hollenby-YYYYMMDD-HHMMSS.db.tmp") and their journals. Run at start-up, before the backup.
void RemoveBackupLeftovers(const std::string& dir);

// The program's backups in s.BackupDir, newest first, each with its counts (problem set for a
// file that cannot be read).
Result<std::vector<BackupInfo>> ListBackups(Store& s);

// The path of backup `name` in dir, refused unless name is one of the listing's own names.
Result<std::string> BackupPath(const std::string& dir, std::string_view name);
// Copies the backup file at src to dest (a place the user picked, e.g. a USB stick), under
// dest + ".part" first: a stick pulled out midway leaves no whole-looking copy.
Status CopyBackupTo(const std::string& src, const std::string& dest);

// Opens path read-only and reads its counts; fails when it is not a sound database of this
// program (PRAGMA quick_check is run when `check` is set).
Result<BackupInfo> InspectBackup(const std::string& path, bool check);

// The steps of a restore, named for the fault hook of the tests.
enum class RestoreStep { Copy, SafetyBackup, Close, Swap, Reopen };
// Called before each step; an error stops the restore there as if the step had failed.
using RestoreFault = std::function<Status(RestoreStep)>;

struct RestoreResult {
  BackupInfo restored;
  std::string safetyBackup;  // the backup of the database as it was before
  HOLLENBY_FIELDS(f("restored", restored); f("safetyBackup", safetyBackup);)
};

// Replaces the database with backup `name`: checks the backup, copies it beside the database,
// backs up the current database, closes the connection (nothing left in -wal), swaps the file
// by rename and reopens. Holds the connection throughout, so no other work runs meanwhile.
// Any failure leaves the current database as it was, open, and says so.
Result<RestoreResult> RestoreBackup(Store& s, std::string_view name,
                                    const RestoreFault& fault = {});

// Whether dataDir/hollenby.db is missing or 0 bytes while dataDir/backup holds the program's
// backups: the data was lost, not never there, so the start treats it as damage.
bool DatabaseEmptied(const std::string& dataDir);

// For a start-up that failed on a damaged (or emptied) database, with no store open: the newest
// backup in dataDir/backup that passes the check, or nullopt. Refused when the database file itself
// checks out, since restoring would then not mend what failed.
Result<std::optional<BackupInfo>> StartupBackup(const std::string& dataDir);
// Puts that backup in place of dataDir/hollenby.db; the damaged file (and its -wal) is kept
// beside it as hollenby.db.damaged-<time> (an emptied one too, when there is a file). Answers the
// backup restored.
Result<BackupInfo> RestoreAtStartup(const std::string& dataDir, std::time_t now);

}  // namespace core
