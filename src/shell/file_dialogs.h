// Dialog seams that need no display: answers read from a file (automation mode) and the
// exports folder of serve mode. The native choosers live in gtk_dialogs.h.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "app/dialogs.h"

namespace shell {

// Environment variable naming the answers file of --automation.
inline constexpr const char* kDialogAnswersEnv = "HOLLENBY_DIALOG_ANSWERS";

// Each dialog takes the next line of the answers file: a path, or an empty line for
// cancel. The file is re-read on every dialog so a test may append answers while the
// window runs; a missing file or line cancels.
class ScriptedDialogs final : public app::Dialogs {
 public:
  explicit ScriptedDialogs(std::filesystem::path answers) : answers_(std::move(answers)) {}
  std::string SavePath(const std::string&, const std::string&, const app::FileFilter&) override;
  std::string OpenPath(const std::string&, const app::FileFilter&) override;

 private:
  std::string next();
  std::filesystem::path answers_;
  std::mutex mu_;
  std::size_t used_ = 0;
};

// Serve mode: a save goes into <data folder>/exports under the suggested name, made unique
// with " (2)", " (3)" ... so no earlier export is overwritten. Open answers cancel: uploads
// come from the browser's own picker instead.
class ExportDialogs final : public app::Dialogs {
 public:
  // dataDir yields the data folder, or "" when the store did not open.
  explicit ExportDialogs(std::function<std::string()> dataDir) : dataDir_(std::move(dataDir)) {}
  std::string SavePath(const std::string&, const std::string& suggestedName,
                       const app::FileFilter&) override;
  std::string OpenPath(const std::string&, const app::FileFilter&) override { return ""; }

 private:
  std::function<std::string()> dataDir_;
  std::mutex mu_;
  std::set<std::string> handedOut_;  // chosen but maybe not yet written
};

// A bare file name safe to join to a folder: path separators and control characters become
// "-", and names that are empty or only dots become "导出".
std::string SafeFileName(std::string name);

// "a.xlsx" -> "a (n).xlsx"; the extension is the part after the last dot.
std::string NumberedName(const std::string& name, int n);

}  // namespace shell
