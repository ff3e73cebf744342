// Settings and dictionaries.
#include "app/export.h"
#include "app/operation.h"
#include "core/dict.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Registers the settings and dictionary calls and builds the dictionary workbook. Reading needs
// only a login, while changes and the export need an administrator. Each change goes to the core
// function first and writes its log row only on success, then returns the core status.
Result<std::string> exportDicts(Ctx& c, const std::string& dtype) {
  // A first read through a separate cursor brings out a query error before saveCursorExcel starts;
  // the export then opens its own cursor.
  if (auto r = firstRowReads(core::OpenDictCursor(*c.store, dtype)); !r)
    return std::unexpected(r.error());
  // An empty dtype names the file 字典数据.xlsx; otherwise the type itself is the name, so 收费项目 gives
  // 收费项目.xlsx.
  return saveCursorExcel<core::Dict, core::Cursor<core::Dict>>(
      c.app, (dtype.empty() ? std::string("字典数据") : dtype) + ".xlsx", "字典",
      {"字典类型", "字典值", "排序", "状态"},
      [store = c.store, dtype] { return core::OpenDictCursor(*store, dtype); },
      [](const core::Dict& d, std::vector<excel::Cell>& row) {
        row = {d.dtype, d.value, d.sort, std::string(d.enabled ? "启用" : "停用")};
      });
}

}  // namespace

void addDictOperations(OperationTable& t) {
  t.add("GetSettings", login(), {},
        [](Ctx& c) -> Result<core::Settings> { return core::GetSettings(*c.store); });

  t.add("SaveSettings", admin(), {"settings"}, [](Ctx& c, core::Settings s) -> Status {
    auto r = core::SaveSettings(*c.store, s);
    if (r) c.app.log("修改系统设置", "基础参数", "");
    return r;
  });

  t.add("ListDict", login(), {"dtype"},
        [](Ctx& c, std::string dtype) -> Result<std::vector<core::Dict>> {
          return core::ListDict(*c.store, dtype);
        });

  t.add("SaveDict", admin(), {"dict"}, [](Ctx& c, core::Dict d) -> Status {
    auto r = core::SaveDict(*c.store, d);
    // The target joins type and value as they came in the call, with a slash between.
    if (r) c.app.log("保存字典", d.dtype + "/" + d.value, "");
    return r;
  });

  t.add("DeleteDict", admin(), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteDict(*c.store, id);
    if (r) c.app.log("删除字典", "字典 ID " + std::to_string(id), "");
    return r;
  });

  t.add("ExportDicts", admin(), {"dtype"},
        [](Ctx& c, std::string dtype) { return exportDicts(c, dtype); });
}

}  // namespace app
