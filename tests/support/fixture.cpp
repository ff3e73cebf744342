/*
 * Gives each test its own data folder, clock, time zone and, on PostgreSQL, its own database, then
 * drives the app through JSON calls. The environment variables carry the settings to the store, so
 * they must be set before a store is opened or the app is started. The constructor of StoreTest
 * sets them and its destructor clears the folder and database settings again. On a server the
 * database is a copy of a shared template, which the first process to need it builds under a lock.
 * Failures are reported as gtest expectations and the helpers then return an empty value where
 * they can.
 */
#include "support/fixture.h"
#include "core/db.h"
#include "core/log.h"
#include "core/store.h"

#include <unistd.h>

#include <cstdlib>
#include <random>

namespace fs = std::filesystem;

namespace testing_support {

// The fields are read as local time, so the result depends on TZ; StoreTest sets it before its
// first call.
std::time_t At(int y, int mo, int d, int h, int mi, int s) {
  return core::fromLocal({y, mo, d, h, mi, s});
}

TempDir::TempDir() {
  std::random_device rd;
  // Two random numbers in the name keep test processes that run side by side out of each other's
  // folders.
  path_ =
      fs::temp_directory_path() / ("hollenby-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload does not throw on a file it cannot delete; an exception leaving a
  // destructor would end the whole test run.
  fs::remove_all(path_, ec);
}

std::string TestServer() {
  // getenv gives null for an unset variable, which must not reach the std::string constructor.
  const char* s = std::getenv("HOLLENBY_TEST_PG");
  return s ? s : "";
}

bool OnServer() {
  return !TestServer().empty();
}

void RunOnServer(const std::string& sql) {
  core::sql::Db db;
  // It connects to the postgres database because PostgreSQL cannot drop the database a session is
  // connected to, nor copy a template that others are using.
  auto ok = db.connect(TestServer() + " dbname=postgres");
  if (ok) ok = db.exec(sql);
  EXPECT_TRUE(ok) << sql << ": " << (ok ? "" : ok.error().message + " " + ok.error().detail);
}

void RefuseInserts(core::sql::Db& db, const std::string& name, const std::string& table,
                   const std::string& when, const std::string& message) {
  // SQLite takes the condition in the trigger's WHEN, while PostgreSQL needs a function to raise
  // the error and tests the condition inside it. All the arguments are pasted in unescaped, so a
  // single quote in the message has to be doubled by the caller.
  std::string sql =
      db.engine() == core::sql::Engine::SQLite
          ? "CREATE TRIGGER " + name + " BEFORE INSERT ON " + table + " WHEN " + when +
                " BEGIN SELECT RAISE(ABORT, '" + message + "'); END"
          : "CREATE FUNCTION " + name + "_fn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " +
                when + " THEN RAISE EXCEPTION '" + message + "'; END IF; RETURN NEW; END $$; " +
                "CREATE TRIGGER " + name + " BEFORE INSERT ON " + table +
                " FOR EACH ROW EXECUTE FUNCTION " + name + "_fn()";
  auto ok = db.exec(sql);
  EXPECT_TRUE(ok) << sql << ": " << (ok ? "" : ok.error().message);
}

void AllowInserts(core::sql::Db& db, const std::string& name, const std::string& table) {
  // PostgreSQL trigger names belong to their table, so DROP TRIGGER must name it there; SQLite's
  // syntax has no ON.
  auto ok =
      db.exec(db.engine() == core::sql::Engine::SQLite ? "DROP TRIGGER " + name
                                                       : "DROP TRIGGER " + name + " ON " + table);
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().message);
}

namespace {

// A database with the schema and the seed, made once per test server (the first test that
// finds none makes it, the others wait on the lock) and copied for each test: a copy costs a
// fraction of creating the schema anew. A test's store finds the schema's fingerprint there
// and migrates nothing; one that opens a store of its own still seeds what is missing.
std::string serverTemplate() {
  // Remembered for the life of the process, so later tests skip the lock and the lookup.
  static std::string name;
  if (!name.empty()) return name;
  core::sql::Db db;
  auto ok = db.connect(TestServer() + " dbname=postgres");
  // The lock belongs to this connection, so it is also released if the process dies. Without it
  // two processes could both find no template and both build one. If it cannot be had, the test
  // copies PostgreSQL's stock template1 instead.
  if (ok) ok = db.exec("SELECT pg_advisory_lock(5114)");
  if (!ok) return "template1";
  auto made = core::sql::scalarInt(
      db, "SELECT COUNT(*) FROM pg_database WHERE datname = 'hollenby_template'");
  // The template is built under a _new name and renamed last. A process killed midway leaves only
  // the _new database, which the next builder drops.
  if (made && *made == 0) {
    (void)db.exec("DROP DATABASE IF EXISTS hollenby_template_new");
    (void)db.exec("CREATE DATABASE hollenby_template_new");
    {
      // The block closes the store before the rename, which PostgreSQL refuses while anyone is
      // connected to the database. The store is declared after the folder and so goes first.
      TempDir dir;
      setenv("HOLLENBY_DATA_DIR", (dir.path() / "data").c_str(), 1);
      setenv("HOLLENBY_DATABASE_URL", (TestServer() + " dbname=hollenby_template_new").c_str(), 1);
      auto clock = std::make_shared<core::FixedClock>(At(2026, 11, 6, 8, 30, 15));
      auto store = core::Store::Open(clock);
      EXPECT_TRUE(store) << (store ? "" : store.error().message);
    }
    (void)db.exec("ALTER DATABASE hollenby_template_new RENAME TO hollenby_template");
  }
  (void)db.exec("SELECT pg_advisory_unlock(5114)");
  name = "hollenby_template";
  return name;
}

}  // namespace

StoreTest::StoreTest() {
  // POSIX writes the offset with its sign reversed: CST-8 is eight hours ahead of UTC.
  setenv("TZ", "CST-8", 1);
  tzset();
  // Building the template points both environment variables at its own folder and database, so it
  // has to run before they are set for the test.
  const std::string copied = OnServer() ? serverTemplate() : "";  // before the test's folder
  setenv("HOLLENBY_DATA_DIR", (dir_.path() / "data").c_str(), 1);
  clock_ = std::make_shared<core::FixedClock>(At(2026, 11, 6, 8, 30, 15));
  if (OnServer()) {
    static int serial = 0;
    // The process id separates parallel processes and the serial separates tests within one, as in
    // t4711_1 and t4711_2.
    database_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    RunOnServer("CREATE DATABASE " + database_ + " TEMPLATE " + copied);
    setenv("HOLLENBY_DATABASE_URL", (TestServer() + " dbname=" + database_).c_str(), 1);
  }
}

StoreTest::~StoreTest() {
  // The store is closed before its database is dropped. An AppTest's app is gone by now, as
  // members of a derived class are destroyed first; FORCE ends any connection still left.
  store_.reset();
  unsetenv("HOLLENBY_DATA_DIR");
  if (!database_.empty()) {
    unsetenv("HOLLENBY_DATABASE_URL");
    RunOnServer("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
  }
}

std::unique_ptr<core::Store> StoreTest::open() {
  // Each call opens another store on the same folder and database, owned by the caller and
  // separate from the one store() keeps.
  auto s = core::Store::Open(clock_);
  EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().message);
  if (!s) return nullptr;
  (*s)->waitForBackup();  // tests look into the backup folder right after a start
  return std::move(*s);
}

core::Store& StoreTest::store() {
  if (!store_) store_ = open();
  return *store_;
}

// The base class has already set the environment and the clock. The app is only constructed here,
// so a test can still prepare the folder before start().
AppTest::AppTest() : app_(std::make_unique<app::App>(clock_)) {}

void AppTest::start() {
  app_->startup();
}

app::Reply AppTest::call(const std::string& op, const std::string& args) {
  // The text goes through unparsed, so a test can also send malformed arguments, which ok() and
  // err() cannot.
  return app_->call(op, args);
}

nlohmann::json AppTest::ok(const std::string& op, const nlohmann::json& args) {
  auto r = app_->call(op, args.dump());
  EXPECT_TRUE(r.ok) << op << ": " << r.error;
  return r.ok ? nlohmann::json::parse(r.result) : nlohmann::json();
}

std::string AppTest::err(const std::string& op, const nlohmann::json& args) {
  auto r = app_->call(op, args.dump());
  EXPECT_FALSE(r.ok) << op << " unexpectedly succeeded: " << r.result;
  return r.error;
}

void AppTest::createAdmin() {
  ok("CreateFirstAdmin", {"admin", "系统管理员", "admin123"});
}

void AppTest::signInAs(const std::string& username, const std::string& role,
                       const std::string& perms) {
  auto s = app_->currentSession();
  // The admin from createAdmin() must exist. Signing in is skipped when the current session
  // already has the administrator role.
  if (!s || s->role != "管理员") ok("Login", {"admin", "admin123"});
  // The outer braces make the argument array, the next pair its one object, the inner ones that
  // object's key and value pairs.
  ok("CreateUser", {{{"username", username},
                     {"name", username + "名"},
                     {"role", role},
                     {"password", "secret123"},
                     {"perms", perms}}});
  ok("Login", {username, "secret123"});
}

std::vector<std::string> AppTest::logRows() {
  auto store = app_->db();
  EXPECT_TRUE(store.has_value());
  std::vector<std::string> out;
  if (!store) return out;
  core::Query q;
  auto rows = core::ListLogs(**store, q);
  EXPECT_TRUE(rows.has_value());
  // The list comes newest first, so walking it backwards gives the order in which things happened.
  for (auto it = rows->list.rbegin(); it != rows->list.rend(); ++it)
    out.push_back(it->action + "|" + it->target + "|" + it->remark + "|" + it->username + "|" +
                  it->role + "|" + it->result);
  return out;
}

}  // namespace testing_support
