// The dashboard and its collection trend.
#include "app/operation.h"
#include "core/dashboard.h"

namespace app {

// Registers two reads without arguments, both needing read access to the dashboard page, which
// hand the core query's value or error straight back.
void addDashboardOperations(OperationTable& t) {
  t.add("GetDashboard", read("dashboard"), {},
        [](Ctx& c) -> core::Result<core::Dashboard> { return core::ReadDashboard(*c.store); });
  t.add("GetCollectionTrend", read("dashboard"), {},
        [](Ctx& c) -> core::Result<std::vector<core::TrendMonth>> {
          return core::CollectionTrend(*c.store);
        });
}

}  // namespace app
