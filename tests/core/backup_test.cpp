/*
 * Exercises writing, pruning, listing, checking and restoring backups of the SQLite data file,
 * using real files and a clock moved by hand. A backup's name carries its second, and that name
 * decides whether a file is the program's own, how old it is and whether a second one would
 * collide with it. A restore goes through copy, safety backup, close, swap and reopen, and a
 * failure at any of these must leave the current rows in use. The last test covers the path where
 * the data file no longer opens and no store exists.
 */
#include "core/backup.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/dict.h"
#include "core/house.h"
#include "core/store.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using testing_support::StoreTest;

namespace {

// The folder must already exist: an ofstream does not create it, and nothing here reports a failed
// open.
void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Sorted because directory_iterator gives no fixed order.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

class BackupTest : public StoreTest {
 protected:
  // The data file itself: its backups, its damage, its disk.
  void SetUp() override { SKIP_ON_SERVER(); }
  // A failed ASSERT returns from this helper only; the calling test goes on.
  void addHouse(const std::string& room) {
    core::HouseInput h;
    h.buildingNo = "1";
    h.roomNo = room;
    ASSERT_TRUE(core::SaveHouse(store(), h));
  }
  // A failed query gives -1, which no expected count can match. The lease ends with the call, so
  // none is held when a restore follows.
  int64_t houses() {
    auto c = store().lease();
    return core::sql::scalarInt(c.db, "SELECT COUNT(*) FROM house").value_or(-1);
  }
  // A backup one second later than the last, as a person clicking would write it.
  std::string backupNow() {
    // The clock starts at 08:30:15, so the first call in a test writes hollenby-20261106-083016.db
    // and the second one ends in 083017. Without the step, a second call would be refused for its
    // taken name.
    clock_->advance(1);
    auto name = core::BackupNow(store());
    EXPECT_TRUE(name) << name.error().message;
    return name.value_or("");
  }
  // Built from dir_ and not from the store, so the path can be used while the store is closed;
  // calling store() then would open the database again.
  fs::path data() const { return dir_.path() / "data"; }
  fs::path backupDir() const { return data() / "backup"; }
};

}  // namespace

// Only the shape is checked: eight digits, a dash, six digits, lower-case prefix and extension.
// All zeros pass, although they are no date. Temporary names must fail, or a half-written file
// could be listed or restored.
TEST(BackupName, OnlyTheProgramsOwnPattern) {
  for (const char* good : {"hollenby-20261106-083015.db", "hollenby-00000000-000000.db"})
    EXPECT_TRUE(core::IsBackupName(good)) << good;
  for (const char* bad :
       {"zzz.db", "hollenby-20261106-083015.db.tmp", ".hollenby-20261106-083015.db",
        "hollenby-2026110-083015.db", "hollenby-20261106-08301a.db", "hollenby-20261106_083015.db",
        "Hollenby-20261106-083015.db", "hollenby-20261106-083015.DB"})
    EXPECT_FALSE(core::IsBackupName(bad)) << bad;
}

TEST_F(BackupTest, PrunesOnlyItsOwnNamesAndLeavesNoTemporaryFile) {
  store();  // a database first: one missing beside backups would be refused as lost
  fs::create_directories(backupDir());
  // Two-digit padding keeps the names in the pattern: day 1 gives hollenby-20261001-080000.db. The
  // content is no database, so pruning goes by name alone.
  for (int i = 1; i <= 30; ++i)
    write(backupDir() / fmt::format("hollenby-202610{:02}-080000.db", i), "x");
  write(backupDir() / "aaa.db", "the office's own copy");
  write(backupDir() / "hollenby-final.db", "the office's own copy");
  write(backupDir() / "notes.txt", "x");
  backupNow();  // 31 own names, so the oldest own one goes

  // 30 old names, 3 foreign files and the new backup make 34, less the one pruned: 33. Foreign
  // files neither count towards the limit nor get removed.
  auto names = filesIn(backupDir());
  EXPECT_EQ(names.size(), 33u);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "hollenby-20261001-080000.db") == names.end());
  for (const char* kept : {"aaa.db", "hollenby-final.db", "notes.txt",
                           "hollenby-20261002-080000.db", "hollenby-20261106-083016.db"})
    EXPECT_TRUE(fs::exists(backupDir() / kept)) << kept;
  for (const auto& n : names) EXPECT_FALSE(n.ends_with(".tmp")) << n;
  // Owner-only, like the database it copies.
  EXPECT_EQ(fs::status(backupDir() / "hollenby-20261106-083016.db").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(BackupTest, AFailedWriteLeavesNothingThatLooksLikeABackup) {
  store();
  // Fixes the second of the next backup, so its temporary name is known and can be blocked in
  // advance.
  clock_->advance(1);
  // the temporary name is taken by a folder that cannot be cleared: VACUUM INTO fails
  fs::create_directories(backupDir() / ".hollenby-20261106-083016.db.tmp" / "x");
  auto r = core::BackupNow(store());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "写入备份文件失败：请检查磁盘空间与备份目录的写入权限");
  EXPECT_FALSE(fs::exists(backupDir() / "hollenby-20261106-083016.db"));

  // a second backup in the same second keeps the first
  fs::remove_all(backupDir() / ".hollenby-20261106-083016.db.tmp");
  // The clock still shows 08:30:16 and the name is free again, so this one succeeds. The house
  // added next tells the two attempts apart: a count of 0 in the file shows that the refused call
  // did not overwrite it.
  ASSERT_TRUE(core::BackupNow(store()));
  addHouse("1");
  r = core::BackupNow(store());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "本秒内已写过一份备份，请稍后再试");
  EXPECT_EQ(
      core::InspectBackup((backupDir() / "hollenby-20261106-083016.db").string(), true)->houses, 0);
}

