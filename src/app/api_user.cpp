// Sessions (first run, sign-in and out) and accounts.
#include "app/export.h"
#include "app/operation.h"
#include "core/access.h"
#include "core/log.h"
#include "core/store.h"
#include "core/text.h"
#include "core/user.h"

namespace app {

using core::Result;
using core::SessionUser;
using core::Status;

namespace {

// "房屋业主档案、物业费收缴" for a "普通员工", "未分配" when none is left, else "全部页面".
std::string pagesText(const core::User& u) {
  // The stored permission list is read for staff alone. Any other role shows as having all pages,
  // whatever its perms text holds.
  if (u.role != core::kRoleStaff) return "全部页面";
  std::vector<std::string> labels;
  // The list is comma-separated and each part is trimmed, so a key written with a space after the
  // comma still matches. A key without a label is skipped without an error, and a list made up
  // entirely of such keys reads "未分配".
  for (const auto& part : core::split(u.perms, ',')) {
    std::string key = core::trim(part);
    for (const auto& [k, label] : core::PageLabels())
      if (k == key) labels.emplace_back(label);
  }
  return labels.empty() ? "未分配" : core::join(labels, "、");
}

// The log row is written once the first row is read, before the dialog: a cancel still
// leaves it.
Result<std::string> exportUsers(Ctx& c, const core::Query& q) {
  // A query that cannot be read ends here, before a log row exists or a file is asked for.
  if (auto r = firstRowReads(core::OpenUserCursor(*c.store, q)); !r)
    return std::unexpected(r.error());
  c.app.log("导出账号", "账号管理", "");
  // This takes a function that opens a cursor, not the cursor tested above. The function holds the
  // store pointer and its own copy of q, so the rows come from a fresh read of the same query.
  return saveCursorExcel<core::User, core::Cursor<core::User>>(
      c.app, "账号管理.xlsx", "账号管理",
      {"登录账号", "姓名", "角色", "状态", "可访问页面", "最后登录", "创建时间"},
      [store = c.store, q] { return core::OpenUserCursor(*store, q); },
      [](const core::User& u, std::vector<excel::Cell>& row) {
        // The cells are matched to the headings above by position, so a new column must be added
        // at the same place in both lists.
        row = {u.username, u.name, u.role, u.status, pagesText(u), u.lastLogin, u.createdAt};
      });
}

}  // namespace

// Each entry ties a name and a guard to a handler. run() in app.cpp applies the guard and fills
// c.user before the handler starts, so the handlers below do not check the sign-in again.
void addUserOperations(OperationTable& t) {
  // The page needs this before anyone is signed in, hence no guard. c.user is then an empty
  // SessionUser and must not be used.
  t.add("Bootstrap", none(), {}, [](Ctx& c) -> Result<core::Bootstrap> {
    auto has = core::HasUsers(*c.store);
    if (!has) return std::unexpected(has.error());
    return core::Bootstrap{*has, kVersion, c.app.dataDir(), c.store->Warning};
  });

  t.add("CreateFirstAdmin", none(), {"username", "name", "password"},
        [](Ctx& c, std::string username, std::string name,
           std::string password) -> Result<SessionUser> {
          auto user = core::CreateFirstAdmin(*c.store, username, name, password);
          // The log row that follows takes its account from the new user. App::log would take it
          // from the session, which is not set to this user until afterwards.
          if (!user) return user;
          (void)core::AddLog(*c.store, user->username, user->role, "创建管理员", user->username,
                             "成功", "首次运行创建管理员账号");
          c.app.setSession(*user);
          return user;
        });

  t.add("Login", none(), {"username", "password"},
        [](Ctx& c, std::string username, std::string password) -> Result<SessionUser> {
          auto user = core::Authenticate(*c.store, username, password);
          // A failed sign-in leaves the current session as it was.
          if (user) c.app.setSession(*user);
          return user;
        });

  t.add(
      "Logout", none(), {},
      [](Ctx& c) -> Status {
        // The row must be written before the session is cleared, because App::log reads the
        // account from the session. Signing out with no session succeeds and logs nothing.
        if (auto s = c.app.currentSession()) {
          c.app.log("退出登录", s->username, "");
          c.app.setSession(std::nullopt);
        }
        return {};
      },
      false);

  // Being signed out is an empty value here, not an error as in requireLogin.
  t.add(
      "GetSession", none(), {},
      [](Ctx& c) -> Result<std::optional<SessionUser>> { return c.app.currentSession(); }, false);

  t.add("ChangePassword", login(), {"oldPassword", "newPassword"},
        [](Ctx& c, std::string oldPassword, std::string newPassword) -> Status {
          // The account comes from the session and not from the arguments, so a caller can name no
          // other account's password to change.
          auto r = core::ChangePassword(*c.store, c.user.username, oldPassword, newPassword);
          if (r) c.app.log("修改密码", c.user.username, "");
          return r;
        });

  t.add("ListUsers", admin(), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::User>> {
          auto users = core::ListUsers(*c.store, q);
          if (!users) return std::unexpected(users.error());
          core::ListResult<core::User> out{std::move(*users), 0};
          // The size is taken from out.list because the rows have already been moved out of users.
          // No separate count is run, so the total equals the rows returned.
          out.total = static_cast<int64_t>(out.list.size());
          return out;
        });

  t.add("CreateUser", admin(), {"input"}, [](Ctx& c, core::UserInput in) -> Status {
    auto r = core::CreateUser(*c.store, in);
    if (!r) return std::unexpected(r.error());
    c.app.log("新增账号", in.username, "角色：" + in.role);
    return {};
  });

  t.add("UpdateUser", admin(), {"input"}, [](Ctx& c, core::UserInput in) -> Status {
    // Administrators may edit their own account as long as the role stays administrator. Otherwise
    // they could take away their own access to these operations.
    if (in.id == c.user.id && in.role != core::kRoleAdmin)
      return core::fail("不能修改当前登录管理员的角色");
    auto r = core::UpdateUser(*c.store, in);
    if (r) c.app.log("修改账号", in.username, "角色：" + in.role);
    return r;
  });

  t.add(
      "SetUserStatus", admin(), {"id", "status"},
      [](Ctx& c, int64_t id, std::string status) -> Status {
        // The check on the caller's own account comes before the store is fetched. Other status
        // values for that account go on to core::SetUserStatus.
        if (id == c.user.id && status == "停用") return core::fail("不能停用当前登录账号");
        auto store = c.app.db();
        if (!store) return std::unexpected(store.error());
        // The name is read for the log row alone. If the read fails, the change still goes ahead
        // and the row has an empty target.
        auto before = core::GetUser(**store, id);
        auto r = core::SetUserStatus(**store, id, status);
        // The action text is built from the status: "停用" is logged as "停用账号".
        if (r) c.app.log(status + "账号", before ? before->username : "", "");
        return r;
      },
      false);

  t.add("ResetPassword", admin(), {"id", "password"},
        [](Ctx& c, int64_t id, std::string password) -> Status {
          // The row names the account by its username, and the new password is kept out of it.
          auto before = core::GetUser(*c.store, id);
          auto r = core::ResetPassword(*c.store, id, password);
          if (r && before) c.app.log("重置密码", before->username, "");
          return r;
        });

  // A sign-in is enough here, while the full account list needs an administrator.
  t.add("EngineerOptions", login(), {}, [](Ctx& c) -> Result<std::vector<core::UserOption>> {
    return core::EngineerOptions(*c.store);
  });

  t.add("ExportUsers", admin(), {"query"}, [](Ctx& c, core::Query q) { return exportUsers(c, q); });
}

}  // namespace app
