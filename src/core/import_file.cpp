// The workbooks chosen for an import, kept in <data folder>/imports (the open dialog's choice
// or serve mode's upload) until the import stores them.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "core/attachment.h"
#include "core/import.h"
#include "core/store.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace core {

namespace {

constexpr const char* kBadFile = "导入文件不存在或已失效，请重新选择文件";
constexpr const char* kUnreadable = "无法读取所选文件";

std::string importDir(const Store& s) {
  return (fs::path(s.DataDir) / "imports").string();
}

// "YYYYMMDDHHMMSS-N.xlsx", the names KeepImportFile makes.
bool keptName(std::string_view name) {
  auto digits = [](std::string_view d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!name.ends_with(".xlsx") || name.size() < 21 || name[14] != '-') return false;
  std::string_view n = name.substr(15, name.size() - 15 - 5);
  return digits(name.substr(0, 14)) && digits(n) && n.size() <= 5;
}

// Files kept more than a day ago and never confirmed are of no more use: removed whenever a
// new one is kept. Only names this program makes are touched.
void removeStaleImports(const Store& s) {
  std::string cutoff = FileStamp(s.clock().now() - 24 * 60 * 60);
  std::error_code ec;
  for (fs::directory_iterator it(importDir(s), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code statErr;
    if (keptName(name) && name.substr(0, 14) < cutoff &&
        fs::is_regular_file(fs::symlink_status(it->path(), statErr)))
      fs::remove(it->path(), statErr);
  }
}

}  // namespace

std::string ImportTooLarge() {
  return fmt::format("导入文件不能超过 {}MB", kMaxImportBytes / (1024 * 1024));
}

Result<ImportFile> KeepImportFile(Store& s, const std::string& fileName, std::string_view bytes) {
  if (!lower(fileName).ends_with(".xlsx")) return fail("请选择 .xlsx 格式的 Excel 文件");
  if (static_cast<int64_t>(bytes.size()) > kMaxImportBytes) return fail(ImportTooLarge());
  if (auto r = MakePrivateDirs(importDir(s)); !r)  // rwx------, like the other folders
    return wrap("保存导入文件失败", r.error());
  removeStaleImports(s);
  auto name = WriteNewAttachmentFile(importDir(s), FileStamp(s.clock().now()), FileNameStart(),
                                     ".xlsx", bytes);
  if (!name) return fail("保存导入文件失败");
  return ImportFile{*name, FileNameOf(fileName)};
}

Result<ImportFile> KeepChosenImportFile(Store& s, const std::string& sourcePath) {
  std::error_code ec;
  auto size = fs::file_size(sourcePath, ec);
  if (ec) return fail(kUnreadable);
  if (static_cast<int64_t>(size) > kMaxImportBytes) return fail(ImportTooLarge());
  std::ifstream in(sourcePath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(kUnreadable);
  return KeepImportFile(s, sourcePath, bytes);
}

Result<std::string> ImportFilePath(const Store& s, const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return fail(kBadFile);
  fs::path p = fs::path(importDir(s)) / name;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return fail(kBadFile);
  return p.string();
}

void RemoveImportFile(const Store& s, const std::string& name) {
  std::error_code ec;
  fs::remove(fs::path(importDir(s)) / name, ec);
}

}  // namespace core
