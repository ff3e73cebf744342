// Accounts: creation rules, sign-in with lockout, password changes and administration.
#include <algorithm>
#include <optional>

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

// Since just ASCII passes, the byte limits of 3 and 20 are also character limits.
bool validUsername(const std::string& u) {
  if (u.size() < 3 || u.size() > 20) return false;
  return std::all_of(u.begin(), u.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Counts bytes, not characters: two Chinese characters of three bytes each already reach the
// minimum of 6.
bool validPasswordLength(const std::string& p) {
  return p.size() >= 6 && p.size() <= 20;
}

// Braced initializers run left to right and each call takes the next column, so this order must
// match kUserColumns. Reordering one without the other puts values in the wrong fields.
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

// The conditions and their arguments travel together in the filter; whoever uses the clause must
// also bind `args`. A blank role adds no condition.
sql::Filter userWhere(const Query& q) {
  sql::Filter f;
  f.addKeyword(q.keyword, {"username", "name"});
  if (!trim(q.role).empty()) f.add("role = ?", {q.role});  // compared untrimmed
  return f;
}

// Shared by the list and the export cursor, so both return the same rows in the same order.
std::string userRowsSql(const sql::Filter& f) {
  return kUserColumns + f.clause() + " ORDER BY id";
}

SessionUser signedIn(int64_t id, std::string username, std::string name, std::string role,
                     std::string perms) {
  // Pages and writes are derived first, because role and perms are moved from in the return below.
  auto pages = PagesOf(role, perms);
  auto writes = WritesOf(role);
  return SessionUser{id,
                     std::move(username),
                     std::move(name),
                     std::move(role),
                     std::move(perms),
                     std::move(pages),
                     std::move(writes)};
}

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
  // HasUsers and CreateUser each take a lease of their own while `c` is held, so this relies on
  // leases nesting.
  auto has = HasUsers(s);
  if (!has) return std::unexpected(has.error());
  if (*has) return fail("系统已存在账号，请直接登录");
  return CreateUser(s, UserInput{0, username, name, std::string(kRoleAdmin), password, ""});
}

// Validates, hashes, inserts, and returns the new account as a signed-in session, so no separate
// Authenticate call is needed. The id in the input is ignored; the database assigns it.
Result<SessionUser> CreateUser(Store& s, const UserInput& in) {
  std::string username = trim(in.username);
  std::string name = trim(in.name);
  if (!validUsername(username)) return fail("登录账号需为 3 至 20 位字母、数字或下划线");
  if (name.empty()) return fail("请填写姓名");
  if (!IsRole(in.role)) return fail("请选择有效的角色");
  if (!validPasswordLength(in.password)) return fail("密码长度需为 6 至 20 位");
  auto hash = HashPassword(in.password);
  if (!hash) return wrap("密码加密失败", hash.error());
  // Individual permissions are stored for kRoleStaff alone; with another role the submitted ones
  // are dropped.
  std::string perms = in.role == kRoleStaff ? normalizePerms(in.perms) : "";

  auto c = s.lease();
  sql::Stmt st(c.db,
               "INSERT INTO sys_user(username, name, role, status, password_hash, perms, "
               "created_at) VALUES (?, ?, ?, '启用', ?, ?, ?) RETURNING id");
  auto id = sql::insertedId(st.bind({username, name, in.role, *hash, perms, s.Now()}));
  if (!id) {
    // There is no lookup beforehand: a taken username shows up as a conflict from the insert
    // itself, which leaves no gap between check and write.
    if (id.error().code == ErrorCode::Conflict) return fail("登录账号已存在，请更换");
    return std::unexpected(id.error());
  }
  return signedIn(*id, username, name, in.role, perms);
}

namespace {

// What Authenticate needs to decide one attempt. An empty lockUntil means no lock, and failCount
// holds the failures since the last success, lock or password reset.
struct SignInState {
  int64_t id = 0;
  std::string name, role, status, hash, perms;
  int64_t failCount = 0;
  std::string lockUntil;
};

// The account's sign-in columns, or nullopt when no account has the name.
Result<std::optional<SignInState>> readSignIn(sql::Db& db, const std::string& username) {
  sql::Stmt st(db,
               "SELECT id, name, role, status, password_hash, perms, fail_count, lock_until "
               "FROM sys_user WHERE username = ?");
  st.bind({username});
  auto a = sql::readOne(st, kBadCredentials, [](sql::Row& r) {
    return SignInState{.id = r.i64(),
                       .name = r.text(),
                       .role = r.text(),
                       .status = r.text(),
                       .hash = r.text(),
                       .perms = r.text(),
                       .failCount = r.i64(),
                       .lockUntil = r.text()};
  });
  // A missing account becomes an empty optional, so the caller can tell it from a database error,
  // which is passed on as an error.
  if (!a && a.error().code == ErrorCode::NotFound) return std::optional<SignInState>();
  if (!a) return std::unexpected(a.error());
  return std::optional<SignInState>(std::move(*a));
}

// The refusal that holds before any password is checked: disabled, then locked.
std::optional<Error> refusal(const SignInState& a, std::time_t now) {
  // Disabled is tested first, so an account that is both disabled and locked reports the
  // disabling.
  if (a.status == "停用") return Error{"该账号已停用，请联系管理员"};
  // The lock ends at the stored second itself: with until equal to now the attempt goes ahead.
  if (!a.lockUntil.empty())
    if (auto until = parseNow(a.lockUntil); until && *until > now) return Error{kLocked};
  return std::nullopt;
}

}  // namespace

Result<SessionUser> Authenticate(Store& s, const std::string& typedName,
                                 const std::string& password) {
  std::string username = trim(typedName);
  // Empty input is refused before the database is read, so it neither counts as a failure nor
  // writes a log row.
  if (username.empty() || password.empty()) return fail(kBadCredentials);

  // bcrypt runs without the connection, so a burst of sign-ins never stalls other calls;
  // the outcome is recorded against the account as it is then. A hash changed meanwhile (a
  // reset) is checked again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The lambda limits the lease to this read; it is released before the password check starts.
    Result<std::optional<SignInState>> read = [&] {
      auto c = s.lease();
      return readSignIn(c.db, username);
    }();
    if (!read) return std::unexpected(read.error());
    if (!*read) {
      (void)CheckPassword(password, kUnknownAccountHash);  // as long as a real check
      return fail(kBadCredentials);
    }
    // A refused account skips the password check, so attempts during a lock neither raise the
    // counter nor extend the lock.
    if (auto e = refusal(**read, s.clock().now())) return std::unexpected(*e);
    bool match = CheckPassword(password, (*read)->hash);

    // Held to the end of this pass, so the counter is read and written under one lease. Parallel
    // attempts then add up instead of overwriting each other's count.
    auto c = s.lease();
    auto now = readSignIn(c.db, username);
    if (!now) return std::unexpected(now.error());
    if (!*now) return fail(kBadCredentials);  // deleted meanwhile
    const SignInState& a = **now;
    // The match was computed against an outdated hash and says nothing about the current one.
    // Going round again drops the lease and rereads; the counter stays untouched.
    if (a.hash != (*read)->hash) continue;
    std::time_t t = s.clock().now();
    if (auto e = refusal(a, t)) return std::unexpected(*e);  // locked by a parallel attempt

    auto update = [&](std::string_view sql, std::vector<sql::Value> args) {
      sql::Stmt u(c.db, sql);
      (void)u.bind(args).run();  // the counter update failing must not change the answer
    };
    if (match) {
      // A success clears earlier failures, so the limit applies to failures in a row: four wrong
      // attempts, one right and four wrong do not lock.
      update("UPDATE sys_user SET fail_count = 0, lock_until = '', last_login = ? WHERE id = ?",
             {s.Now(), a.id});
      AddLog(s, username, a.role, "登录", "系统登录", "成功", "");
      return signedIn(a.id, username, a.name, a.role, a.perms);
    }
    // Counts from the second read, not the first, so failures recorded during the password check
    // are included.
    int64_t n = a.failCount + 1;
    if (n >= kMaxFailures) {
      // With fail_count at 4, this failure makes n = 5 and sets the lock to t + 300 seconds. The
      // counter returns to 0, so after the lock runs out the user has five attempts again.
      update("UPDATE sys_user SET fail_count = 0, lock_until = ? WHERE id = ?",
             {formatNow(t + kLockSeconds), a.id});
      AddLog(s, username, a.role, "登录失败", "密码连续错误 5 次", "失败", "账号锁定 5 分钟");
      return fail(kLocked);
    }
    update("UPDATE sys_user SET fail_count = ? WHERE id = ?", {n, a.id});
    AddLog(s, username, a.role, "登录失败", "账号密码校验", "失败", kBadCredentials);
    return fail(kBadCredentials);
  }
  // Reached when the stored hash changed during all three passes. No failure is counted and no log
  // row is written.
  return fail(kBadCredentials);
}

