// Start-up against a broken data folder: an emptied database, a damaged one, one that is no
// database at all, a backup cut off half-way, and a disk that fills during the backup. None
// may cost a good backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fmt/format.h>

#include <fstream>

#include "app/app.h"
#include "core/db.h"
#include "core/dict.h"
#include "core/store.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

class StartupFaults : public StoreTest {
 protected:
  // The data file itself: its backups, its damage, its disk.
  void SetUp() override { SKIP_ON_SERVER(); }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path db() const { return data() / "hollenby.db"; }

  // A database with an account and `logs` log rows, closed (its -wal folded in), and the 30
  // good backups of it that a long-used office has.
  void community(int logs) {
    {
      auto s = open();
      ASSERT_TRUE(s);
      core::sql::Db raw;
      ASSERT_TRUE(raw.open(s->DBPath));
      ASSERT_TRUE(
          raw.exec("INSERT INTO sys_user(username, name, role, password_hash, created_at) "
                   "VALUES ('admin', '管理员', '管理员', 'x', 'x')"));
      ASSERT_TRUE(
          raw.exec("INSERT INTO house(building_no, unit_no, room_no, created_at) "
                   "VALUES ('1', '1', '101', 'x')"));
      ASSERT_TRUE(raw.exec(fmt::format(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
          "INSERT INTO op_log(log_time, username, action, remark) SELECT '2026-11-01 08:00:00', "
          "'admin', '登录', printf('%0200d', i) FROM n",
          logs)));
    }
    clock_->advance(1);
    auto s = open();  // writes the one real backup
    ASSERT_TRUE(s);
    s.reset();
    auto written = backupNames();
    ASSERT_EQ(written.size(), 1u);
    for (int day = 1; day <= 30; ++day)
      fs::copy_file(data() / "backup" / written[0],
                    data() / "backup" / fmt::format("hollenby-202610{:02}-080000.db", day));
    fs::remove(data() / "backup" / written[0]);
    good_ = backupNames();
  }
  std::vector<std::string> backupNames() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(data() / "backup"))
      out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string damagedMessage() const {
    return "数据库文件已损坏，无法使用；可用备份文件恢复，备份保存在备份目录：" +
           (data() / "backup").string();
  }
  std::vector<std::string> good_;
};

}  // namespace

TEST_F(StartupFaults, AnEmptiedDatabaseIsLostDataAndItsLastGoodBackupStays) {
  community(10);
  std::ofstream(db(), std::ios::trunc).close();  // 0 bytes
  clock_->advance(1);
  auto refused = core::Store::Open(clock_);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("数据库文件为空或已丢失"));
  EXPECT_EQ(fs::file_size(db()), 0u) << "nothing is written into it";
  auto offered = core::StartupBackup(data().string());
  ASSERT_TRUE(offered && *offered);
  EXPECT_EQ((*offered)->name, good_.back());
  EXPECT_EQ((*offered)->houses, 1);

  // Started as a new system and used (an account, so every start backs it up): 31 starts
  // rotate the old backups out, except the newest one holding more than the empty data.
  {
    auto fresh = core::Store::Open(clock_, /*startNew=*/true);
    ASSERT_TRUE(fresh) << fresh.error().message;
    ASSERT_TRUE((*fresh)->lease().db.exec(
        "INSERT INTO sys_user(username, name, role, password_hash, created_at) "
        "VALUES ('new', '管理员', '管理员', 'x', 'x')"));
  }
  for (int start = 0; start < 31; ++start) {
    clock_->advance(1);
    ASSERT_TRUE(open());
  }
  auto names = backupNames();
  EXPECT_EQ(names.size(), 31u);
  EXPECT_TRUE(std::find(names.begin(), names.end(), good_.back()) != names.end());
  for (size_t i = 0; i + 1 < good_.size(); ++i)
    EXPECT_TRUE(std::find(names.begin(), names.end(), good_[i]) == names.end()) << good_[i];
}

TEST_F(StartupFaults, ADamagedOrForeignFileIsRefusedAndNotBackedUp) {
  community(3000);  // about 1 MB of log rows
  const auto size = fs::file_size(db());
  struct Case {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"a page in the middle overwritten",
       [&] {
         std::fstream f(db(), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
         f << std::string(4096, '\xab');
       }},
      {"not a database at all",
       [&] { std::ofstream(db(), std::ios::trunc) << std::string(8192, 'x'); }},
  };
  fs::path pristine = dir_.path() / "pristine.db";
  fs::copy_file(db(), pristine);
  for (const auto& c : cases) {
    fs::copy_file(pristine, db(), fs::copy_options::overwrite_existing);
    c.damage();
    auto before = fs::file_size(db());
    clock_->advance(1);
    auto s = core::Store::Open(clock_);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message, damagedMessage()) << c.name;
    EXPECT_EQ(backupNames(), good_) << c.name;
    EXPECT_EQ(fs::file_size(db()), before) << c.name << ": the damaged file is left as it was";
  }
}

