// Accounts: creation rules, sign-in with lockout, password changes and administration.
#include <algorithm>

#include "core/access.h"
#include "core/log.h"
#include "core/password.h"
#include "core/store.h"
#include "core/text.h"
#include "core/user.h"

namespace core {

namespace {

constexpr const char* kBadCredentials = "账号或密码不正确";
constexpr const char* kLocked = "密码错误次数过多，账号已锁定，请 5 分钟后再试";
constexpr int kMaxFailures = 5;
constexpr long kLockSeconds = 300;

bool validUsername(const std::string& u) {
  if (u.size() < 3 || u.size() > 20) return false;
  return std::all_of(u.begin(), u.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool validPasswordLength(const std::string& p) {
  return p.size() >= 6 && p.size() <= 20;
}

User readUser(sql::Row& r) {
  return User{.id = r.i64(),
              .username = r.text(),
              .name = r.text(),
              .role = r.text(),
              .status = r.text(),
              .perms = r.text(),
              .lastLogin = r.text(),
              .createdAt = r.text()};
}

constexpr const char* kUserColumns =
    "SELECT id, username, name, role, status, perms, last_login, created_at FROM sys_user";

}  // namespace

Result<bool> HasUsers(Store& s) {
  auto c = s.lease();
  auto n = sql::scalarInt(c.db, "SELECT COUNT(*) FROM sys_user");
  if (!n) return std::unexpected(n.error());
  return *n > 0;
}

Result<SessionUser> CreateFirstAdmin(Store& s, const std::string& username, const std::string& name,
                                     const std::string& password) {
  auto c = s.lease();  // held across the check and the insert so two first admins cannot race
  auto has = HasUsers(s);
  if (!has) return std::unexpected(has.error());
  if (*has) return fail("系统已存在账号，请直接登录");
  return CreateUser(s, UserInput{0, username, name, std::string(kRoleAdmin), password, ""});
}

Result<SessionUser> CreateUser(Store& s, const UserInput& in) {
  std::string username = trim(in.username);
  std::string name = trim(in.name);
  if (!validUsername(username)) return fail("登录账号需为 3 至 20 位字母、数字或下划线");
  if (name.empty()) return fail("请填写姓名");
  if (!IsRole(in.role)) return fail("请选择有效的角色");
  if (!validPasswordLength(in.password)) return fail("密码长度需为 6 至 20 位");
  auto hash = HashPassword(in.password);
  if (!hash) return wrap("密码加密失败", hash.error());
  std::string perms = in.role == kRoleStaff ? normalizePerms(in.perms) : "";

  auto c = s.lease();
  sql::Stmt st(c.db,
               "INSERT INTO sys_user(username, name, role, status, password_hash, perms, "
               "created_at) VALUES (?, ?, ?, '启用', ?, ?, ?)");
  if (auto r = st.bind({username, name, in.role, *hash, perms, s.Now()}).run(); !r) {
    if (r.error().code == ErrorCode::Conflict) return fail("登录账号已存在，请更换");
    return std::unexpected(r.error());
  }
  return SessionUser{c.db.lastInsertId(), username, name, in.role, perms};
}

Result<SessionUser> Authenticate(Store& s, const std::string& typedName,
                                 const std::string& password) {
  std::string username = trim(typedName);
  if (username.empty() || password.empty()) return fail(kBadCredentials);

  auto c = s.lease();
  struct Account {
    SessionUser user;
    std::string status, hash;
    int64_t failCount = 0;
    std::string lockUntil;
  };
  sql::Stmt st(c.db,
               "SELECT id, name, role, perms, status, password_hash, fail_count, lock_until "
               "FROM sys_user WHERE username = ?");
  st.bind({username});
  auto account = sql::readOne(st, kBadCredentials, [&](sql::Row& r) {
    return Account{.user = SessionUser{.id = r.i64(),
                                       .username = username,
                                       .name = r.text(),
                                       .role = r.text(),
                                       .perms = r.text()},
                   .status = r.text(),
                   .hash = r.text(),
                   .failCount = r.i64(),
                   .lockUntil = r.text()};
  });
  if (!account) {
    // an unknown account answers exactly as a wrong password does
    if (account.error().code == ErrorCode::NotFound) return fail(kBadCredentials);
    return std::unexpected(account.error());
  }
  const auto& [user, status, hash, failCount, lockUntil] = *account;

  if (status == "停用") return fail("该账号已停用，请联系管理员");
  std::time_t now = s.clock().now();
  if (!lockUntil.empty()) {
    if (auto until = parseNow(lockUntil); until && *until > now) return fail(kLocked);
  }

  auto update = [&](std::string_view sql, std::vector<sql::Value> args) {
    sql::Stmt u(c.db, sql);
    (void)u.bind(args).run();  // the counter update failing must not change the answer
  };
  if (CheckPassword(password, hash)) {
    update("UPDATE sys_user SET fail_count = 0, lock_until = '', last_login = ? WHERE id = ?",
           {s.Now(), user.id});
    AddLog(s, username, user.role, "登录", "系统登录", "成功", "");
    return user;
  }
  int64_t n = failCount + 1;
  if (n >= kMaxFailures) {
    update("UPDATE sys_user SET fail_count = 0, lock_until = ? WHERE id = ?",
           {formatNow(now + kLockSeconds), user.id});
    AddLog(s, username, user.role, "登录失败", "密码连续错误 5 次", "失败", "账号锁定 5 分钟");
    return fail(kLocked);
  }
  update("UPDATE sys_user SET fail_count = ? WHERE id = ?", {n, user.id});
  AddLog(s, username, user.role, "登录失败", "账号密码校验", "失败", kBadCredentials);
  return fail(kBadCredentials);
}

Status ChangePassword(Store& s, const std::string& username, const std::string& oldPassword,
                      const std::string& newPassword) {
  if (!validPasswordLength(newPassword)) return fail("新密码长度需为 6 至 20 位");
  auto c = s.lease();
  sql::Stmt st(c.db, "SELECT password_hash FROM sys_user WHERE username = ?");
  st.bind({username});
  auto hash = sql::readOne(st, kNoRows, [](sql::Row& r) { return r.text(); });
  if (!hash) return std::unexpected(hash.error());
  if (!CheckPassword(oldPassword, *hash)) return fail("原密码不正确");
  if (newPassword == oldPassword) return fail("新密码不能与原密码相同");
  auto fresh = HashPassword(newPassword);
  if (!fresh) return wrap("密码加密失败", fresh.error());
  sql::Stmt up(c.db, "UPDATE sys_user SET password_hash = ? WHERE username = ?");
  return up.bind({*fresh, username}).run();
}

Result<std::vector<User>> ListUsers(Store& s, const Query& q) {
  sql::Filter f;
  if (std::string kw = trim(q.keyword); !kw.empty())
    f.add("(username LIKE ? OR name LIKE ?)", {"%" + kw + "%", "%" + kw + "%"});
  if (!trim(q.role).empty()) f.add("role = ?", {q.role});  // compared untrimmed

  auto c = s.lease();
  sql::Stmt st(c.db, kUserColumns + f.where() + " ORDER BY id");
  st.bind(f.args);
  std::vector<User> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readUser(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<User> GetUser(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, std::string(kUserColumns) + " WHERE id = ?");
  st.bind({id});
  return sql::readOne(st, kNoRows, readUser);
}

Status UpdateUser(Store& s, const UserInput& in) {
  if (!IsRole(in.role)) return fail("请选择有效的角色");
  std::string name = trim(in.name);
  if (name.empty()) return fail("请填写姓名");
  std::string perms = in.role == kRoleStaff ? normalizePerms(in.perms) : "";
  auto c = s.lease();
  sql::Stmt st(c.db, "UPDATE sys_user SET name = ?, role = ?, perms = ? WHERE id = ?");
  if (auto r = st.bind({name, in.role, perms, in.id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("账号不存在", ErrorCode::NotFound);
  return {};
}

Status SetUserStatus(Store& s, int64_t id, const std::string& status) {
  if (status != "启用" && status != "停用") return fail("状态不合法");
  auto c = s.lease();
  sql::Stmt st(c.db, "SELECT role FROM sys_user WHERE id = ?");
  st.bind({id});
  auto role = sql::readOne(st, kNoRows, [](sql::Row& r) { return r.text(); });
  if (!role) return std::unexpected(role.error());
  if (*role == kRoleAdmin && status == "停用") {
    auto n =
        sql::scalarInt(c.db, "SELECT COUNT(*) FROM sys_user WHERE role = ? AND status = '启用'",
                       {std::string(kRoleAdmin)});
    if (!n) return std::unexpected(n.error());
    if (*n < 2) return fail("系统至少需要保留一个启用状态的管理员账号");
  }
  sql::Stmt up(c.db, "UPDATE sys_user SET status = ? WHERE id = ?");
  if (auto r = up.bind({status, id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("账号不存在", ErrorCode::NotFound);
  return {};
}

Status ResetPassword(Store& s, int64_t id, const std::string& password) {
  if (!validPasswordLength(password)) return fail("密码长度需为 6 至 20 位");
  auto hash = HashPassword(password);
  if (!hash) return wrap("密码加密失败", hash.error());
  auto c = s.lease();
  sql::Stmt st(c.db,
               "UPDATE sys_user SET password_hash = ?, fail_count = 0, lock_until = '' "
               "WHERE id = ?");
  if (auto r = st.bind({*hash, id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("账号不存在", ErrorCode::NotFound);
  return {};
}

Result<std::vector<UserOption>> EngineerOptions(Store& s) {
  auto c = s.lease();
  sql::Stmt st(c.db,
               "SELECT id, name, role FROM sys_user WHERE role IN (?, ?) AND status = '启用' "
               "ORDER BY id");
  st.bind({std::string(kRoleEngineer), std::string(kRoleAdmin)});
  std::vector<UserOption> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    out.push_back(UserOption{.id = row.i64(), .name = row.text(), .role = row.text()});
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
