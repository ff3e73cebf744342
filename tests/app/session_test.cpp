// Start-up states, sign-in operations and the log rows of the foundation's operations.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "support/fixture.h"

using namespace testing_support;
using nlohmann::json;
namespace fs = std::filesystem;

class SessionOps : public AppTest {};

TEST_F(SessionOps, BeforeStartupTheStoreIsNotReady) {
  // These three need the store and are refused, while GetSession and Logout answer null without
  // one.
  for (const char* op : {"Bootstrap", "Login", "CreateFirstAdmin"})
    EXPECT_EQ(err(op), "本地数据库尚未就绪，请稍后重试") << op;
  EXPECT_EQ(ok("GetSession"), json(nullptr));
  EXPECT_EQ(ok("Logout"), json(nullptr));
  app_->shutdown();  // nothing to close
}

TEST_F(SessionOps, UnusableDataFolderFailsEveryStoreOperation) {
  // A regular file stands where a parent folder is needed, so creating "file/d" fails whatever
  // rights the test runs with. The variable must be set before start(), which is when the folder
  // is wanted.
  std::ofstream(dir_.path() / "file") << "x";
  setenv("HOLLENBY_DATA_DIR", (dir_.path() / "file" / "d").c_str(), 1);
  start();
  for (const char* op : {"Bootstrap", "Login", "CreateFirstAdmin"}) {
    std::string e = err(op, {"admin", "x", "admin123"});
    // The opening words depend on whether the tests run against a database server, but the cause
    // after them is the same.
    EXPECT_TRUE(e.starts_with(testing_support::OnServer()
                                  ? "数据库初始化失败：无法创建数据目录："
                                  : "本地数据库初始化失败：无法创建数据目录："))
        << op << ": " << e;
  }
  // Shutting down must also work after a start-up that failed.
  app_->shutdown();
}

TEST_F(SessionOps, FirstAdministratorThenSignInAndOut) {
  start();
  auto boot = ok("Bootstrap");
  EXPECT_EQ(boot, (json{{"hasUsers", false},
                        {"version", "V1.0.0"},
                        {"dataDir", (dir_.path() / "data").string()},
                        {"warning", ""}}));
  // The blanks around the user name and the display name are trimmed, as the two checks below
  // show.
  auto admin = ok("CreateFirstAdmin", {" admin ", " 张经理 ", "admin123"});
  EXPECT_EQ(admin["username"], "admin");
  EXPECT_EQ(admin["name"], "张经理");
  EXPECT_EQ(admin["role"], "管理员");
  EXPECT_EQ(ok("GetSession"), admin);
  EXPECT_EQ(ok("Bootstrap")["hasUsers"], true);
  // Once an account exists, this way in is closed, even for a different user name.
  EXPECT_EQ(err("CreateFirstAdmin", {"other", "x", "admin123"}), "系统已存在账号，请直接登录");

  ok("Logout");
  EXPECT_EQ(ok("GetSession"), json(nullptr));
  ok("Logout");  // nobody signed in: no row
  EXPECT_EQ(err("Login", {"admin", "nope1234"}), "账号或密码不正确");
  EXPECT_EQ(ok("GetSession"), json(nullptr));
  // Sign-in ignores the case of the user name, but the session keeps the name as typed. That is
  // why the later log rows say ADMIN although the account was created as admin.
  EXPECT_EQ(ok("Login", {"ADMIN", "admin123"})["username"], "ADMIN");
  ok("ChangePassword", {"admin123", "admin456"});
  // The first change already replaced admin123, so it no longer counts as the old password.
  EXPECT_EQ(err("ChangePassword", {"admin123", "admin789"}), "原密码不正确");

  // The fields are action, target, detail, user, role and result. A failed sign-in is logged with
  // its reason, but the refused second administrator, the repeated sign-out and the refused
  // password change leave no row.
  EXPECT_EQ(logRows(), (std::vector<std::string>{
                           "创建管理员|admin|首次运行创建管理员账号|admin|管理员|成功",
                           "退出登录|admin||admin|管理员|成功",
                           "登录失败|账号密码校验|账号或密码不正确|admin|管理员|失败",
                           "登录|系统登录||ADMIN|管理员|成功",
                           "修改密码|ADMIN||ADMIN|管理员|成功",
                       }));
}

TEST_F(SessionOps, LogWithoutASessionIsNotSignedIn) {
  app_->log("导出日志", "操作日志", "");  // before start-up: nowhere to write, nothing happens
  start();
  app_->log("导出日志", "操作日志", "");
  // Without a session the user reads 未登录 and the role stays empty, yet the row is still written as
  // a success.
  EXPECT_EQ(logRows(), std::vector<std::string>{"导出日志|操作日志||未登录||成功"});
}

