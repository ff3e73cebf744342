// The operation log, for the administrator.
#include "app/operation.h"
#include "core/log.h"

namespace app {

using core::Result;

void addLogOperations(OperationTable& t) {
  t.add("ListLogs", admin(), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Log>> {
          return core::ListLogs(*c.store, q);
        });

  t.add("LogFilterOptions", admin(), {}, [](Ctx& c) -> Result<core::LogFilterOptions> {
    return core::GetLogFilterOptions(*c.store);
  });
}

}  // namespace app
