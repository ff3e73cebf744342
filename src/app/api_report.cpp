// Settings, dictionaries and the operation log (dashboard and reports join later).
#include "app/operation.h"

namespace app {

using core::Result;
using core::Status;

void addSettingsOperations(OperationTable& t) {
  t.add("GetSettings", login(), {},
        [](Ctx& c) -> Result<core::Settings> { return c.store->GetSettings(); });

  t.add("SaveSettings", admin(), {"settings"}, [](Ctx& c, core::Settings s) -> Status {
    auto r = c.store->SaveSettings(s);
    if (r) c.app.log("修改系统设置", "基础参数", "");
    return r;
  });

  t.add("ListDict", login(), {"dtype"},
        [](Ctx& c, std::string dtype) -> Result<std::vector<core::Dict>> {
          return c.store->ListDict(dtype);
        });

  t.add("SaveDict", admin(), {"dict"}, [](Ctx& c, core::Dict d) -> Status {
    auto r = c.store->SaveDict(d);
    if (r) c.app.log("保存字典", d.dtype + "/" + d.value, "");
    return r;
  });

  t.add("DeleteDict", admin(), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = c.store->DeleteDict(id);
    if (r) c.app.log("删除字典", "字典 ID " + std::to_string(id), "");
    return r;
  });

  t.add("ListLogs", admin(), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Log>> {
          return c.store->ListLogs(q);
        });

  t.add("LogFilterOptions", admin(), {},
        [](Ctx& c) -> Result<core::LogFilterOptions> { return c.store->GetLogFilterOptions(); });
}

}  // namespace app