// A large file opens before its check ends; its writes wait for the verdict. Damaged, it is
// refused as a damaged file found at once is: no write, no backup, the backup offered.
TEST_F(StartupFaults, ALargeFileIsCheckedBesideTheFirstCallsAndNothingIsWrittenBeforeTheVerdict) {
  community(3000);
  const auto logsEnd = fs::file_size(db());
  {
    core::sql::Db raw;  // past the size that is checked before opening
    ASSERT_TRUE(raw.open(db().string()));
    ASSERT_TRUE(
        raw.exec("CREATE TABLE filler(b BLOB); INSERT INTO filler VALUES (zeroblob(70000000));"
                 "PRAGMA wal_checkpoint(TRUNCATE);"));
  }
  fs::path pristine = dir_.path() / "pristine.db";
  fs::copy_file(db(), pristine);

  // Intact: the write waits for the check and goes through; the start-up backup follows.
  {
    clock_->advance(1);
    auto s = core::Store::Open(clock_);
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_TRUE(core::SetConfig(**s, {{"community_name", "阳光小区"}})) << "held, then written";
    (*s)->waitForBackup();
    EXPECT_FALSE((*s)->Damaged());
    EXPECT_EQ(backupNames().size(), good_.size()) << "the oldest rotated out, a new one written";
    EXPECT_NE(backupNames(), good_);
    good_ = backupNames();
  }

  // Damaged in the log rows, which nothing on the way to opening reads.
  fs::copy_file(pristine, db(), fs::copy_options::overwrite_existing);
  {
    std::fstream f(db(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(logsEnd / 2 / 4096 * 4096));
    f << std::string(4096, '\xab');
  }
  const auto before = fs::file_size(db());
  clock_->advance(1);
  {
    auto s = core::Store::Open(clock_);
    ASSERT_TRUE(s) << "opens before the verdict";
    auto written = core::SetConfig(**s, {{"community_name", "别的小区"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, damagedMessage());
    (*s)->waitForBackup();
    ASSERT_TRUE((*s)->Damaged());
    EXPECT_EQ((*s)->Damaged()->message, damagedMessage());
  }
  EXPECT_EQ(backupNames(), good_) << "a damaged file is never backed up";
  EXPECT_EQ(fs::file_size(db()), before);

  // Through the App: every call answers the damage, and the start-up screen's restore works.
  clock_->advance(1);
  app::App a(clock_);
  a.startup();
  if (auto st = a.db()) (*st)->waitForBackup();
  auto boot = a.call("Bootstrap", "[]");
  ASSERT_FALSE(boot.ok);
  EXPECT_EQ(boot.error, "本地数据库初始化失败：" + damagedMessage());
  auto offered = a.call("StartupBackup", "[]");
  ASSERT_TRUE(offered.ok) << offered.error;
  EXPECT_NE(offered.result.find(good_.back()), std::string::npos) << offered.result;
  auto restored = a.call("RestoreStartupBackup", "[]");
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_TRUE(a.call("Bootstrap", "[]").ok);
  a.shutdown();
}

TEST_F(StartupFaults, ADiskThatFillsDuringTheBackupCostsNoGoodBackup) {
  community(3000);
  // A file size limit stands in for a full disk: the backup's copy cannot grow past 256 KiB,
  // while the start's own small writes to the -wal still fit.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 256 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  clock_->advance(1);
  auto s = core::Store::Open(clock_);
  if (s) (*s)->waitForBackup();  // the backup runs on its own thread: still under the limit
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  ASSERT_TRUE(s) << s.error().message;  // a failed backup never stops the start
  for (const auto& name : good_) EXPECT_TRUE(fs::exists(data() / "backup" / name)) << name;
  EXPECT_GE(backupNames().size(), good_.size());
}

TEST_F(StartupFaults, AnInterruptedBackupsTemporariesGoAtTheNextStart) {
  community(10);
  const fs::path dir = data() / "backup";
  const char* own[] = {".hollenby-20261101-080000.db.tmp",
                       ".hollenby-20261101-080000.db.tmp-journal"};
  const char* others[] = {".hollenby-final.db.tmp", "notes.tmp", "hollenby-20261101-080000.db.tmp"};
  for (const char* n : own) std::ofstream(dir / n) << std::string(4096, 'x');
  for (const char* n : others) std::ofstream(dir / n) << "the office's";
  clock_->advance(1);
  ASSERT_TRUE(open());
  for (const char* n : own) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const char* n : others) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_EQ(backupNames().size(), good_.size() + std::size(others));  // pruned back to 30 own
}

// A file where a folder should be: the backup folder's only costs the backup (the sign-in
// screen warns); the attachments folder's stops the start with a sentence naming it.
TEST_F(StartupFaults, AFileWhereAFolderShouldBeIsNamedInChinese) {
  community(10);
  fs::rename(data() / "backup", dir_.path() / "kept-backups");
  std::ofstream(data() / "backup") << "x";
  clock_->advance(1);
  auto s = core::Store::Open(clock_);
  ASSERT_TRUE(s) << s.error().message;
  (*s)->waitForBackup();
  const std::string what = " 处是一个文件而不是文件夹，请将该文件移走或改名后重试";
  EXPECT_EQ((*s)->Warning,
            "无法创建备份目录：" + (data() / "backup").string() + what + "；本次启动未备份数据");
  EXPECT_EQ(core::sql::scalarInt((*s)->lease().db, "SELECT COUNT(*) FROM house").value(), 1);
  s->reset();

  fs::remove_all(data() / "attachments");
  std::ofstream(data() / "attachments") << "x";
  auto refused = core::Store::Open(clock_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "无法创建附件目录：" + (data() / "attachments").string() + what);
}
