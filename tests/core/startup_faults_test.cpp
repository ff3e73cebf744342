// Start-up against a broken data folder: an emptied database, a damaged one, one that is no
// database at all, and a disk that fills during the backup. None may cost a good backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fmt/format.h>

#include <fstream>

#include "core/sqlite.h"
#include "core/store.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

class StartupFaults : public StoreTest {
 protected:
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

TEST_F(StartupFaults, AnEmptiedDatabaseOpensNewAndPushesOutNoBackup) {
  community(10);
  std::ofstream(db(), std::ios::trunc).close();  // 0 bytes
  for (int start = 0; start < 31; ++start) {
    clock_->advance(1);
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(core::sql::scalarInt(s->lease().db, "SELECT COUNT(*) FROM sys_user").value(), 0);
  }
  EXPECT_EQ(backupNames(), good_);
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