// Reads the hash, checks and hashes without a lease, then writes on condition that the stored hash
// is still the one checked. Failures here do not touch the sign-in counter.
Status ChangePassword(Store& s, const std::string& username, const std::string& oldPassword,
                      const std::string& newPassword) {
  if (!validPasswordLength(newPassword)) return fail("新密码长度需为 6 至 20 位");
  Result<std::string> hash = [&] {
    auto c = s.lease();
    sql::Stmt st(c.db, "SELECT password_hash FROM sys_user WHERE username = ?");
    st.bind({username});
    return sql::readOne(st, kNoRows, [](sql::Row& r) { return r.text(); });
  }();
  if (!hash) return std::unexpected(hash.error());
  // Both bcrypt runs happen without the connection.
  if (!CheckPassword(oldPassword, *hash)) return fail("原密码不正确");
  // Compared after the old password is confirmed, so plain text equality is enough to show that
  // the new one is the current password.
  if (newPassword == oldPassword) return fail("新密码不能与原密码相同");
  auto fresh = HashPassword(newPassword);
  if (!fresh) return wrap("密码加密失败", fresh.error());
  auto c = s.lease();
  // Only over the hash that was checked: a reset meanwhile makes the old password wrong.
  sql::Stmt up(c.db,
               "UPDATE sys_user SET password_hash = ? WHERE username = ? AND password_hash = ?");
  if (auto r = up.bind({*fresh, username, *hash}).run(); !r) return r;
  // No row matched: the hash was replaced or the account removed after the read. Both are reported
  // as a wrong old password.
  if (c.db.changes() == 0) return fail("原密码不正确");
  return {};
}

