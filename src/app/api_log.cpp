// The operation log, for the administrator.
#include "app/export.h"
#include "app/operation.h"
#include "core/log.h"

namespace app {

using core::Result;

namespace {

// The log row is written before the dialog: a cancel still leaves it. The filter is tried on
// one row first, so a failing read fails before the dialog opens.
Result<std::string> exportLogs(Ctx& c, core::Query q) {
  if (auto r = core::ListLogs(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  c.app.log("导出日志", "操作日志", "");
  return saveCursorExcel<core::Log, core::Cursor<core::Log>>(
      c.app, "操作日志.xlsx", "操作日志",
      {"时间", "操作人", "角色", "操作", "对象", "结果", "备注"},
      [store = c.store, q] { return core::OpenLogCursor(*store, q); },
      [](const core::Log& l, std::vector<excel::Cell>& row) {
        row = {l.logTime, l.username, l.role, l.action, l.target, l.result, l.remark};
      });
}

}  // namespace

void addLogOperations(OperationTable& t) {
  t.add("ListLogs", admin(), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Log>> {
          return core::ListLogs(*c.store, q);
        });

  t.add("LogFilterOptions", admin(), {}, [](Ctx& c) -> Result<core::LogFilterOptions> {
    return core::GetLogFilterOptions(*c.store);
  });

  t.add("ExportLogs", admin(), {"query"},
        [](Ctx& c, core::Query q) { return exportLogs(c, std::move(q)); });
}

}  // namespace app
