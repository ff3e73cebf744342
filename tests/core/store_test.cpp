/*
 * Checks what a start does to the data folder: it creates the schema and seed rows, clears old log
 * rows, writes and prunes backups, sets file modes and names the step that failed. Each open()
 * stands for one start of the program, and the clock moves only when a test advances it. Backup
 * names carry that clock to the second, so a start that should write a new backup needs an
 * advance(1) before it. Tests that depend on the database file itself are skipped on the server.
 * The tables at the end cover paging and number parsing, and the last test attachment paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <fstream>
#include <future>

#include "core/backup.h"
#include "core/db.h"
#include "core/store.h"
#include "core/text.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Reads through a connection of its own. A failed query is reported and gives -1, which no
// COUNT(*) returns, so the caller's comparison fails too.
int64_t count(core::Store& s, const std::string& sql) {
  core::sql::Db db;
  EXPECT_TRUE(s.Connect(db));
  auto n = core::sql::scalarInt(db, sql);
  EXPECT_TRUE(n.has_value()) << sql;
  return n.value_or(-1);
}

// Lists every file in the backup folder, not only the store's own backups. A directory is read in
// no fixed order, so the names are sorted; as they carry the date and time, the oldest backup
// comes first.
std::vector<std::string> backups(const core::Store& s) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(s.BackupDir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// One byte is no database, but these tests only look at the file's name and whether it is there.
void touch(const fs::path& p) {
  std::ofstream(p) << "x";
}

}  // namespace

// Tests that start the store, often several times on the same folder. An ASSERT inside
// withAccount() returns only from the helper, not from the test that called it.
class OpenTest : public StoreTest {
 protected:
  // A database that holds an account, so that starts back it up; no backup is written yet.
  void withAccount() {
    // The store is local and closes on return, so the caller's next open() is a new start that
    // finds the account.
    auto s = open();
    ASSERT_TRUE(s);
    core::sql::Db db;
    ASSERT_TRUE(s->Connect(db));
    ASSERT_TRUE(
        db.exec("INSERT INTO sys_user(username, name, role, password_hash, created_at) "
                "VALUES ('admin', '管理员', '管理员', 'x', 'x')"));
    ASSERT_TRUE(backups(*s).empty());
  }
};

// Three starts on one folder: the first on nothing, the second inside withAccount(), the third
// with an account present. Only the third has something to back up.
TEST_F(OpenTest, EmptyFolderTwiceCreatesSchemaAndSeedOnceAndBacksUpOnlyWithAnAccount) {
  auto first = open();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->DataDir, (dir_.path() / "data").string());
  EXPECT_TRUE(fs::is_directory(first->AttachmentDir));
  // No account yet: a copy of an empty database would push a good backup out of the 30.
  EXPECT_EQ(backups(*first), std::vector<std::string>{});
  first.reset();
  withAccount();

  // From 08:30:15 to 08:30:16, the time in the backup's name below.
  clock_->advance(1);
  auto second = open();
  ASSERT_TRUE(second);
  // The server keeps its own backups: a start there writes no file.
  EXPECT_EQ(backups(*second), OnServer() ? std::vector<std::string>{}
                                         : std::vector<std::string>{"hollenby-20261106-083016.db"});
  // The counts are taken after the third start, so seed rows inserted again at each start would
  // show here as larger numbers.
  EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM schema_version"), 1);
  EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM fee_item"), 6);
  EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM dict"), 27);
  EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM config"), 7);
  // The same tables and named indexes on both engines (each engine names the indexes of a
  // UNIQUE column or a primary key itself).
  EXPECT_EQ(count(*second, OnServer() ? "SELECT COUNT(*) FROM pg_tables WHERE schemaname = "
                                        "'public'"
                                      : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite_%'"),
            25);
  core::sql::Db db;
  ASSERT_TRUE(second->Connect(db));
  // Both engines must give one and the same list. COLLATE "C" sorts by bytes as SQLite does by
  // default, and PostgreSQL's own _pkey and _key names are left out. The backslash makes the
  // underscore literal there; plain LIKE in SQLite has no escape character.
  core::sql::Stmt st(db, OnServer() ? "SELECT indexname FROM pg_indexes WHERE schemaname = "
                                      "'public' AND indexname NOT LIKE '%\\_pkey' AND indexname "
                                      "NOT LIKE '%\\_key' ORDER BY indexname COLLATE \"C\""
                                    : "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> indexes;
  ASSERT_TRUE(core::sql::forEach(st, [&](auto& s) { indexes.push_back(s.text(0)); }));
  // Any index added, renamed or dropped in the schema has to be changed in this list too, in
  // sorted place.
  EXPECT_EQ(core::join(indexes, " "),
            "idx_day_close_method idx_fee_amounts idx_fee_created idx_fee_house "
            "idx_fee_house_amounts idx_fee_item idx_fee_owing idx_fee_partial idx_fee_paydate "
            "idx_fee_period idx_fee_receipt idx_fee_settled idx_fee_unpaid idx_house_natural "
            "idx_ledger_date idx_ledger_sums idx_log_action idx_log_time idx_log_username "
            "idx_meter_house idx_meter_reading_period idx_owner_house idx_owner_phone "
            "idx_owner_principal idx_payline_fee "
            "idx_payline_payment idx_payment_cashier idx_payment_date idx_payment_house "
            "idx_payment_receipt idx_payment_sums idx_payment_valid idx_urge_fee "
            "idx_vehicle_parking idx_visitor_inside idx_visitor_time idx_wo_created "
            "idx_wo_status uk_day_close uk_dict uk_fee uk_house uk_meter_no "
            "uk_meter_reading uk_payment_receipt");
}

TEST_F(OpenTest, ConnectionSettings) {
  SKIP_ON_SERVER();
  auto& s = store();
  // WAL mode is recorded in the database file, so a plain connection that sets nothing itself
  // still reports it.
  core::sql::Db probe;  // a second reader sees the file in WAL mode
  ASSERT_TRUE(probe.open(s.DBPath));
  core::sql::Stmt st(probe, "PRAGMA journal_mode");
  ASSERT_TRUE(st.step().value_or(false));
  EXPECT_EQ(st.text(0), "wal");
}

// House 1 has an owner and house 2 a fee. The fee blocks the deletion of its house, while the
// owner is deleted along with his. SQLite checks this only on connections that turned foreign keys
// on, so the test also covers what Connect() sets up.
TEST_F(OpenTest, ForeignKeysRestrictFeesAndCascadeOwners) {
  auto& s = store();
  core::sql::Db db;
  ASSERT_TRUE(s.Connect(db));
  ASSERT_TRUE(
      db.exec("INSERT INTO house(id, building_no, unit_no, room_no, created_at) "
              "VALUES (1, '1', '', '101', 'x'), (2, '1', '', '102', 'x');"
              "INSERT INTO owner(house_id, name, created_at) VALUES (1, 'a', 'x');"
              "INSERT INTO fee_record(house_id, item_id, period, created_at, updated_at) "
              "VALUES (2, 1, '2026-11', 'x', 'x');"));
  EXPECT_FALSE(db.exec("DELETE FROM house WHERE id = 2"));
  EXPECT_TRUE(db.exec("DELETE FROM house WHERE id = 1"));
  EXPECT_EQ(core::sql::scalarInt(db, "SELECT COUNT(*) FROM owner").value(), 0);
}

// Pruning counts only files named like the store's own backups. The two other files stay through
// both starts and take no place among the 30.
TEST_F(OpenTest, KeepsThirtyOfItsOwnBackupsAndNeverCountsOtherFiles) {
  SKIP_ON_SERVER();
  withAccount();
  fs::path backup = dir_.path() / "data" / "backup";
  fs::create_directories(backup);
  // The names run from 1 to 29 October, all older than the clock's 6 November, so they are the
  // first to go.
  for (int i = 1; i <= 29; ++i) touch(backup / fmt::format("hollenby-202610{:02}-080000.db", i));
  touch(backup / "zzz.db");
  touch(backup / "notes.txt");
  auto s = open();
  ASSERT_TRUE(s);
  // 29 old + the new one = 30 of its own: nothing goes, and zzz.db does not count
  EXPECT_EQ(backups(*s).size(), 32u);
  EXPECT_EQ(backups(*s).front(), "hollenby-20261001-080000.db");
  s.reset();
  // This start writes backup number 31, so the oldest, of 1 October, is removed: 30 of its own and
  // the two other files make 32 again.
  clock_->advance(1);
  s = open();
  auto names = backups(*s);
  EXPECT_EQ(names.size(), 32u);
  EXPECT_EQ(names.front(), "hollenby-20261002-080000.db");
  EXPECT_TRUE(fs::exists(backup / "zzz.db"));
  EXPECT_TRUE(fs::exists(backup / "notes.txt"));
  EXPECT_TRUE(fs::exists(backup / "hollenby-20261106-083015.db"));
}

// The clock stands still between the two starts, so both backups would be named
// hollenby-20261106-083015.db.
TEST_F(OpenTest, SecondStartInTheSameSecondKeepsTheFirstBackup) {
  SKIP_ON_SERVER();
  withAccount();
  open().reset();
  auto s = open();  // the name is taken: the first is kept, the failure ignored
  ASSERT_TRUE(s);
  EXPECT_EQ(backups(*s).size(), 1u);
}

TEST_F(OpenTest, LogCleanupKeepsRowsOfTheExactCutOffSecond) {
  {
    auto s = open();
    ASSERT_TRUE(s);
    core::sql::Db db;
    ASSERT_TRUE(s->Connect(db));
    // now is 2026-11-06 08:30:15: the cut-off is 2026-08-06 08:30:15
    ASSERT_TRUE(
        db.exec("INSERT INTO op_log(log_time) VALUES ('2026-08-06 08:30:14'), "
                "('2026-08-06 08:30:15'), ('2026-10-01 00:00:00')"));
  }
  clock_->advance(1);  // 08:30:16: cut-off moves one second on
  auto s = open();
  // The cut-off is now 2026-08-06 08:30:16. Both August rows lie before it and are deleted; only
  // the October row is left.
  EXPECT_EQ(count(*s, "SELECT COUNT(*) FROM op_log"), 1);
  EXPECT_EQ(count(*s, "SELECT COUNT(*) FROM op_log WHERE log_time = '2026-10-01 00:00:00'"), 1);
}

// Holds a backup half-way with two promises, writes a row meanwhile, then lets it finish. The copy
// must contain that row, and the write must not have had to wait for the backup.
TEST_F(OpenTest, TheStartupBackupRunsBesideCallsAndHoldsWhatWasCommitted) {
  SKIP_ON_SERVER();
  withAccount();
  auto s = open();
  ASSERT_TRUE(s);
  clock_->advance(1);
  std::promise<void> paused, resume;
  // The hook runs within the backup: it reports that it got there and blocks until released. It
  // may run only once, as a second set_value() would throw, and it uses the promises by reference,
  // so they must live until the backup has ended.
  s->startBackup([&] {
    paused.set_value();
    resume.get_future().wait();
  });
  paused.get_future().wait();
  {
    // While the backup is under way the connection is free: a call writes and commits.
    auto c = s->lease();
    ASSERT_TRUE(
        c.db.exec("INSERT INTO house(building_no, unit_no, room_no, created_at) "
                  "VALUES ('1', '1', '101', '2026-11-06 08:30:16')"));
  }
  // Released only after the insert is committed and the lease given back. Waiting for the backup
  // before this line would never return.
  resume.set_value();
  s->waitForBackup();
  ASSERT_EQ(backups(*s), (std::vector<std::string>{"hollenby-20261106-083015.db",
                                                   "hollenby-20261106-083016.db"}));
  // The database had no house when the backup began, so the one counted here is the row written
  // during the pause.
  auto info = core::InspectBackup(s->BackupDir + "/hollenby-20261106-083016.db", true);
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->houses, 1);
}

TEST_F(OpenTest, CleanupMonthArithmeticRollsOver) {
  // 31 May minus three months: 31 February rolls into March (3 March, 2 March in a leap year).
  EXPECT_EQ(core::formatNow(core::addMonths(At(2026, 5, 31, 10, 0, 0), -3)), "2026-03-03 10:00:00");
  EXPECT_EQ(core::formatNow(core::addMonths(At(2028, 5, 31, 10, 0, 0), -3)), "2028-03-02 10:00:00");
  // January minus three months crosses into the year before; day 15 exists in October, so nothing
  // rolls over.
  EXPECT_EQ(core::formatNow(core::addMonths(At(2026, 1, 15, 0, 0, 0), -3)), "2025-10-15 00:00:00");
}

TEST_F(OpenTest, UnusableDataFolderReportsWhichStepFailed) {
  SKIP_ON_SERVER();
  // No folder can be created below a plain file, whatever rights the test runs with.
  touch(dir_.path() / "file");
  setenv("HOLLENBY_DATA_DIR", (dir_.path() / "file" / "data").c_str(), 1);
  auto s = core::Store::Open(clock_);
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().message.starts_with("无法创建数据目录：")) << s.error().message;
  // The message must go on after the prefix, so that the cause is told and not just the step.
  EXPECT_GT(s.error().message.size(), std::string("无法创建数据目录：").size());
}

TEST_F(OpenTest, NewFilesAndFoldersAreOwnerOnlyAndExistingFoldersKeepTheirMode) {
  SKIP_ON_SERVER();
  // Residents' ID numbers and phones: nothing new is readable by other local accounts, even
  // under a permissive umask. A folder the office set up itself keeps its mode.
  mode_t old = ::umask(0);
  fs::path data = dir_.path() / "data";
  fs::create_directories(data / "attachments");
  fs::permissions(data / "attachments", fs::perms::owner_all | fs::perms::group_all);
  // Two missing levels, because the folder in between must be created as private as the last one.
  setenv("HOLLENBY_DATA_DIR", (data / "deep" / "er").c_str(), 1);
  auto s = open();
  ::umask(old);
  ASSERT_TRUE(s);
  // Keeps the permission bits only; st_mode also holds the file type.
  auto mode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  };
  for (const auto& dir :
       {data / "deep", data / "deep" / "er", fs::path(s->AttachmentDir), fs::path(s->BackupDir)})
    EXPECT_EQ(mode(dir), 0700u) << dir;
  // SQLite normally removes -wal and -shm when the last connection closes, so they are looked at
  // while the store is open.
  for (const auto& file : {s->DBPath, s->DBPath + "-wal", s->DBPath + "-shm"})
    EXPECT_EQ(mode(file), 0600u) << file;

  // Now the start finds attachments already there with 0770 and leaves it so, while backup is
  // missing and is created as 0700.
  setenv("HOLLENBY_DATA_DIR", data.c_str(), 1);
  auto existing = open();
  ASSERT_TRUE(existing);
  EXPECT_EQ(mode(data / "attachments"), 0770u);
  EXPECT_EQ(mode(data / "backup"), 0700u);
}

TEST_F(OpenTest, DatabasePathThatIsAFolderFailsToOpen) {
  SKIP_ON_SERVER();
  // The data folder itself is fine here, so the start gets as far as opening the database and
  // fails at that step.
  fs::create_directories(dir_.path() / "data" / "hollenby.db");
  auto s = core::Store::Open(clock_);
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().message.starts_with("无法打开数据库：")) << s.error().message;
}

TEST_F(OpenTest, EmptyDataDirVariableCountsAsUnset) {
  // Set but empty: the folder must come from XDG_CONFIG_HOME, with Hollenby added to it.
  setenv("HOLLENBY_DATA_DIR", "", 1);
  setenv("XDG_CONFIG_HOME", (dir_.path() / "cfg").c_str(), 1);
  auto dir = core::ResolveDataDir();
  // The environment belongs to the whole process, so the variable is removed before an ASSERT can
  // leave the test.
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, (dir_.path() / "cfg" / "Hollenby").string());
  setenv("HOLLENBY_DATA_DIR", " rel ", 1);  // used unchanged
  EXPECT_EQ(core::ResolveDataDir().value(), " rel ");
}

// The offset is (page - 1) * size, so page 3 of 20 starts at 40. Pages below 1 count as the first,
// and a size of 0 or less gives no clause at all, which means every row. For INT64_MAX the product
// would overflow; it stops at the largest int64 instead.
TEST(PageClause, Table) {
  struct Case {
    int64_t page, size;
    const char* want;
  } cases[] = {
      {0, 20, " LIMIT 20 OFFSET 0"},
      {3, 20, " LIMIT 20 OFFSET 40"},
      {-2, 5, " LIMIT 5 OFFSET 0"},
      {4, 0, ""},
      {1, -1, ""},
      {INT64_MAX, 20, " LIMIT 20 OFFSET 9223372036854775807"},
  };
  for (const auto& c : cases) {
    core::Query q;
    q.page = c.page;
    q.size = c.size;
    EXPECT_EQ(core::pageClause(q), c.want) << c.page << "/" << c.size;
  }
}

// 7 is the default passed in, and no valid text in the table parses to it, so a 7 always means the
// text was refused. Blanks around the number and one sign are accepted. A fraction, a trailing
// letter, a second sign or a number too large for int64 gives the default, not a part of the
// number or the nearest limit.
TEST(ParseIntDefault, Table) {
  struct Case {
    const char* text;
    int64_t want;
  } cases[] = {{" 15 ", 15},
               {"abc", 7},
               {"", 7},
               {"-3", -3},
               {"+4", 4},
               {"1.5", 7},
               {"99999999999999999999", 7},
               {"12a", 7},
               {"--1", 7},
               {"+-5", 7}};
  for (const auto& c : cases) EXPECT_EQ(core::ParseIntDefault(c.text, 7), c.want) << c.text;
}

// The stored form may start with a slash or not; both lead to the same file under AttachmentDir.
TEST_F(OpenTest, AttachmentPathResolvesBothForms) {
  auto& s = store();
  EXPECT_EQ(s.AttachmentPath("attachments/a.png"), s.AttachmentPath("/attachments/a.png"));
  EXPECT_EQ(s.AttachmentPath("attachments/a.png"), s.AttachmentDir + "/a.png");
  EXPECT_EQ(s.AttachmentPath("//attachments/a.png"),
            s.AttachmentDir + "/a.png");  // joined, not absolute
  // Dot-dot parts are resolved in the result: one step up from attachments is the data folder,
  // where the database lies.
  EXPECT_EQ(s.AttachmentPath("attachments/../hollenby.db"), s.DBPath);
}