TEST_F(SessionOps, UserAdministrationRowsAndSelfProtection) {
  start();
  createAdmin();
  int64_t self = ok("GetSession")["id"];
  // The form carries an id of its own, 77. The later steps read the real id from the list instead
  // of relying on that number.
  ok("CreateUser", {{{"username", "clerk"},
                     {"name", "小王"},
                     {"role", "收费员"},
                     {"password", "secret123"},
                     {"id", 77}}});
  // A page size of 1 still brings both accounts: this list is not paged.
  auto users = ok("ListUsers", {{{"size", 1}}});
  ASSERT_EQ(users["total"], 2);
  ASSERT_EQ(users["list"].size(), 2u);
  // The password hash must not reach the page.
  EXPECT_FALSE(users["list"][1].contains("passwordHash"));
  EXPECT_EQ(users["list"][1]["lastLogin"], "");
  int64_t clerk = users["list"][1]["id"];

  // An administrator can rename the own account but not change its role or disable it, so nobody
  // locks themselves out by those two routes. The update below passes because the role stays the
  // same.
  EXPECT_EQ(err("UpdateUser", {{{"id", self}, {"name", "x"}, {"role", "收费员"}}}),
            "不能修改当前登录管理员的角色");
  ok("UpdateUser", {{{"id", self}, {"username", "admin"}, {"name", "新名字"}, {"role", "管理员"}}});
  EXPECT_EQ(ok("GetSession")["name"], "系统管理员");  // the session is a snapshot
  EXPECT_EQ(err("SetUserStatus", {self, "停用"}), "不能停用当前登录账号");
  ok("SetUserStatus", {clerk, "停用"});
  ok("ResetPassword", {clerk, "fresh123"});
  EXPECT_EQ(err("ResetPassword", {999, "fresh123"}), "账号不存在");
  // CLERK collides with clerk: names that differ only in case count as the same account.
  EXPECT_EQ(err("CreateUser", {{{"username", "CLERK"},
                                {"name", "重名"},
                                {"role", "收费员"},
                                {"password", "secret123"}}}),
            "登录账号已存在，请更换");
  auto rows = logRows();
  // Five rows: the first administrator and the four changes that succeeded. The four refused calls
  // add nothing.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], "新增账号|clerk|角色：收费员|admin|管理员|成功");
  EXPECT_EQ(rows[2], "修改账号|admin|角色：管理员|admin|管理员|成功");
  EXPECT_EQ(rows[3], "停用账号|clerk||admin|管理员|成功");
  EXPECT_EQ(rows[4], "重置密码|clerk||admin|管理员|成功");

  auto options = ok("EngineerOptions");
  // Unlike the session snapshot, this list is read from the store and so shows the new name at
  // once. The clerk, a disabled 收费员, is not offered.
  EXPECT_EQ(options, (json::array({{{"id", self}, {"name", "新名字"}, {"role", "管理员"}}})));
  EXPECT_EQ(ok("RolePages").size(), 10u);
  EXPECT_EQ(ok("RolePages")["fees"], "物业费收缴");
}

// The front end draws the sidebar and the edit buttons from these lists alone.
TEST_F(SessionOps, TheSignInAnswerCarriesThePagesToOpenAndWrite) {
  start();
  auto admin = ok("CreateFirstAdmin", {"admin", "张经理", "admin123"});
  // More pages can be opened than written: dashboard and report, for instance, are missing from
  // the write list here and in the cases below.
  EXPECT_EQ(admin["pages"].size(), 13u);
  EXPECT_EQ(admin["writes"], (json{"houses", "fees", "parking", "meters", "workorder", "visitor",
                                   "ledger", "notice", "users", "settings"}));
  // For 收费员 and 工程维修 the pages follow from the role, and perms is left empty. For 普通员工 they come
  // from perms, a comma-separated list whose blanks are ignored. In the third case users is
  // granted but does not come back, and nothing becomes writable; empty perms open no page at all.
  struct Case {
    const char *role, *perms;
    json pages, writes;
  } cases[] = {
      {"收费员",
       "",
       {"dashboard", "houses", "fees", "parking", "meters", "workorder", "visitor", "notice",
        "report"},
       {"houses", "fees", "parking", "meters", "workorder", "visitor"}},
      {"工程维修",
       "",
       {"dashboard", "houses", "meters", "workorder", "visitor", "notice", "report"},
       {"meters", "workorder"}},
      // stored perms keep the grant's order; the answer lists pages in the sidebar's order
      {"普通员工", " report, houses,users", {"houses", "report"}, json::array()},
      {"普通员工", "", json::array(), json::array()},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "user" + std::to_string(n++);
    // The previous round ended with its new user signed in, so the administrator has to sign in
    // again before the next account is created.
    ok("Login", {"admin", "admin123"});
    ok("CreateUser", {{{"username", name},
                       {"name", "某人"},
                       {"role", c.role},
                       {"password", "secret123"},
                       {"perms", c.perms}}});
    auto user = ok("Login", {name, "secret123"});
    EXPECT_EQ(user["pages"], c.pages) << c.role << " " << c.perms;
    EXPECT_EQ(user["writes"], c.writes) << c.role;
    // The session must repeat the sign-in answer in full, page lists included, so that asking for
    // it later gives the same sidebar.
    EXPECT_EQ(ok("GetSession"), user);
  }
}

