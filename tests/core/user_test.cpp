/*
 * Checks the accounts from creation to sign-in, lockout, password changes and administration, and
 * then which pages a role may open or write. The store tests act through the core calls and look
 * at the outcome twice: in the returned result or message, and in the sys_user and op_log rows
 * read over a connection of their own. That connection also sets states directly, such as a
 * disabled account that is locked as well. Lock times follow the fixture's clock, so a test moves
 * time forward instead of waiting. The page rules need no store and are checked as a plain table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/access.h"
#include "core/db.h"
#include "core/password.h"
#include "core/store.h"
#include "core/user.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Adds account helpers to the store fixture, with a separate connection for reading and altering
// rows behind the core calls.
class UserTest : public StoreTest {
 protected:
  // Passes 0 as the id and hands back the result unchecked, so a test can assert either success or
  // the refusal. The defaults meet the creation rules, which leaves a test to give just the values
  // it is about.
  core::Result<core::SessionUser> create(const std::string& username, const std::string& role,
                                         const std::string& password = "secret123",
                                         const std::string& perms = "",
                                         const std::string& name = "某人") {
    return core::CreateUser(store(), {0, username, name, role, password, perms});
  }
  // Connects on the first call and reuses the connection afterwards. A failed connect is reported
  // with EXPECT because ASSERT cannot be used in a function that returns a value.
  core::sql::Db& raw() {
    if (!raw_.isOpen()) {
      EXPECT_TRUE(store().Connect(raw_));
    }
    return raw_;
  }
  // Reads the stored counter, since the sign-in messages do not tell how many failures have been
  // counted.
  int64_t failCount(const std::string& u) {
    return core::sql::scalarInt(raw(), "SELECT fail_count FROM sys_user WHERE username = ?", {u})
        .value();
  }
  core::sql::Db raw_;
};

}  // namespace

// Several inputs break more than one rule, and the message shows which is checked first: login
// name, then name, then role, then password. The first case breaks all four and reports the login
// name. Length is counted in bytes, so seven Chinese characters at three bytes each exceed the
// limit of 20.
TEST_F(UserTest, CreationRulesInOrder) {
  struct Case {
    std::string username, name, role, password, want;
  } cases[] = {
      {"ab", "", "bad", "x", "登录账号需为 3 至 20 位字母、数字或下划线"},
      {"a-b", "n", "管理员", "secret1", "登录账号需为 3 至 20 位字母、数字或下划线"},
      {"张三丰", "n", "管理员", "secret1", "登录账号需为 3 至 20 位字母、数字或下划线"},
      {std::string(21, 'a'), "n", "管理员", "secret1", "登录账号需为 3 至 20 位字母、数字或下划线"},
      {"abc", "  ", "bad", "x", "请填写姓名"},
      {"abc", "n", "超级管理员", "x", "请选择有效的角色"},
      {"abc", "n", "管理员", "12345", "密码长度需为 6 至 20 位"},
      {"abc", "n", "管理员", std::string(21, 'x'), "密码长度需为 6 至 20 位"},
      {"abc", "n", "管理员", "一二三四五六七", "密码长度需为 6 至 20 位"},  // 21 bytes
  };
  for (const auto& c : cases) {
    auto r = core::CreateUser(store(), {0, c.username, c.name, c.role, c.password, ""});
    ASSERT_FALSE(r) << c.username;
    EXPECT_EQ(r.error().message, c.want) << c.username << "/" << c.password;
  }
  // None of the refused calls may leave a row behind.
  EXPECT_FALSE(core::HasUsers(store()).value());
}

TEST_F(UserTest, CreateTrimsAndStoresBcrypt) {
  // The id 99 is ignored and the database gives its own; blanks around both names go, while the
  // case of the login name is kept. The password has the longest length allowed, 20.
  auto u = core::CreateUser(
      store(), {99, "  Admin_01 ", " 张经理 ", "管理员", std::string(20, 'p'), "houses"});
  ASSERT_TRUE(u) << u.error().message;
  EXPECT_EQ(u->username, "Admin_01");
  EXPECT_EQ(u->name, "张经理");
  EXPECT_EQ(u->perms, "");  // only 普通员工 keeps pages
  EXPECT_NE(u->id, 99);
  core::sql::Stmt st(raw(), "SELECT password_hash, status FROM sys_user WHERE id = ?");
  ASSERT_TRUE(st.bind({u->id}).step().value());
  // The prefix means bcrypt version 2b with cost 10.
  EXPECT_TRUE(st.text(0).starts_with("$2b$10$"));
  EXPECT_EQ(st.text(1), "启用");
  EXPECT_TRUE(core::CheckPassword(std::string(20, 'p'), st.text(0)));

  // Login names are unique whatever their case, so ADMIN_01 collides with the stored Admin_01.
  auto dup = create("ADMIN_01", "收费员");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "登录账号已存在，请更换");

  // The page list loses its blanks, the second "houses" and "users", and keeps the order of first
  // appearance.
  auto staff = create("staff", "普通员工", "secret123", "houses, fees,houses,users");
  EXPECT_EQ(staff->perms, "houses,fees");
}

TEST_F(UserTest, VerifiesTwoAAndTwoBHashes) {
  auto h = core::HashPassword("secret123").value();
  // Swaps just the four-character version mark and keeps cost, salt and digest, so the same
  // password must still match.
  std::string a = "$2a$" + h.substr(4);
  EXPECT_TRUE(core::CheckPassword("secret123", a));
  EXPECT_FALSE(core::CheckPassword("secret124", a));
  // Text that is no hash counts as a mismatch, as does an empty one.
  EXPECT_FALSE(core::CheckPassword("secret123", "plain"));
  EXPECT_FALSE(core::CheckPassword("secret123", ""));
}

TEST_F(UserTest, FirstAdminOnlyOnAnEmptyDatabase) {
  ASSERT_TRUE(core::CreateFirstAdmin(store(), "admin", "管理员甲", "admin123"));
  // The second call uses another login name, so the refusal comes from the existing account and
  // not from a duplicate.
  auto again = core::CreateFirstAdmin(store(), "other", "乙", "admin123");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "系统已存在账号，请直接登录");
}

// Walks one account through its states: four counted failures, the fifth that locks it, refusals
// during the lock, and a successful sign-in once it ends. The order matters, as each step starts
// from the counter and lock the one before left.
TEST_F(UserTest, LockoutStateTable) {
  ASSERT_TRUE(create("admin", "管理员", "right123"));
  for (int i = 1; i <= 4; ++i) {
    auto r = core::Authenticate(store(), "admin", "wrong");
    EXPECT_EQ(r.error().message, "账号或密码不正确");
    EXPECT_EQ(failCount("admin"), i);
  }
  // Blanks and capitals still reach the same account, so this is its fifth failure. Setting the
  // lock also puts the counter back to 0, which gives a full five tries after the lock.
  auto fifth = core::Authenticate(store(), " ADMIN ", "wrong");
  EXPECT_EQ(fifth.error().message, "密码错误次数过多，账号已锁定，请 5 分钟后再试");
  EXPECT_EQ(failCount("admin"), 0);

  // The lock lasts 300 seconds, so 299 is the last second inside it.
  clock_->advance(299);  // still locked: even the right password is refused, counter untouched
  EXPECT_EQ(core::Authenticate(store(), "admin", "right123").error().message,
            "密码错误次数过多，账号已锁定，请 5 分钟后再试");
  EXPECT_EQ(core::Authenticate(store(), "admin", "wrong").error().message,
            "密码错误次数过多，账号已锁定，请 5 分钟后再试");
  EXPECT_EQ(failCount("admin"), 0);

  clock_->advance(1);  // the lock ends at its own second
  auto ok = core::Authenticate(store(), "ADMIN", "right123");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->username, "ADMIN");  // as typed
  core::sql::Stmt st(raw(), "SELECT lock_until, last_login FROM sys_user");
  ASSERT_TRUE(st.step().value());
  // Success clears the lock, and the login time is the clock's 08:30:15 plus 299 + 1 seconds.
  EXPECT_EQ(st.text(0), "");
  EXPECT_EQ(st.text(1), "2026-11-06 08:35:15");

  // Refusals while locked write nothing; the rows carry the name as typed, trimmed.
  core::sql::Stmt logs(raw(),
                       "SELECT username, action, target, result, remark FROM op_log ORDER BY id");
  std::vector<std::string> rows;
  ASSERT_TRUE(core::sql::forEach(logs, [&](auto& l) {
    rows.push_back(l.text(0) + "|" + l.text(1) + "|" + l.text(2) + "|" + l.text(3) + "|" +
                   l.text(4));
  }));
  // Eight attempts give six rows: four plain failures, the one that locked the account and the
  // success. The two made during the lock are absent.
  std::vector<std::string> want(4, "admin|登录失败|账号密码校验|失败|账号或密码不正确");
  want.push_back("ADMIN|登录失败|密码连续错误 5 次|失败|账号锁定 5 分钟");
  want.push_back("ADMIN|登录|系统登录|成功|");
  EXPECT_EQ(rows, want);
}

// An empty name, an empty password and an unknown name all get the message of a wrong password, so
// the answer does not tell whether the account exists. These three write no log row; a wrong
// password for a known account does.
TEST_F(UserTest, SignInFailuresAndTheirLogRows) {
  ASSERT_TRUE(create("admin", "管理员", "right123"));
  EXPECT_EQ(core::Authenticate(store(), "", "x").error().message, "账号或密码不正确");
  EXPECT_EQ(core::Authenticate(store(), "admin", "").error().message, "账号或密码不正确");
  EXPECT_EQ(core::Authenticate(store(), "nobody", "x").error().message, "账号或密码不正确");
  EXPECT_EQ(core::sql::scalarInt(raw(), "SELECT COUNT(*) FROM op_log").value(), 0);

  EXPECT_FALSE(core::Authenticate(store(), " Admin ", "wrong"));
  core::sql::Stmt st(raw(), "SELECT username, role, action, target, result, remark FROM op_log");
  ASSERT_TRUE(st.step().value());
  // The name is logged as typed, but the role comes from the stored account.
  EXPECT_EQ(st.text(0) + "|" + st.text(1) + "|" + st.text(2) + "|" + st.text(3) + "|" + st.text(4) +
                "|" + st.text(5),
            "Admin|管理员|登录失败|账号密码校验|失败|账号或密码不正确");
}

TEST_F(UserTest, ParallelWrongPasswordsAreEachCountedAndTheLockHolds) {
  // bcrypt runs without the connection, so attempts overlap; each is still counted against
  // the account as it is when recorded, and the lock a parallel attempt set still refuses.
  ASSERT_TRUE(create("admin", "管理员", "right123"));
  // Six attempts are one more than the limit. Whatever the order, the first four recorded get the
  // plain message, the fifth sets the lock and the sixth meets it, so two answers name the lock.
  // The vector has its full size before the threads start, so each thread writes to its own
  // element and none moves.
  std::vector<std::string> answers(6);
  std::vector<std::thread> threads;
  for (auto& a : answers)
    threads.emplace_back(
        [&] { a = core::Authenticate(store(), "admin", "wrong").error().message; });
  for (auto& t : threads) t.join();
  // Which thread gets which answer is left to chance, so both lists are sorted before they are
  // compared.
  std::sort(answers.begin(), answers.end());
  std::vector<std::string> want(2, "密码错误次数过多，账号已锁定，请 5 分钟后再试");
  want.insert(want.end(), 4, "账号或密码不正确");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(answers, want);
  // The fifth failure reset the counter, and the sixth attempt must neither raise it nor add a log
  // row, hence five rows below.
  EXPECT_EQ(failCount("admin"), 0);
  EXPECT_EQ(
      core::sql::scalarInt(raw(), "SELECT COUNT(*) FROM op_log WHERE action = '登录失败'").value(),
      5);
  EXPECT_EQ(core::Authenticate(store(), "admin", "right123").error().message,
            "密码错误次数过多，账号已锁定，请 5 分钟后再试");
}

TEST_F(UserTest, AnUnknownNameIsCheckedAgainstARealHash) {
  // A malformed stand-in would answer at once and give the unknown names away by timing.
  std::string h = core::kUnknownAccountHash;
  // A bcrypt hash is 60 characters long.
  EXPECT_TRUE(h.starts_with("$2b$10$") && h.size() == 60) << h;
  auto real = core::HashPassword("whatever1");
  ASSERT_TRUE(real);
  // Version and cost must equal those of new hashes, since the cost sets how long a check takes.
  // If the cost changes in HashPassword, the constant has to change with it.
  EXPECT_EQ(real->substr(0, 7), h.substr(0, 7));
  EXPECT_FALSE(core::CheckPassword("", h));
}

TEST_F(UserTest, DisabledIsCheckedBeforeTheLock) {
  ASSERT_TRUE(create("admin", "管理员"));
  auto second = create("clerk", "收费员");
  // The lock runs to 09:00, past the clock's 08:30:15, so both refusals apply and the message
  // shows that the disabled state wins.
  ASSERT_TRUE(
      raw().exec("UPDATE sys_user SET status = '停用', lock_until = '2026-11-06 09:00:00' "
                 "WHERE username = 'clerk'"));
  EXPECT_EQ(core::Authenticate(store(), "clerk", "secret123").error().message,
            "该账号已停用，请联系管理员");
  // Enables the account again, so that the lock text alone decides the next sign-in.
  ASSERT_TRUE(raw().exec("UPDATE sys_user SET status = '启用', lock_until = 'garbage'"));
  EXPECT_TRUE(core::Authenticate(store(), "clerk", "secret123"));  // unreadable lock = no lock
}

// Each refusal breaks one rule while the other values are good. The last change gives the login
// name in capitals, and signing in as "admin" with the new password shows that the same account
// was changed.
TEST_F(UserTest, ChangePasswordRules) {
  ASSERT_TRUE(create("admin", "管理员", "old12345"));
  EXPECT_EQ(core::ChangePassword(store(), "admin", "old12345", "short").error().message,
            "新密码长度需为 6 至 20 位");
  EXPECT_EQ(core::ChangePassword(store(), "admin", "wrong123", "new12345").error().message,
            "原密码不正确");
  EXPECT_EQ(core::ChangePassword(store(), "admin", "old12345", "old12345").error().message,
            "新密码不能与原密码相同");
  ASSERT_TRUE(core::ChangePassword(store(), "ADMIN", "old12345", "new12345"));
  EXPECT_TRUE(core::Authenticate(store(), "admin", "new12345"));
}

// The steps build on each other: e changes role twice and b is disabled, and the engineer list at
// the end depends on both.
TEST_F(UserTest, AdministrationRules) {
  auto a = create("admin", "管理员").value();
  auto b = create("boss", "管理员").value();
  auto e = create("eng", "工程维修").value();
  create("cash", "收费员").value();

  EXPECT_EQ(core::UpdateUser(store(), {a.id, "", "新名", "超级", "", ""}).error().message,
            "请选择有效的角色");
  EXPECT_EQ(core::UpdateUser(store(), {a.id, "", " ", "管理员", "", ""}).error().message,
            "请填写姓名");
  EXPECT_EQ(core::UpdateUser(store(), {999, "", "x", "管理员", "", ""}).error().message,
            "账号不存在");
  // An update takes neither the login name nor the password: "renamed" is dropped, and "pw", too
  // short for a password, does not stop the save.
  ASSERT_TRUE(
      core::UpdateUser(store(), {e.id, "renamed", "工程师", "普通员工", "pw", "fees, users"}));
  auto eu = core::GetUser(store(), e.id).value();
  EXPECT_EQ(eu.username, "eng");
  EXPECT_EQ(eu.perms, "fees");
  // Leaving 普通员工 clears the page list, even though "fees" is sent along.
  ASSERT_TRUE(core::UpdateUser(store(), {e.id, "", "工程师", "工程维修", "", "fees"}));
  EXPECT_EQ(core::GetUser(store(), e.id)->perms, "");

  EXPECT_EQ(core::SetUserStatus(store(), a.id, "禁用").error().message, "状态不合法");
  ASSERT_TRUE(core::SetUserStatus(store(), b.id, "停用"));  // two enabled admins: allowed
  // With b disabled, a is the last enabled administrator and must stay, or nobody could manage the
  // accounts.
  EXPECT_EQ(core::SetUserStatus(store(), a.id, "停用").error().message,
            "系统至少需要保留一个启用状态的管理员账号");
  EXPECT_EQ(core::SetUserStatus(store(), b.id, "停用")
                .error()
                .message,  // already disabled: still counted
            "系统至少需要保留一个启用状态的管理员账号");
  EXPECT_FALSE(core::SetUserStatus(store(), 999, "启用"));

  // A reset follows the same 6 to 20 length rule as creation.
  EXPECT_EQ(core::ResetPassword(store(), e.id, "12345").error().message, "密码长度需为 6 至 20 位");
  EXPECT_EQ(core::ResetPassword(store(), 999, "123456").error().message, "账号不存在");

  // a is an enabled administrator and e is back to 工程维修 after the second update, so these two
  // roles remain.
  auto options = core::EngineerOptions(store()).value();
  std::vector<std::string> names;
  for (auto& o : options) names.push_back(o.role);
  EXPECT_EQ(names, (std::vector<std::string>{"管理员", "工程维修"}));  // b disabled, no cashier
}

// The clock does not move after the five failures, so the sign-in can succeed only if the reset
// lifted the lock as well as changing the password.
TEST_F(UserTest, ResetPasswordUnlocks) {
  auto u = create("clerk", "收费员").value();
  for (int i = 0; i < 5; ++i) (void)core::Authenticate(store(), "clerk", "wrong");
  ASSERT_TRUE(core::ResetPassword(store(), u.id, "fresh123"));
  EXPECT_TRUE(core::Authenticate(store(), "clerk", "fresh123"));
}

TEST_F(UserTest, ListUsersIgnoresPagingAndFilters) {
  for (auto n : {"alpha", "beta", "gamma"}) create(n, "收费员");
  create("delta", "工程维修");
  core::Query q;
  // A page size of 2 still returns all four accounts.
  q.size = 2;
  EXPECT_EQ(core::ListUsers(store(), q)->size(), 4u);
  // The keyword is trimmed and matched without regard to case: "eta" occurs in "beta" but not in
  // "delta".
  q.keyword = " ETA ";
  EXPECT_EQ(core::ListUsers(store(), q)->size(), 1u);
  // The keyword is emptied first so that the role is the only filter left.
  q.keyword = "";
  q.role = "工程维修";
  EXPECT_EQ(core::ListUsers(store(), q)->at(0).username, "delta");
}

// Opening and writing are separate rights: an administrator can open the logs but not write there.
// For 普通员工 the page list decides what opens, blanks after commas included, and grants no writing.
// An unknown role such as 访客 gets nothing, even with a page list.
TEST(Access, PagesAndWrites) {
  struct Case {
    const char* role;
    const char* perms;
    const char* page;
    bool open, write;
  } cases[] = {
      {"管理员", "", "logs", true, false},
      {"管理员", "", "settings", true, true},
      {"管理员", "", "dashboard", true, false},
      {"收费员", "", "fees", true, true},
      {"收费员", "", "ledger", false, false},
      {"收费员", "", "report", true, false},
      {"工程维修", "", "workorder", true, true},
      {"工程维修", "", "fees", false, false},
      {"工程维修", "", "houses", true, false},
      {"普通员工", "houses, fees", "fees", true, false},
      {"普通员工", "houses, fees", "houses", true, false},
      {"普通员工", "houses, fees", "dashboard", false, false},
      {"访客", "houses", "houses", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::HasPage(c.role, c.perms, c.page), c.open) << c.role << " " << c.page;
    EXPECT_EQ(core::CanWrite(c.role, c.page), c.write) << c.role << " " << c.page;
  }
  EXPECT_EQ(core::normalizePerms("houses, fees,houses,users"), "houses,fees");
  EXPECT_EQ(core::normalizePerms(""), "");
}
