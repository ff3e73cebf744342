// Test support: a fresh data folder per test, a fixed clock in a fixed time zone,
// and helpers to call the App the way the page does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.h"
#include "core/clock.h"
#include "core/db.h"

// core::Store is only declared here (app/app.h): a test that reads the store's own members
// (DBPath, DataDir, ...) includes core/store.h itself, so an edit of store.h does not rebuild
// every test.

namespace testing_support {

// 2026-11-06 08:30:15 in the fixture's time zone (UTC+8).
std::time_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);

// A temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The test server's connection settings ("host=... user=...") when the tests run on
// PostgreSQL (HOLLENBY_TEST_PG, set by CTest for the pg: copies of each test); "" on SQLite.
std::string TestServer();
bool OnServer();
// Runs one statement on the test server's maintenance database (CREATE/DROP DATABASE).
void RunOnServer(const std::string& sql);

// Skips a test about the data file itself (backups of it, damage, a full disk) on the server,
// which keeps no such file.
#define SKIP_ON_SERVER()                                                                      \
  do {                                                                                        \
    if (::testing_support::OnServer()) GTEST_SKIP() << "about the SQLite file, not a server"; \
  } while (0)

// A fault for a test to meet: every insert into `table` for which `when` holds (NEW.column
// ...) fails with `message`, on either engine; AllowInserts takes it away again.
void RefuseInserts(core::sql::Db& db, const std::string& name, const std::string& table,
                   const std::string& when, const std::string& message);
void AllowInserts(core::sql::Db& db, const std::string& name, const std::string& table);

// Sets HOLLENBY_DATA_DIR to a fresh folder and fixes TZ; opens stores on demand. On the server
// each test gets a fresh database of its own (HOLLENBY_DATABASE_URL), dropped at its end.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest();
  ~StoreTest() override;
  std::unique_ptr<core::Store> open();  // fails the test when Open fails
  core::Store& store();                 // opened once, lazily

  TempDir dir_;
  std::shared_ptr<core::FixedClock> clock_;
  std::unique_ptr<core::Store> store_;
  std::string database_;  // the server database of this test
};

// An App started on a fresh data folder, with helpers to call operations.
class AppTest : public StoreTest {
 protected:
  AppTest();
  void start();  // startup(), once
  // Calls op with a JSON array text; returns the reply.
  app::Reply call(const std::string& op, const std::string& args = "[]");
  // Calls and expects success; returns the parsed result.
  nlohmann::json ok(const std::string& op, const nlohmann::json& args = nlohmann::json::array());
  // Calls and expects failure; returns the error text.
  std::string err(const std::string& op, const nlohmann::json& args = nlohmann::json::array());
  // Creates the first administrator "admin" / "admin123" (signed in afterwards).
  void createAdmin();
  // Creates an account (as the admin) and signs in as it.
  void signInAs(const std::string& username, const std::string& role,
                const std::string& perms = "");
  // Reads rows of op_log as "action|target|remark|username|role|result", oldest first.
  std::vector<std::string> logRows();

  std::unique_ptr<app::App> app_;
};

}  // namespace testing_support
