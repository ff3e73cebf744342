// The operation log, for the administrator.
#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/log.h"

namespace app {

using core::Result;

namespace {

// The log row is written once the rows are read, before the dialog: a cancel still leaves it.
Result<std::string> exportLogs(Ctx& c, core::Query q) {
  q.size = 0;
  auto logs = core::ListLogs(*c.store, q);
  if (!logs) return std::unexpected(logs.error());
  c.app.log("导出日志", "操作日志", "");
  return saveExcel(
      c.app, "操作日志.xlsx", "操作日志",
      {"时间", "操作人", "角色", "操作", "对象", "结果", "备注"},
      rowsOf(std::move(logs->list), [](const core::Log& l, std::vector<excel::Cell>& row) {
        row = {l.logTime, l.username, l.role, l.action, l.target, l.result, l.remark};
      }));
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
