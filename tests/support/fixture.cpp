#include "support/fixture.h"
#include "core/log.h"
#include "core/store.h"

#include <cstdlib>
#include <random>

namespace fs = std::filesystem;

namespace testing_support {

std::time_t At(int y, int mo, int d, int h, int mi, int s) {
  return core::fromLocal({y, mo, d, h, mi, s});
}

TempDir::TempDir() {
  std::random_device rd;
  path_ =
      fs::temp_directory_path() / ("hollenby-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

StoreTest::StoreTest() {
  setenv("TZ", "CST-8", 1);
  tzset();
  setenv("HOLLENBY_DATA_DIR", (dir_.path() / "data").c_str(), 1);
  clock_ = std::make_shared<core::FixedClock>(At(2026, 11, 6, 8, 30, 15));
}

StoreTest::~StoreTest() {
  unsetenv("HOLLENBY_DATA_DIR");
}

std::unique_ptr<core::Store> StoreTest::open() {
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

AppTest::AppTest() : app_(std::make_unique<app::App>(clock_)) {}

void AppTest::start() {
  app_->startup();
}

app::Reply AppTest::call(const std::string& op, const std::string& args) {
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
  if (!s || s->role != "管理员") ok("Login", {"admin", "admin123"});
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
  for (auto it = rows->list.rbegin(); it != rows->list.rend(); ++it)
    out.push_back(it->action + "|" + it->target + "|" + it->remark + "|" + it->username + "|" +
                  it->role + "|" + it->result);
  return out;
}

}  // namespace testing_support
