// Backups through App::call as the settings page and the start-up error screen use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/dialogs.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing_support::AppTest;

namespace {

// Gives its tests a started app whose first administrator is already signed in, since SaveHouse
// and BackupNow are refused without a session. The clock moves only when a test advances it, so
// backup names, which carry the time to the second, can be written out in the expectations.
class BackupApiTest : public AppTest {
 protected:
  // The data file itself: its backups, its damage, its disk.
  void SetUp() override {
    SKIP_ON_SERVER();
    app_->setDialogs(dialogs_);
    start();
    createAdmin();
  }
  void addHouse(const std::string& room) {
    // The braces build an array holding one object: nlohmann::json turns a list of pairs that each
    // start with a string into an object, and the outermost braces wrap it as the single argument.
    ok("SaveHouse", {{{"buildingNo", "1"}, {"roomNo", room}}});
  }
  // json::array states the one-argument list outright, because some compilers read braces around a
  // lone json value as a copy of that value. The call needs a session, so after a restore a test
  // must log in before counting.
  int64_t houses() { return ok("ListHouses", json::array({json::object()}))["total"]; }
  // Shared with the app: a test sets answer to the path the user would pick and reads back the
  // title, name and filter the app asked for. Left empty, answer stands for a cancelled dialog.
  std::shared_ptr<testing_support::ScriptedDialogs> dialogs_ =
      std::make_shared<testing_support::ScriptedDialogs>();
};

}  // namespace

TEST_F(BackupApiTest, RestoreAfterAWrongBatchSignsOutAndLogsIntoTheRestoredDatabase) {
  addHouse("101");
  // The clock goes from 08:30:15 to 08:30:16 here and to 08:30:17 before the restore, so the
  // safety backup gets a name of its own beside the chosen one, which ends in 083016.
  clock_->advance(1);
  std::string name = ok("BackupNow");
  EXPECT_EQ(logRows().back(), "立即备份|" + name + "||admin|管理员|成功");
  json list = ok("ListBackups");
  ASSERT_EQ(list.size(), 1u);  // the first start had no account: no start-up backup
  EXPECT_EQ(list[0]["name"], name);
  EXPECT_EQ(list[0]["houses"], 1);
  for (const char* key : {"time", "size", "owners", "fees", "problem"})
    EXPECT_TRUE(list[0].contains(key)) << key;

  // Two houses saved after the backup make the restore visible: the count goes from 3 back to 1.
  addHouse("102");
  addHouse("103");
  clock_->advance(1);
  json r = ok("RestoreBackup", {name});
  EXPECT_EQ(r["restored"]["name"], name);
  EXPECT_EQ(r["safetyBackup"], "hollenby-20261106-083017.db");
  EXPECT_FALSE(app_->currentSession());
  EXPECT_EQ(err("ListHouses", json::array({json::object()})), "登录状态已失效，请重新登录");

  ok("Login", {"admin", "admin123"});
  EXPECT_EQ(houses(), 1);
  auto rows = logRows();
  // the restored database's own rows (its backup was taken before "立即备份" was logged), then
  // the restore's row written after the swap
  EXPECT_EQ(rows[rows.size() - 3], "新增房屋|1栋单元101||admin|管理员|成功");
  EXPECT_EQ(
      rows[rows.size() - 2],
      "恢复备份|" + name + "|恢复前的数据已备份为 hollenby-20261106-083017.db|admin|管理员|成功");
  EXPECT_EQ(rows.back(), "登录|系统登录||admin|管理员|成功");
  EXPECT_EQ(ok("ListBackups").size(), 2u);
}

TEST_F(BackupApiTest, ExportCopiesTheChosenBackupThroughTheSaveDialog) {
  clock_->advance(1);
  std::string name = ok("BackupNow");
  EXPECT_EQ(ok("ExportBackup", {name}), "");  // cancelled: nothing written, no row
  EXPECT_EQ(dialogs_->title, "导出备份");
  EXPECT_EQ(dialogs_->suggested, name);
  EXPECT_EQ(dialogs_->filter.patterns, std::vector<std::string>{"*.db"});
  size_t before = logRows().size();

  fs::create_directories(dir_.path() / "usb");
  // Typed without an extension, so the export has to add .db itself.
  dialogs_->answer = (dir_.path() / "usb" / "copy").string();
  std::string path = ok("ExportBackup", {name});
  EXPECT_EQ(path, dialogs_->answer + ".db");
  EXPECT_EQ(fs::file_size(path), fs::file_size(dir_.path() / "data" / "backup" / name));
  EXPECT_FALSE(fs::exists(path + ".part"));
  auto rows = logRows();
  ASSERT_EQ(rows.size(), before + 1);
  EXPECT_EQ(rows.back(), "导出备份|" + name + "|" + path + "|admin|管理员|成功");

  dialogs_->answer = (dir_.path() / "missing-folder" / "copy.db").string();
  EXPECT_EQ(err("ExportBackup", {name}), "导出备份失败：文件或文件夹不存在");
  // Seen from data/backup this name points at the live database in data; both operations refuse it
  // as an invalid name rather than report a missing file.
  EXPECT_EQ(err("ExportBackup", {"../hollenby.db"}), "备份名称不合法");
  EXPECT_EQ(err("RestoreBackup", {"../hollenby.db"}), "备份名称不合法");
  EXPECT_TRUE(app_->currentSession());  // a refused restore keeps the session
}

