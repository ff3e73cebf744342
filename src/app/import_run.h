// The import pass running in one App, if any (api_import.cpp): one at a time, and its figures
// for GetImportProgress, which reads them under this object's own mutex, never waiting for
// the store's lease the pass holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/records.h"

namespace app {

// phase: "check", "import" or "" (none running; done and total then keep the last pass's
// final figures). total is the sheet's declared size (0 while it declares none) until the
// pass ends, then the rows read.
struct ImportProgress {
  std::string phase;
  int64_t done = 0, total = 0;
  HOLLENBY_FIELDS(f("phase", phase); f("done", done); f("total", total);)
};

class ImportRun {
 public:
  // Claims the run for a pass; false while another one runs.
  bool begin(const std::string& phase) {
    std::lock_guard lock(mu_);
    if (!now_.phase.empty()) return false;
    now_ = ImportProgress{phase, 0, 0};
    declared_ = false;
    return true;
  }
  void end() {
    std::lock_guard lock(mu_);
    now_.phase.clear();
  }
  // The sheet's declared rows, the header row included.
  void sheetRows(int64_t rows) {
    std::lock_guard lock(mu_);
    now_.total = std::max<int64_t>(rows - 1, 0);
    declared_ = true;
  }
  // Data rows read; `last` when the pass has read them all.
  void rowsDone(int64_t rows, bool last) {
    std::function<void(const ImportProgress&)> hook;
    ImportProgress copy;
    {
      std::lock_guard lock(mu_);
      now_.done = rows;
      // A declared size too small (blank rows above the header) grows with the rows read.
      if (last || (declared_ && now_.total < rows)) now_.total = rows;
      hook = onUpdate;
      copy = now_;
    }
    if (hook) hook(copy);
  }
  ImportProgress figures() const {
    std::lock_guard lock(mu_);
    return now_;
  }

  // Called on the pass's thread after each figure update (tests hold a pass there).
  std::function<void(const ImportProgress&)> onUpdate;

 private:
  mutable std::mutex mu_;
  ImportProgress now_;
  bool declared_ = false;
};

// Holds the claim for one pass's duration.
class ImportClaim {
 public:
  ImportClaim(ImportRun& run, const std::string& phase) : run_(run), held_(run.begin(phase)) {}
  ~ImportClaim() {
    if (held_) run_.end();
  }
  ImportClaim(const ImportClaim&) = delete;
  ImportClaim& operator=(const ImportClaim&) = delete;
  explicit operator bool() const { return held_; }

 private:
  ImportRun& run_;
  bool held_;
};

}  // namespace app
