/*
 * Answers bridge calls and holds the state they share: the store, the start-up error and the
 * session. call and callMessage check the nesting, parse the JSON and look up the operation; runOp
 * then takes callMu_, and run applies the guard, fetches the store and turns exceptions into
 * replies. Handlers come back here for the session, the store and their log rows. startup must
 * have run before a call can get a store. store_ and startupErr_ are used under startMu_, which is
 * not recursive, so code holding it must not call db, dataDir, log or diagnose.
 */
#include "app/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "app/field_words.h"
#include "app/operation.h"
#include "core/access.h"
#include "core/log.h"
#include "core/store.h"
#include "core/text.h"

namespace app {

// Starting with NoDialogs means dialogs() has an object to return before a shell sets its own.
App::App(std::shared_ptr<const core::Clock> clock)
    : clock_(std::move(clock)), dialogs_(std::make_shared<NoDialogs>()) {}

// Defined here because app.h only declares core::Store, and destroying the unique_ptr needs the
// full type.
App::~App() = default;

void App::startup() {
  // The open runs outside startMu_, so during the first start other threads get the "尚未就绪" answer
  // from db() instead of waiting.
  auto opened = core::Store::Open(clock_);
  {
    std::lock_guard lock(startMu_);
    lastStart_ = clock_->now();
    if (opened) {
      store_ = std::move(*opened);
      return;
    }
    startupErr_ = opened.error();
  }
  // Must stay outside the block above: diagnose reaches db(), which locks startMu_ again.
  if (opened.error().code == core::ErrorCode::Internal && !opened.error().detail.empty())
    diagnose("启动 内部错误：" + opened.error().detail);
}

void App::retryServerStart() {
  // Without a database server there is nothing to wait for, so a failed local start is left to the
  // restore screens.
  if (core::ResolveDatabaseUrl().empty()) return;
  std::lock_guard retrying(retryMu_);  // one try at a time; each finds store_ still empty
  {
    std::lock_guard lock(startMu_);
    // With the last try at second 100, a call at 104 returns and one at 105 tries again. Threads
    // that waited on retryMu_ test this afresh, so they see the store or the new time left by the
    // thread before them.
    if (store_ || !startupErr_ || clock_->now() - lastStart_ < 5) return;
  }
  startup();
}

void App::shutdown() {
  std::lock_guard lock(startMu_);
  if (store_) store_->Close();
}

void App::setDialogs(std::shared_ptr<Dialogs> dialogs) {
  // A null argument puts NoDialogs back, which keeps dialogs() from dereferencing null.
  dialogs_ = dialogs ? std::move(dialogs) : std::make_shared<NoDialogs>();
}

// A store whose background check found the file damaged counts as a start that failed: the
// start-up screen offers its backup (startupBackup, restoreAtStartup).
std::optional<core::Error> App::startFailure() const {
  // While a store is held, its own damage report decides and startupErr_ is ignored.
  if (store_) return store_->Damaged();
  return startupErr_;
}

core::Result<core::Store*> App::db() const {
  std::lock_guard lock(startMu_);
  // Tested before store_, so a store found damaged is withheld from operations although it is
  // still open.
  if (auto failed = startFailure())
    return core::wrap(
        core::ResolveDatabaseUrl().empty() ? "本地数据库初始化失败" : "数据库初始化失败", *failed);
  // The pointer is used after the lock is released. App keeps ownership, so it stays good until
  // restoreAtStartup drops the store.
  if (store_) return store_.get();
  return core::fail("本地数据库尚未就绪，请稍后重试");
}

std::string App::dataDir() const {
  auto store = db();
  return store ? (*store)->DataDir : "";
}

std::optional<core::BackupInfo> App::startupBackup() const {
  {
    std::lock_guard lock(startMu_);
    if (!startFailure()) return std::nullopt;
  }
  // A server's data is restored by the server, never from this PC's files.
  if (!core::ResolveDatabaseUrl().empty()) return std::nullopt;
  // The folder is resolved anew, because dataDir() returns "" while the start has failed.
  auto dir = core::ResolveDataDir();
  if (!dir) return std::nullopt;
  auto found = core::StartupBackup(*dir);
  // A search that fails is treated like finding no backup: nothing is offered.
  return found ? *found : std::nullopt;
}

core::Result<core::BackupInfo> App::restoreAtStartup() {
  // A placeholder that gives the result a place outside the locked block, where the log call needs
  // it.
  core::Result<core::BackupInfo> restored = core::fail("");
  {
    std::lock_guard lock(startMu_);
    if (!startFailure() && store_)
      return core::fail("数据库已正常打开，请登录后在系统设置中恢复备份");
    if (!startFailure()) return core::fail("本地数据库尚未就绪，请稍后重试");
    if (!core::ResolveDatabaseUrl().empty())
      return core::fail("数据保存在数据库服务器上，由服务器备份，请联系管理员备份或恢复数据库");
    if (store_) {
      // Damaged after it opened: this call runs alone, so nothing else holds the store.
      startupErr_ = store_->Damaged();
      // The error is copied first because dropping the store drops its damage report too. If the
      // restore then fails, startupErr_ still marks the start as failed and the restore can be
      // tried again.
      store_->Close();
      store_.reset();
    }
    auto dir = core::ResolveDataDir();
    if (!dir) return core::wrap("无法定位数据目录", dir.error());
    restored = core::RestoreAtStartup(*dir, clock_->now());
    if (!restored) return restored;
    auto opened = core::Store::Open(clock_);
    // The backup is in place but unusable, so the newer error replaces the old one and later calls
    // report it.
    if (!opened) {
      startupErr_ = opened.error();
      return core::wrap("备份已放回，但数据库仍无法打开", opened.error());
    }
    store_ = std::move(*opened);
    startupErr_.reset();
  }
  // Logged after the lock is released, since log goes through db(), and after the store is set,
  // since the row is written to the restored database.
  log("恢复备份", restored->name, "启动失败后从备份恢复");
  return restored;
}

bool App::newSystemOffered() const {
  {
    std::lock_guard lock(startMu_);
    if (!startFailure()) return false;
  }
  auto dir = core::ResolveDataDir();
  // Requires a local database, a known folder and a database that DatabaseEmptied reports as
  // emptied. Any other failed start is not offered a new system.
  return core::ResolveDatabaseUrl().empty() && dir && core::DatabaseEmptied(*dir);
}

core::Status App::startNewSystem() {
  {
    std::lock_guard lock(startMu_);
    // Any store still held is refused, even a damaged one. The lock ends with this block because
    // newSystemOffered takes it again.
    if (store_) return core::fail("数据库已正常打开，无需作为新系统开始");
  }
  if (!newSystemOffered()) return core::fail("当前数据库文件并非空文件或丢失，不能作为新系统开始");
  {
    std::lock_guard lock(startMu_);
    auto opened = core::Store::Open(clock_, /*startNew=*/true);
    if (!opened) {
      startupErr_ = opened.error();
      return core::wrap("无法创建新的数据库", opened.error());
    }
    store_ = std::move(*opened);
    startupErr_.reset();
  }
  log("作为新系统开始", "", "数据库文件为空或丢失；以前的备份仍保留在备份目录中");
  return {};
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
  // "a|b": one of the pages will do (attachments belong to the records of several pages)
  bool open = false;
  // For "a|b" with write set, an account that sees both pages but may write only b passes: a sets
  // open and the loop goes on, then b returns the session. If neither can be written, open selects
  // the read-only message instead of the no-access one.
  for (const auto& p : core::split(page, '|')) {
    if (!core::HasPage(s->role, s->perms, p)) continue;
    open = true;
    if (!write || core::CanWrite(s->role, p)) return s;
  }
  return core::fail(open ? "当前账号仅有查询权限，不能修改数据" : "当前账号没有该功能的访问权限");
}

core::Result<core::SessionUser> App::requireAdmin() const {
  auto s = requireLogin();
  if (!s) return s;
  if (s->role != core::kRoleAdmin) return core::fail("该操作仅管理员可执行");
  return s;
}

void App::diagnose(std::string_view line) const {
  std::string dir = dataDir();
  // With no usable store, as after a failed start, the line goes to the resolved folder instead.
  if (dir.empty()) {
    auto resolved = core::ResolveDataDir();
    if (!resolved) return;
    dir = *resolved;
  }
  const std::filesystem::path file = std::filesystem::path(dir) / "diagnostic.log";
  std::lock_guard lock(diagMu_);
  // On a missing file file_size returns its largest value and sets ec, so the !ec test is what
  // prevents a pointless rename. The rename replaces an earlier ".1" file.
  std::error_code ec;
  // Kept small: past 1 MB the older half of its life is dropped.
  if (std::filesystem::file_size(file, ec) > (1u << 20) && !ec)
    std::filesystem::rename(file, file.string() + ".1", ec);
  // O_CREAT starts a new file after a rename, and mode 0600 takes effect when the file is created.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;  // a diagnostic never stops a call
  std::string text = core::formatNow(clock_->now()) + " " + std::string(line) + "\n";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

void App::log(const std::string& action, const std::string& target, const std::string& remark) {
  auto store = db();
  if (!store) return;
  // The account is whoever is signed in at this moment, so callers that change the session must
  // mind the order.
  auto s = currentSession();
  // After the change is kept: a row that cannot be written is dropped.
  (void)core::AddLog(**store, s ? s->username : "未登录", s ? s->role : "", action, target, "成功",
                     remark);
}

namespace {

Reply failure(std::string message, core::ErrorCode code = core::ErrorCode::Invalid) {
  return errorReply(core::Error{std::move(message), code});
}

core::Result<core::SessionUser> guard(const App& app, const Guard& g) {
  switch (g.kind) {
    case GuardKind::None: return core::SessionUser{};
    case GuardKind::Login: return app.requireLogin();
    case GuardKind::Admin: return app.requireAdmin();
    case GuardKind::Read: return app.requirePage(g.page, false);
    case GuardKind::Write: return app.requirePage(g.page, true);
  }
  // Reached if kind holds none of the listed values; the call is then refused, not let through.
  return core::fail("登录状态已失效，请重新登录");
}

// The name as the message shows it: an unknown one is cut, so a caller cannot make the
// error as long as its request.
std::string echoedName(std::string_view name) {
  if (name.size() <= kMaxEchoedNameBytes) return std::string(name);
  // Starts at the limit and steps back while the byte there is a continuation byte. If a
  // three-byte character begins at n-1, name[n] is its second byte, so n drops by one and the
  // character is left out whole.
  size_t n = kMaxEchoedNameBytes;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;  // UTF-8 boundary
  return std::string(name.substr(0, n)) + "…";
}

std::string tooDeep(const std::string& what) {
  return what + "嵌套层数过多，最多 " + std::to_string(kMaxNesting) + " 层";
}

Reply run(App& app, const Operation& op, json args) {
  try {
    if (args.is_null()) args = json::array();
    if (!args.is_array()) return failure("操作 " + op.name + " 的参数格式不正确：应为数组");

    // The guard comes before the store, so a caller without the right is told so whatever the
    // database's state.
    auto user = guard(app, op.guard);
    if (!user) return errorReply(user.error());
    Ctx ctx{app, *user, nullptr};
    // Operations that do not use the store still run after a failed start, with ctx.store left
    // null.
    if (op.usesStore) {
      auto store = app.db();
      // The start-up failure went to the diagnostic log once, at start-up.
      if (!store) return errorReply(store.error());
      ctx.store = *store;
    }
    return diagnosed(app, op.name, op.run(ctx, args));
  } catch (const DecodeError& e) {
    // The path is for the diagnostic log; the user reads which field, in the page's words.
    app.diagnose("操作 " + op.name + " 的参数 " + e.path + " 类型不正确，应为" + e.expected);
    return failure(FieldWords(op.name, e.path) + "应为" + KindWords(e.expected));
  } catch (const TooLongError& e) {
    return failure("操作 " + op.name + " 的参数 " + e.path + " 过长，一段文本最多 " +
                   std::to_string(kMaxTextBytes / 1024) + " KB");
  } catch (const json::exception&) {
    // json::exception derives from std::exception, so this handler must stand before the next one
    // or the error would be answered as Internal.
    return failure("操作 " + op.name + " 的参数不是有效的 JSON");
  } catch (const std::exception& e) {
    return diagnosed(
        app, op.name,
        failure("操作 " + op.name + " 执行失败：" + e.what(), core::ErrorCode::Internal));
  } catch (...) {
    return diagnosed(app, op.name,
                     failure("操作 " + op.name + " 执行失败", core::ErrorCode::Internal));
  }
}

}  // namespace

Reply App::runOp(const Operation& op, json args) {
  // Done before callMu_ is taken, so a slow attempt to reach the server does not hold up
  // operations waiting to run alone.
  retryServerStart();
  std::shared_lock shared(callMu_, std::defer_lock);
  std::unique_lock alone(callMu_, std::defer_lock);
  // An operation marked alone waits for running calls to end and keeps new ones out. The lock
  // lasts until the reply is built, so a handler must not call back into call(): its thread would
  // lock callMu_ twice.
  if (op.alone)
    alone.lock();
  else
    shared.lock();
  return run(*this, op, std::move(args));
}

Reply App::call(std::string_view name, std::string_view argsJson) {
  const Operation* op = FindOperation(name);
  if (!op) return failure("未知的操作：" + echoedName(name));
  // Depth is checked on the raw text, before the parser builds anything from it.
  if (!NestingWithin(argsJson, kMaxNesting))
    return failure(tooDeep("操作 " + op->name + " 的参数"));
  // Empty text means no arguments. With exceptions off, bad JSON yields a discarded value, which
  // matters because this code is outside run's try block.
  json args = argsJson.empty() ? json::array() : json::parse(argsJson, nullptr, false);
  if (args.is_discarded()) return failure("操作 " + op->name + " 的参数不是有效的 JSON");
  return runOp(*op, std::move(args));
}

Reply App::callMessage(std::string_view message) {
  auto malformed = [](std::string text) {
    Reply r = failure(std::move(text));
    r.malformed = true;
    return r;
  };
  // The envelope is one level around the arguments.
  if (!NestingWithin(message, kMaxNesting + 1)) return malformed(tooDeep("调用请求的参数"));
  json m = json::parse(message, nullptr, false);
  // A failed parse is not an object, so this test covers it too. contains comes before each m[...]
  // because operator[] on a non-const object would add the missing key.
  if (!m.is_object() || !m.contains("op") || !m["op"].is_string() ||
      (m.contains("args") && !m["args"].is_array() && !m["args"].is_null()))
    return malformed("无效的调用请求：应为 {\"op\": 名称, \"args\": [...]}");
  const auto& name = m["op"].get_ref<const std::string&>();
  const Operation* op = FindOperation(name);
  // An unknown name in a well-formed message is an ordinary failure, so malformed stays false.
  if (!op) return failure("未知的操作：" + echoedName(name));
  return runOp(*op, m.contains("args") ? std::move(m["args"]) : json::array());
}

}  // namespace app