TEST_F(BackupTest, ListsNewestFirstWithCountsReadFromEachFile) {
  addHouse("101");
  std::string one = backupNow();
  addHouse("102");
  {
    core::OwnerInput o;
    o.houseId = 1;
    o.name = "甲";
    ASSERT_TRUE(core::SaveOwner(store(), o));
  }
  std::string two = backupNow();
  // The year 2099 puts the damaged file at the top. It is listed with its problem rather than
  // hidden, while zzz.db does not match the pattern and is left out.
  write(backupDir() / "hollenby-20991231-235959.db", "not a database");
  write(backupDir() / "zzz.db", "foreign");

  auto list = core::ListBackups(store());
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 3u);  // the damaged one, two, one (no start-up backup without an account)
  EXPECT_EQ((*list)[0].name, "hollenby-20991231-235959.db");
  EXPECT_EQ((*list)[0].problem, "文件已损坏或不是本软件的数据备份");
  EXPECT_EQ((*list)[1].name, two);
  EXPECT_EQ((*list)[1].time, "2026-11-06 08:30:17");
  // The two backups differ in both counts, 2 and 1 against 1 and 0, so figures taken from the live
  // database would fail for the older one.
  EXPECT_EQ((*list)[1].houses, 2);
  EXPECT_EQ((*list)[1].owners, 1);
  EXPECT_EQ((*list)[1].problem, "");
  EXPECT_GT((*list)[1].size, 0);
  EXPECT_EQ((*list)[2].name, one);
  EXPECT_EQ((*list)[2].houses, 1);
  EXPECT_EQ((*list)[2].owners, 0);
  // the listing opened the files read-only: nothing was added beside them
  for (const auto& n : filesIn(backupDir()))
    EXPECT_FALSE(n.ends_with("-wal") || n.ends_with("-shm") || n.ends_with("-journal")) << n;
}

TEST_F(BackupTest, NamesOutsideTheListingAreRefused) {
  std::string own = backupNow();
  write(backupDir() / "zzz.db", "x");
  write(data() / "hollenby-20261106-083015.db", "x");  // right pattern, wrong folder
  // Anything with a path in it fails the name check, even where the file exists. The last name is
  // well formed and gets as far as the lookup, hence its different message.
  const std::pair<const char*, const char*> cases[] = {
      {"../hollenby.db", "备份名称不合法"},
      {"../hollenby-20261106-083015.db", "备份名称不合法"},
      {"sub/hollenby-20261106-083015.db", "备份名称不合法"},
      {"hollenby-20261106-083015.db\\x", "备份名称不合法"},
      {"zzz.db", "备份名称不合法"},
      {"", "备份名称不合法"},
      {"hollenby-20200101-000000.db", "备份不存在：hollenby-20200101-000000.db"},
  };
  for (const auto& [name, message] : cases) {
    auto r = core::BackupPath(store().BackupDir, name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().message, message) << name;
    auto restored = core::RestoreBackup(store(), name);
    ASSERT_FALSE(restored) << name;
    EXPECT_EQ(restored.error().message, message) << name;
  }
  EXPECT_TRUE(core::BackupPath(store().BackupDir, own));
}

