// The save flow shared by every export: the save dialog, then the workbook writer.
#include "app/export.h"

#include "app/app.h"
#include "core/text.h"

namespace app {

core::Result<std::string> saveExcel(App& app, const std::string& defaultName,
                                    const std::string& sheetName,
                                    const std::vector<std::string>& headers,
                                    const excel::RowSource& nextRow, const excel::Layout& layout) {
  // Without a shell's dialogs there is nobody to ask where to save.
  if (dynamic_cast<const NoDialogs*>(&app.dialogs()) != nullptr) return core::fail("应用尚未就绪");

  std::string path = app.dialogs().SavePath("导出 Excel", excel::Sanitize(defaultName),
                                            FileFilter{"Excel 文件 (*.xlsx)", {"*.xlsx"}});
  if (path.empty()) return std::string();
  if (!core::lower(path).ends_with(".xlsx")) path += ".xlsx";

  if (auto r = excel::Write(path, sheetName, headers, nextRow, layout); !r)
    return std::unexpected(r.error());
  return path;
}

}  // namespace app