Result<std::vector<User>> ListUsers(Store& s, const Query& q) {
  sql::Filter f = userWhere(q);
  auto c = s.lease();
  sql::Stmt st(c.db, userRowsSql(f));
  st.bind(f.args);
  std::vector<User> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readUser(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<User>> OpenUserCursor(Store& s, const Query& q) {
  sql::Filter f = userWhere(q);
  // Hands over the statement text, its arguments and the row reader, so rows are converted one at
  // a time instead of being collected in a vector as in ListUsers.
  return OpenStmtCursor<User>(s, userRowsSql(f), f.args, readUser);
}

Result<User> GetUser(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, std::string(kUserColumns) + " WHERE id = ?");
  st.bind({id});
  return sql::readOne(st, kNoRows, readUser);
}

// Changes name, role and permissions only. The username and password in the input are ignored, and
// status has its own call.
Status UpdateUser(Store& s, const UserInput& in) {
  if (!IsRole(in.role)) return fail("请选择有效的角色");
  std::string name = trim(in.name);
  if (name.empty()) return fail("请填写姓名");
  // Moving an account from kRoleStaff to another role erases its stored permissions; moving it
  // back does not restore them.
  std::string perms = in.role == kRoleStaff ? normalizePerms(in.perms) : "";
  auto c = s.lease();
  sql::Stmt st(c.db, "UPDATE sys_user SET name = ?, role = ?, perms = ? WHERE id = ?");
  if (auto r = st.bind({name, in.role, perms, in.id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("账号不存在", ErrorCode::NotFound);
  return {};
}

// The role lookup, the administrator count and the update share one lease, so two administrators
// being disabled at once cannot both pass on the same count.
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
    // The count still includes the account being disabled: with 2 enabled administrators one
    // remains and the change goes through, with 1 it is refused.
    if (*n < 2) return fail("系统至少需要保留一个启用状态的管理员账号");
  }
  sql::Stmt up(c.db, "UPDATE sys_user SET status = ? WHERE id = ?");
  if (auto r = up.bind({status, id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("账号不存在", ErrorCode::NotFound);
  return {};
}

// Sets a password without asking for the old one. An Authenticate or ChangePassword call already
// under way notices, since both compare the stored hash again before acting on their result.
Status ResetPassword(Store& s, int64_t id, const std::string& password) {
  if (!validPasswordLength(password)) return fail("密码长度需为 6 至 20 位");
  auto hash = HashPassword(password);
  if (!hash) return wrap("密码加密失败", hash.error());
  auto c = s.lease();
  // Clearing the counter and the lock in the same statement lets the user sign in with the new
  // password at once.
  sql::Stmt st(c.db,
               "UPDATE sys_user SET password_hash = ?, fail_count = 0, lock_until = '' "
               "WHERE id = ?");
  if (auto r = st.bind({*hash, id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("账号不存在", ErrorCode::NotFound);
  return {};
}

// Enabled engineers and administrators, in id order; disabled accounts are left out of the choice.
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