TEST_F(BackupTest, RestoreRoundTrip) {
  addHouse("101");
  std::string before = backupNow();
  addHouse("102");  // the wrong batch
  addHouse("103");

  // no new second: the safety backup takes the next free one instead of refusing
  auto r = core::RestoreBackup(store(), before);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->restored.name, before);
  // The backup being restored already holds 08:30:16 and the clock still shows that second, so the
  // safety backup moves on to 08:30:17.
  EXPECT_EQ(r->safetyBackup, "hollenby-20261106-083017.db");
  EXPECT_EQ(r->restored.houses, 1);
  EXPECT_EQ(houses(), 1);  // the rows written after the backup are gone
  // the safety backup holds them
  auto safety = core::InspectBackup((backupDir() / r->safetyBackup).string(), true);
  ASSERT_TRUE(safety);
  EXPECT_EQ(safety->houses, 3);
  EXPECT_TRUE(fs::exists(backupDir() / before));  // the backup itself stays

  // the store goes on working on the restored file, with its settings
  addHouse("104");
  // One restored house plus room 104.
  EXPECT_EQ(houses(), 2);
  auto c = store().lease();
  // SQLite keeps foreign_keys per connection and has it off by default, so the reopened connection
  // must switch it on again.
  EXPECT_EQ(core::sql::scalarInt(c.db, "PRAGMA foreign_keys").value_or(-1), 1);
  EXPECT_EQ(core::GetSettings(store())->receiptPrefix, "SF");
  // No working copy of the restore may stay in the data folder.
  for (const auto& n : filesIn(data())) EXPECT_FALSE(n.starts_with(".hollenby")) << n;
}

TEST_F(BackupTest, ARestoreThatFailsAtAnyStepLeavesTheDatabaseAsItWas) {
  addHouse("101");
  std::string before = backupNow();
  addHouse("102");
  const core::RestoreStep steps[] = {core::RestoreStep::Copy, core::RestoreStep::SafetyBackup,
                                     core::RestoreStep::Close, core::RestoreStep::Swap,
                                     core::RestoreStep::Reopen};
  for (auto failing : steps) {
    clock_->advance(1);
    // The hook is called at the steps of the restore; an error returned from it makes that step
    // fail. Its text must come through at the end of the message.
    auto r = core::RestoreBackup(store(), before, [&](core::RestoreStep s) -> core::Status {
      if (s == failing) return core::fail("模拟故障");
      return {};
    });
    ASSERT_FALSE(r) << static_cast<int>(failing);
    EXPECT_TRUE(r.error().message.find("当前数据未作任何更改：模拟故障") != std::string::npos)
        << r.error().message;
    // The backup holds one house and the live file two, so a count of 1 would mean the swap had
    // gone through.
    EXPECT_EQ(houses(), 2) << static_cast<int>(failing);
    // Room numbers starting with 2 let the DELETE below remove just this row, which brings the
    // count back to 2 for the next round.
    addHouse("2" + std::to_string(static_cast<int>(failing)));  // still writable
    EXPECT_EQ(houses(), 3);
    auto c = store().lease();
    ASSERT_TRUE(c.db.exec("DELETE FROM house WHERE room_no LIKE '2%'"));
    for (const auto& n : filesIn(data())) EXPECT_FALSE(n.starts_with(".hollenby")) << n;
  }
  clock_->advance(1);
  // Without the hook the same backup restores, so the failures came from the injected errors and
  // left the backup usable.
  EXPECT_TRUE(core::RestoreBackup(store(), before));
  EXPECT_EQ(houses(), 1);
}

TEST_F(BackupTest, ADamagedBackupIsNotRestored) {
  addHouse("101");
  // Name and location are valid, so the refusal must come from reading the content.
  write(backupDir() / "hollenby-20261107-000000.db", std::string(8192, 'x'));
  auto r = core::RestoreBackup(store(), "hollenby-20261107-000000.db");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "所选备份不能用于恢复：备份文件已损坏");
  EXPECT_EQ(houses(), 1);
}

TEST_F(BackupTest, StartupRestoreTakesTheNewestSoundBackupAndKeepsTheDamagedFile) {
  addHouse("101");
  std::string good = backupNow();
  addHouse("102");
  // The newest name is damaged as well, so the search must go past it to the older, sound one.
  write(backupDir() / "hollenby-20261107-000000.db", "damaged too");
  std::string dataDir = store().DataDir;

  // a sound database is not replaced from the start-up screen
  EXPECT_FALSE(core::StartupBackup(dataDir)->has_value());
  // The store is closed before its file is overwritten; dataDir was copied above because the path
  // is needed without it.
  store_.reset();
  write(data() / "hollenby.db", std::string(4096, 'z'));
  EXPECT_FALSE(core::Store::Open(clock_));

  // Two layers: the outer result says whether the search worked, the inner optional whether there
  // is something to offer. For a sound database the inner one was empty.
  auto found = core::StartupBackup(dataDir);
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->name, good);
  EXPECT_EQ((*found)->houses, 1);

  auto restored = core::RestoreAtStartup(dataDir, clock_->now());
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(restored->name, good);
  EXPECT_TRUE(fs::exists(data() / "hollenby.db.damaged-20261106-083016"));
  // store() opens the database anew here. Room 102 was added after the backup and is gone.
  EXPECT_EQ(houses(), 1);
}
