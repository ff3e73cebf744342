/*
 * Supplies dialog answers without showing anything: ScriptedDialogs reads them line by line from a
 * file, and ExportDialogs invents a free path in the exports folder. Each object guards its own
 * progress, the line counter or the set of issued paths, with its mutex, so concurrent operations
 * get different answers.
 */
#include "shell/file_dialogs.h"

#include "core/store.h"

#include <fstream>
#include <system_error>
#include <vector>

namespace shell {

namespace fs = std::filesystem;

std::string ScriptedDialogs::next() {
  std::lock_guard lock(mu_);
  std::ifstream in(answers_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Files with CRLF line ends would otherwise leave a carriage return at the end of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // The counter stays put when no line is left: with two lines, a third dialog cancels, and a line
  // appended later answers the fourth.
  if (used_ >= lines.size()) return "";
  return lines[used_++];
}

std::string ScriptedDialogs::SavePath(const std::string&, const std::string&,
                                      const app::FileFilter&) {
  return next();
}

std::string ScriptedDialogs::OpenPath(const std::string&, const app::FileFilter&) {
  return next();
}

std::string SafeFileName(std::string name) {
  // Without the unsigned cast, UTF-8 bytes above 0x7F could compare as negative and turn into
  // dashes.
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '-';
  if (name.find_first_not_of('.') == std::string::npos) return "导出";
  return name;
}

std::string NumberedName(const std::string& name, int n) {
  auto dot = name.rfind('.');
  std::string suffix = " (" + std::to_string(n) + ")";
  // A leading dot is not taken as an extension: ".env" becomes ".env (2)", not " (2).env".
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

std::string ExportDialogs::SavePath(const std::string&, const std::string& suggestedName,
                                    const app::FileFilter&) {
  std::string dataDir = dataDir_();
  if (dataDir.empty()) return "";
  fs::path dir = fs::path(dataDir) / "exports";
  std::error_code ec;
  // A folder that cannot be made still yields a path: the write then fails with its own
  // message instead of looking like a cancelled dialog.
  (void)core::MakePrivateDirs(dir.string());  // workbooks of residents' data: owner only

  std::string base = SafeFileName(suggestedName);
  std::lock_guard lock(mu_);
  for (int n = 1;; ++n) {
    fs::path candidate = dir / (n == 1 ? base : NumberedName(base, n));
    std::string text = candidate.string();
    // The set covers paths whose file is not on disk yet. If the existence check fails with an
    // error it reports false, so the loop ends instead of throwing.
    if (handedOut_.contains(text) || fs::exists(candidate, ec)) continue;
    handedOut_.insert(text);
    return text;
  }
}

}  // namespace shell