TEST_F(SessionOps, SettingsAndDictionaryRows) {
  start();
  createAdmin();
  auto s = ok("GetSettings");
  EXPECT_EQ(s, (json{{"communityName", "我的小区"},
                     {"companyName", ""},
                     {"urgeDays", 7},
                     {"defaultCycle", "月"},
                     {"receiptTitle", ""},
                     {"receiptPrefix", "SF"}}));
  // 120 is not kept although saving reports success. The value reads back as 7, which is both the
  // default and the previous value, so this check cannot tell which of the two is used.
  s["urgeDays"] = 120;
  // json::array spells out the one-element argument list. Bare braces around a single json value
  // can copy the value instead of wrapping it, depending on the compiler.
  ok("SaveSettings", json::array({s}));
  EXPECT_EQ(ok("GetSettings")["urgeDays"], 7);
  // The value is trimmed before it is stored, so the untrimmed " 漏水 " and the later "漏水" are
  // duplicates.
  ok("SaveDict", {{{"dtype", "报修类型"}, {"value", " 漏水 "}, {"sort", 9}, {"enabled", true}}});
  EXPECT_EQ(err("SaveDict", {{{"dtype", "报修类型"}, {"value", "漏水"}}}), "同一类型下已存在该值");
  auto list = ok("ListDict", {"报修类型"});
  // Six entries were there from the start and one was added. The id to delete is read from the
  // list, so the test does not depend on how entries are numbered.
  ASSERT_EQ(list.size(), 7u);
  ok("DeleteDict", json::array({list[6]["id"]}));
  auto rows = logRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "修改系统设置|基础参数||admin|管理员|成功");
  EXPECT_EQ(rows[2], "保存字典|报修类型/ 漏水 ||admin|管理员|成功");  // the argument, untrimmed
  EXPECT_EQ(rows[3], "删除字典|字典 ID " + std::to_string(list[6]["id"].get<int64_t>()) +
                         "||admin|管理员|成功");

  auto logs = ok("ListLogs", {{{"keyword", "字典"}}});
  // The keyword finds the rows for saving and deleting an entry. The refused duplicate left none.
  EXPECT_EQ(logs["total"], 2);
  auto options = ok("LogFilterOptions");
  EXPECT_EQ(options["users"], json::array({"admin"}));
  EXPECT_EQ(options["actions"].size(), 4u);
}

class Bridge : public AppTest {};

