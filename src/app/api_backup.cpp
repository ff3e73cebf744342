// Backups on the settings page (administrators) and the restore of the start-up error screen.
#include "app/operation.h"
#include "core/backup.h"
#include "core/store.h"
#include "core/text.h"

namespace app {

using core::BackupInfo;
using core::Result;
using core::Status;

namespace {

// Copies backup `name` to a place the user picks (a USB stick); "" when cancelled.
Result<std::string> exportBackup(Ctx& c, const std::string& name) {
  auto src = core::BackupPath(c.store->BackupDir, name);
  if (!src) return std::unexpected(src.error());
  std::string dest =
      c.app.dialogs().SavePath("导出备份", name, FileFilter{"数据库备份 (*.db)", {"*.db"}});
  if (dest.empty()) return std::string();
  if (!core::lower(dest).ends_with(".db")) dest += ".db";
  if (auto copied = core::CopyBackupTo(*src, dest); !copied) return std::unexpected(copied.error());
  c.app.log("导出备份", name, dest);
  return dest;
}

}  // namespace

void addBackupOperations(OperationTable& t) {
  t.add("ListBackups", admin(), {},
        [](Ctx& c) -> Result<std::vector<BackupInfo>> { return core::ListBackups(*c.store); });

  t.add("BackupNow", admin(), {}, [](Ctx& c) -> Result<std::string> {
    auto name = core::BackupNow(*c.store);
    if (name) c.app.log("立即备份", *name, "");
    return name;
  });

  t.add("ExportBackup", admin(), {"name"},
        [](Ctx& c, std::string name) { return exportBackup(c, name); });

  // Runs alone: no other call may hold the store while its file is swapped. The row goes
  // into the restored database, then the user signs in again on the restored accounts.
  t.add("RestoreBackup", admin(), {"name"},
        [](Ctx& c, std::string name) -> Result<core::RestoreResult> {
          auto r = core::RestoreBackup(*c.store, name);
          if (!r) return r;
          c.app.log("恢复备份", name, "恢复前的数据已备份为 " + r->safetyBackup);
          c.app.setSession(std::nullopt);
          return r;
        });
  t.runsAlone();

  // The start-up error screen: nobody can sign in while the database is damaged, so these
  // need no session; they only ever put the newest sound backup in place and keep the
  // damaged file (startupBackup, restoreAtStartup).
  t.add(
      "StartupBackup", none(), {},
      [](Ctx& c) -> Result<std::optional<BackupInfo>> { return c.app.startupBackup(); }, false);

  t.add(
      "RestoreStartupBackup", none(), {},
      [](Ctx& c) -> Result<BackupInfo> { return c.app.restoreAtStartup(); }, false);
  t.runsAlone();

  // The second choice of that screen when the database file was emptied or lost: a new,
  // empty database; the backups stay in the backup folder.
  t.add(
      "NewSystemOffered", none(), {},
      [](Ctx& c) -> Result<bool> { return c.app.newSystemOffered(); }, false);
  t.add(
      "StartNewSystem", none(), {}, [](Ctx& c) -> Status { return c.app.startNewSystem(); }, false);
  t.runsAlone();
}

}  // namespace app
