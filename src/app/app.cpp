#include "app/app.h"

#include "app/operation.h"
#include "core/access.h"
#include "core/log.h"
#include "core/store.h"

namespace app {

App::App(std::shared_ptr<const core::Clock> clock)
    : clock_(std::move(clock)), dialogs_(std::make_shared<NoDialogs>()) {}

App::~App() = default;

void App::startup() {
  auto opened = core::Store::Open(clock_);
  std::lock_guard lock(startMu_);
  if (opened) {
    store_ = std::move(*opened);
  } else {
    startupErr_ = opened.error();
  }
}

void App::shutdown() {
  std::lock_guard lock(startMu_);
  if (store_) store_->Close();
}

void App::setDialogs(std::shared_ptr<Dialogs> dialogs) {
  dialogs_ = dialogs ? std::move(dialogs) : std::make_shared<NoDialogs>();
}

core::Result<core::Store*> App::db() const {
  std::lock_guard lock(startMu_);
  if (store_) return store_.get();
  if (startupErr_) return core::wrap("本地数据库初始化失败", *startupErr_);
  return core::fail("本地数据库尚未就绪，请稍后重试");
}

std::optional<core::SessionUser> App::currentSession() const {
  std::lock_guard lock(mu_);
  return session_;
}

void App::setSession(std::optional<core::SessionUser> user) {
  std::lock_guard lock(mu_);
  session_ = std::move(user);
}

core::Result<core::SessionUser> App::requireLogin() const {
  auto s = currentSession();
  if (!s) return core::fail("登录状态已失效，请重新登录");
  return *s;
}

core::Result<core::SessionUser> App::requirePage(std::string_view page, bool write) const {
  auto s = requireLogin();
  if (!s) return s;
  if (!core::HasPage(s->role, s->perms, page)) return core::fail("当前账号没有该功能的访问权限");
  if (write && !core::CanWrite(s->role, page))
    return core::fail("当前账号仅有查询权限，不能修改数据");
  return s;
}

core::Result<core::SessionUser> App::requireAdmin() const {
  auto s = requireLogin();
  if (!s) return s;
  if (s->role != core::kRoleAdmin) return core::fail("该操作仅管理员可执行");
  return s;
}

void App::log(const std::string& action, const std::string& target, const std::string& remark) {
  auto store = db();
  if (!store) return;
  auto s = currentSession();
  core::AddLog(**store, s ? s->username : "未登录", s ? s->role : "", action, target, "成功",
               remark);
}

namespace {

Reply failure(std::string message) {
  return Reply{false, "null", std::move(message)};
}

core::Result<core::SessionUser> guard(const App& app, const Guard& g) {
  switch (g.kind) {
    case GuardKind::None: return core::SessionUser{};
    case GuardKind::Login: return app.requireLogin();
    case GuardKind::Admin: return app.requireAdmin();
    case GuardKind::Read: return app.requirePage(g.page, false);
    case GuardKind::Write: return app.requirePage(g.page, true);
  }
  return core::fail("登录状态已失效，请重新登录");
}

}  // namespace

Reply App::call(std::string_view name, std::string_view argsJson) {
  const Operation* op = FindOperation(name);
  if (!op) return failure("未知的操作：" + std::string(name));
  const std::string opName = op->name;
  try {
    json args = argsJson.empty() ? json::array() : json::parse(argsJson);
    if (args.is_null()) args = json::array();
    if (!args.is_array()) return failure("操作 " + opName + " 的参数格式不正确：应为数组");

    auto user = guard(*this, op->guard);
    if (!user) return failure(user.error().message);
    Ctx ctx{*this, *user, nullptr};
    if (op->usesStore) {
      auto store = db();
      if (!store) return failure(store.error().message);
      ctx.store = *store;
    }
    return op->run(ctx, args);
  } catch (const DecodeError& e) {
    return failure("操作 " + opName + " 的参数 " + e.path + " 类型不正确，应为" + e.expected);
  } catch (const json::exception&) {
    return failure("操作 " + opName + " 的参数不是有效的 JSON");
  } catch (const std::exception& e) {
    return failure("操作 " + opName + " 执行失败：" + e.what());
  } catch (...) {
    return failure("操作 " + opName + " 执行失败");
  }
}

}  // namespace app