TEST_F(BackupApiTest, TheStartupScreenRestoresOnlyADamagedDatabase) {
  addHouse("101");
  clock_->advance(1);
  ok("BackupNow");
  EXPECT_EQ(ok("StartupBackup"), nullptr);
  EXPECT_EQ(err("RestoreStartupBackup"), "数据库已正常打开，请登录后在系统设置中恢复备份");

  // The first app is shut down before the file is overwritten, so it no longer works on the
  // database. The new app takes the same clock, so time goes on from 08:30:16.
  app_->shutdown();
  app_ = std::make_unique<app::App>(clock_);
  std::ofstream(dir_.path() / "data" / "hollenby.db", std::ios::binary) << std::string(4096, 'z');
  clock_->advance(1);
  start();
  EXPECT_TRUE(err("Bootstrap").starts_with("本地数据库初始化失败："));

  json found = ok("StartupBackup");
  EXPECT_EQ(found["name"], "hollenby-20261106-083016.db");
  EXPECT_EQ(found["houses"], 1);
  json restored = ok("RestoreStartupBackup");
  EXPECT_EQ(restored["name"], "hollenby-20261106-083016.db");
  EXPECT_EQ(ok("Bootstrap")["hasUsers"], true);
  EXPECT_TRUE(fs::exists(dir_.path() / "data" / "hollenby.db.damaged-20261106-083017"));
  EXPECT_EQ(logRows().back(),
            "恢复备份|hollenby-20261106-083016.db|启动失败后从备份恢复|未登录||成功");
  ok("Login", {"admin", "admin123"});
  EXPECT_EQ(houses(), 1);
}

// Emptied or deleted beside the program's backups: the start-up screen offers the newest
// sound backup, and a new system only as the second, explicit choice.
TEST_F(BackupApiTest, AnEmptiedOrMissingDatabaseIsOfferedItsBackupOrANewStart) {
  addHouse("101");
  clock_->advance(1);
  ok("BackupNow");
  EXPECT_FALSE(ok("NewSystemOffered"));
  EXPECT_EQ(err("StartNewSystem"), "数据库已正常打开，无需作为新系统开始");
  const fs::path db = dir_.path() / "data" / "hollenby.db";
  // The emptied file comes first and is left unrestored by the continue, so the second pass starts
  // with the backup still in place and goes on to restore it.
  for (bool missing : {false, true}) {
    app_->shutdown();
    app_ = std::make_unique<app::App>(clock_);
    // SQLite can replay a write-ahead log left beside the file, so it goes too; fs::remove just
    // returns false when there is none.
    fs::remove(dir_.path() / "data" / "hollenby.db-wal");
    if (missing)
      fs::remove(db);
    else
      std::ofstream(db, std::ios::trunc).close();
    clock_->advance(1);
    start();
    EXPECT_EQ(err("Bootstrap"),
              "本地数据库初始化失败：数据库文件为空或已丢失，而备份目录中有以前的备份："
              "可用最近一份完好的备份恢复，或确认后作为新系统开始。备份目录：" +
                  (dir_.path() / "data" / "backup").string());
    EXPECT_TRUE(ok("NewSystemOffered"));
    EXPECT_EQ(ok("StartupBackup")["houses"], 1);
    if (!missing) continue;
    json restored = ok("RestoreStartupBackup");  // a missing file has nothing to keep aside
    EXPECT_EQ(restored["houses"], 1);
    ok("Login", {"admin", "admin123"});
    EXPECT_EQ(houses(), 1);
  }

  // The second choice: a new, empty database; the backups stay.
  app_->shutdown();
  app_ = std::make_unique<app::App>(clock_);
  std::ofstream(db, std::ios::trunc).close();
  fs::remove(dir_.path() / "data" / "hollenby.db-wal");
  start();
  // Remembered before the new start, to check afterwards that this backup file is still on disk.
  auto backups = ok("StartupBackup");
  ok("StartNewSystem");
  EXPECT_FALSE(ok("NewSystemOffered"));
  EXPECT_EQ(ok("Bootstrap")["hasUsers"], false);
  EXPECT_EQ(logRows().back(),
            "作为新系统开始||数据库文件为空或丢失；以前的备份仍保留在备份目录中|未登录||成功");
  EXPECT_TRUE(fs::exists(dir_.path() / "data" / "backup" / backups["name"].get<std::string>()));
}
