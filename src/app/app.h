// App: the one object the front end talks to. It owns the session, the start-up state and
// the store, and answers every bridge call through one table of operations (operation.h).
// Exports save through saveExcel (app/export.h).
//
// Thread rules: call() may run on many threads at once. The session is guarded by its own
// mutex and copied out for each call; the store serialises database work itself.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "app/dialogs.h"
#include "app/import_run.h"
#include "core/backup.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/records.h"

namespace core {
class Store;
}

namespace app {

struct Operation;

// HOLLENBY_VERSION comes from the CMake project version, which the package carries too.
inline constexpr const char* kVersion = "V" HOLLENBY_VERSION;

// The answer to one bridge call: result is JSON text (null for "no value").
struct Reply {
  bool ok = false;
  std::string result = "null";
  std::string error;
  std::string code;        // a failure's ErrorCode name ("Invalid", "NotFound", ...)
  bool malformed = false;  // the message itself was not a call (serve mode answers 400)
  std::string detail;      // never sent: an Internal failure's cause (core::Error::detail)
};

class App {
 public:
  explicit App(std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>());
  ~App();

  // Start-up hook: opens the store; a failure is kept and reported by later calls. On a
  // database server a failed start is tried again by the first call 5 s or more after the
  // last try (the server may come back; the office need not restart the program).
  void startup();
  // Shut-down hook: closes the database when it was opened.
  void shutdown();
  void setDialogs(std::shared_ptr<Dialogs> dialogs);
  Dialogs& dialogs() const { return *dialogs_; }

  // Runs operation `op` with the positional JSON array `argsJson`. Never throws; an unknown
  // operation or malformed arguments answer with a Chinese error naming the operation.
  Reply call(std::string_view op, std::string_view argsJson);
  // One bridge message {"op": name, "args": [...]} as both shells receive it.
  Reply callMessage(std::string_view message);

  // Internals used by the operation handlers.
  core::Result<core::Store*> db() const;
  // The opened store's data folder; "" while there is none.
  std::string dataDir() const;
  std::optional<core::SessionUser> currentSession() const;
  void setSession(std::optional<core::SessionUser> user);
  core::Result<core::SessionUser> requireLogin() const;
  core::Result<core::SessionUser> requirePage(std::string_view page, bool write) const;
  core::Result<core::SessionUser> requireAdmin() const;
  // One line (with the time) in <data folder>/diagnostic.log: what a user's message leaves out
  // (the internal argument path of a refused call, an Internal failure's cause), for whoever
  // has to find a cause. Owner-only; past 1 MB it moves to diagnostic.log.1.
  void diagnose(std::string_view line) const;
  // One "成功" log row as the signed-in user (or "未登录"); nothing when the store is missing.
  void log(const std::string& action, const std::string& target, const std::string& remark);
  const core::Clock& clock() const { return *clock_; }

  // The restore offered by the start-up error screen (backup.h): only while start-up failed
  // on a damaged database; the newest sound backup goes in its place and the store opens.
  std::optional<core::BackupInfo> startupBackup() const;
  core::Result<core::BackupInfo> restoreAtStartup();
  // The second choice when the start failed because the database file was emptied or lost
  // while backups exist: a new, empty database (the backups stay where they are).
  bool newSystemOffered() const;
  core::Status startNewSystem();

  // UploadAttachment for serve mode: the file the browser sent, with the same checks as the
  // desktop's dialog flow; result is the Attachment JSON (api_attachment.cpp).
  Reply uploadAttachmentBytes(const std::string& fileName, std::string_view bytes);
  // Who uploaded each attachment in this run (its canonical path -> account id): a file no
  // record points at yet is that account's and the administrator's only (api_attachment.cpp).
  void noteUpload(const std::string& path, int64_t userId);
  bool uploadedBy(const std::string& path, int64_t userId) const;
  // ChooseImportFile for serve mode: keeps the workbook the browser sent for the import of
  // `kind` ("houses", "owners", "fees"; "" any), which the account must be allowed to run
  // (api_import.cpp).
  Reply uploadImportBytes(const std::string& fileName, std::string_view bytes,
                          std::string_view kind = "");
  // The import pass running now, one at a time (api_import.cpp).
  ImportRun& importRun() { return importRun_; }

 private:
  // Runs op under callMu_: shared, or alone for the operations marked so.
  Reply runOp(const Operation& op, nlohmann::json args);

  std::shared_ptr<const core::Clock> clock_;
  std::shared_ptr<Dialogs> dialogs_;

  mutable std::mutex mu_;  // guards session_ only
  std::optional<core::SessionUser> session_;

  // Held shared by every call and exclusively by the operations that run alone.
  std::shared_mutex callMu_;

  mutable std::mutex startMu_;  // publishes store_ and startupErr_ to the calling threads
  std::unique_ptr<core::Store> store_;
  std::optional<core::Error> startupErr_;
  std::time_t lastStart_ = 0;  // when startup() last ran
  std::mutex retryMu_;
  void retryServerStart();

  ImportRun importRun_;

  std::optional<core::Error> startFailure() const;  // under startMu_
  mutable std::mutex diagMu_;                       // one diagnostic line at a time
  mutable std::mutex uploadsMu_;                    // guards uploads_
  std::unordered_map<std::string, int64_t> uploads_;
};

}  // namespace app