TEST_F(Bridge, DecodingIsStrictAboutTypesAndLenientAboutPresence) {
  start();
  createAdmin();
  // The arguments are raw JSON text, so broken input can be sent as well. A number in quotes, a
  // fraction or a value beyond a signed 64-bit integer is refused, while 3.0 passes as the whole
  // number 3. Unknown fields, surplus arguments, a null form and an empty argument text are all
  // accepted.
  struct Case {
    const char* op;
    const char* args;
    const char* want;  // error text; "" = succeeds
  } cases[] = {
      {"NoSuchOp", "[]", "未知的操作：NoSuchOp"},
      {"ListDict", "{}", "操作 ListDict 的参数格式不正确：应为数组"},
      {"ListDict", "[1,", "操作 ListDict 的参数不是有效的 JSON"},
      {"ListDict", "[12]", "字典类型应为文本"},
      {"DeleteDict", "[\"5\"]", "字典项编号应为整数"},
      {"DeleteDict", "[1.5]", "字典项编号应为整数"},
      {"DeleteDict", "[18446744073709551615]", "字典项编号应为整数"},
      {"ListUsers", "[{\"page\": \"1\"}]", "页码应为整数"},
      {"ListUsers", "[[]]", "查询条件应为一组内容"},
      {"SaveDict", "[{\"dtype\":\"x\",\"value\":\"y\",\"enabled\":1}]", "是否启用应为是或否"},
      {"CreateUser", "[{\"id\": \"x\"}]", "账号编号应为整数"},
      {"SaveWorkOrder", "[{\"houseId\": true}]", "房屋应为整数"},
      {"SaveLedger", "[7]", "收支记录信息应为一组内容"},
      {"ListUsers", "[{\"page\":1,\"size\":20,\"bogus\":[1]}]", ""},
      {"ListUsers", "[null]", ""},
      {"ListUsers", "", ""},
      {"ListDict", "[\"报修类型\", \"extra\"]", ""},
      {"DeleteDict", "[3.0]", ""},
  };
  for (const auto& c : cases) {
    auto r = call(c.op, c.args);
    EXPECT_EQ(r.ok, std::string(c.want).empty()) << c.op << " " << c.args << ": " << r.error;
    // The whole message is compared. It names the field in the user's words and leaves out the
    // JSON path.
    EXPECT_EQ(r.error, c.want) << c.op << " " << c.args;
  }
  // The argument path is kept for whoever looks for a cause, in the diagnostic log only.
  std::ifstream log(dir_.path() / "data" / "diagnostic.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The time comes from the test clock, which is why it can be written out here.
  EXPECT_NE(text.find("2026-11-06 08:30:15 操作 CreateUser 的参数 input.id 类型不正确，应为整数\n"),
            std::string::npos)
      << text;
  // An exact match: the owner can read and write the log, and nobody else has any access.
  EXPECT_EQ(fs::status(dir_.path() / "data" / "diagnostic.log").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Bridge, ResultsCarryEveryFieldAndEmptyListsAreArrays) {
  start();
  createAdmin();
  // An unknown type gives an empty list, not an error and not null, so the page can loop over the
  // answer without a check.
  EXPECT_EQ(ok("ListDict", {"没有这个类型"}), json::array());
  auto users = ok("ListUsers", {{{"keyword", "nobody"}}});
  EXPECT_EQ(users, (json{{"list", json::array()}, {"total", 0}}));
  auto one = ok("ListUsers")["list"][0];
  // Fields must be present even when they have no value, such as the last sign-in of an account
  // that never signed in.
  for (const char* key :
       {"id", "username", "name", "role", "status", "perms", "lastLogin", "createdAt"})
    EXPECT_TRUE(one.contains(key)) << key;
  // An empty settings form is accepted as well. An operation without a result answers null.
  EXPECT_EQ(ok("SaveSettings", json::array({json::object()})),
            json(nullptr));  // only an error: no value
}

TEST_F(SessionOps, ConcurrentCallsShareOneConnectionSafely) {
  start();
  createAdmin();
  // Eight threads race to create the same account and write log rows: exactly one wins.
  std::vector<std::thread> threads;
  // The threads raise these counters at the same time, so they must be atomic.
  std::atomic<int> created{0}, taken{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      auto r =
          call("CreateUser",
               R"([{"username":"same","name":"同名","role":"收费员","password":"secret123"}])");
      if (r.ok) ++created;
      if (r.error == "登录账号已存在，请更换") ++taken;
      // The reads keep all the threads busy on the shared connection while others may still be
      // writing.
      for (int j = 0; j < 20; ++j) EXPECT_TRUE(call("ListLogs", R"([{"size":5}])").ok);
    });
  // The lambdas capture the counters by reference, so every thread must end before the counters
  // are read or go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(created, 1);
  // The seven losers must get the ordinary duplicate message, not some database or locking error,
  // and only the winner leaves a log row.
  EXPECT_EQ(taken, 7);
  EXPECT_EQ(ok("ListLogs", json::array({{{"action", "新增账号"}}}))["total"], 1);
}

// A server that cannot be reached at start-up: the calls say so in Chinese, offer no file of
// this PC's in its place, and the program connects by itself once the server is back.
TEST_F(SessionOps, AServerMissingAtStartUpIsTriedAgainLater) {
  if (!testing_support::OnServer()) GTEST_SKIP() << "needs the test server";
  // The process id keeps parallel test runs on the same server from using the same database name.
  const std::string later = "later" + std::to_string(::getpid());
  // This must be set before start(), which makes the first attempt to connect. The server itself
  // is reachable; only the database is missing, and creating it below plays the part of the server
  // coming back.
  setenv("HOLLENBY_DATABASE_URL", (testing_support::TestServer() + " dbname=" + later).c_str(), 1);
  start();
  EXPECT_EQ(err("Bootstrap"),
            "数据库初始化失败：无法连接数据库服务器：数据库不存在，请检查数据库名称");
  EXPECT_TRUE(ok("StartupBackup").is_null());
  EXPECT_EQ(ok("NewSystemOffered"), false);
  testing_support::RunOnServer("CREATE DATABASE " + later);
  clock_->advance(4);
  err("Bootstrap");  // tried again only 5 s after the last try
  // The clock now stands exactly 5 seconds after the failed start, the first moment at which a
  // call connects again. The call at 4 seconds did not count as a new try, or this one would still
  // be too early.
  clock_->advance(1);
  EXPECT_EQ(ok("Bootstrap")["hasUsers"], false);
  // The app lets go of its connection before the database is dropped; FORCE ends any session that
  // is still open.
  app_->shutdown();
  testing_support::RunOnServer("DROP DATABASE " + later + " WITH (FORCE)");
}
