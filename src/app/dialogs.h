// The file-dialog seam. The desktop shows native choosers on the GTK main thread; tests and
// automation answer from a script; serve mode saves into the exports folder.
#pragma once

#include <string>
#include <vector>

namespace app {

struct FileFilter {
  std::string name;                   // "Excel 文件 (*.xlsx)"
  std::vector<std::string> patterns;  // "*.xlsx"
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen path, or "" when the user cancelled.
  virtual std::string SavePath(const std::string& title, const std::string& suggestedName,
                               const FileFilter& filter) = 0;
  virtual std::string OpenPath(const std::string& title, const FileFilter& filter) = 0;
};

// Cancels every dialog: the state before a shell provides real ones.
class NoDialogs final : public Dialogs {
 public:
  std::string SavePath(const std::string&, const std::string&, const FileFilter&) override {
    return "";
  }
  std::string OpenPath(const std::string&, const FileFilter&) override { return ""; }
};

}  // namespace app
