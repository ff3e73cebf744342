// Parking space operations and the space export.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/parking.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Every matching space, in the list's order.
Result<std::string> exportParkings(Ctx& c, core::Query q) {
  // A one-row trial of the filter, so that a failing query returns its error before the save
  // starts; the cursor below then runs the query for the export itself.
  if (auto r = core::ListParkings(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Parking, core::Cursor<core::Parking>>(
      c.app, "车位档案.xlsx", "车位档案",
      {"车位编号", "车位类型", "区域", "绑定房号", "月租金(元)", "状态", "绑定车辆数", "备注"},
      [store = c.store, q] { return core::OpenParkingCursor(*store, q); },
      [](const core::Parking& p, std::vector<excel::Cell>& row) {
        // Cells must stay in the order of the headers above. The rent is held in cents, and
        // yuanCell turns it into the yuan that its header promises.
        row = {p.code,   p.ptype,        p.area,  p.roomText, yuanCell(p.rentCents),
               p.status, p.vehicleCount, p.remark};
      });
}

}  // namespace

void addParkingOperations(OperationTable& t) {
  t.add("ListParkings", read("parking"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Parking>> {
          return core::ListParkings(*c.store, q);
        });

  // A login is enough here, while the full list needs read on the parking page, so accounts
  // without that page can still fetch these records.
  t.add("ParkingOptions", login(), {}, [](Ctx& c) -> Result<std::vector<core::Parking>> {
    return core::ParkingOptions(*c.store);
  });

  t.add("SaveParking", write("parking"), {"parking"}, [](Ctx& c, core::Parking p) -> Status {
    auto r = core::SaveParking(*c.store, p);
    if (r) c.app.log("保存车位", p.code, "");  // the code as received, untrimmed
    return r;
  });

  t.add("DeleteParking", write("parking"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteParking(*c.store, id);
    // Written only after the deletion succeeded; the space is named by id because its code is not
    // loaded here.
    if (r) c.app.log("删除车位", fmt::format("车位 ID {}", id), "");
    return r;
  });

  t.add("ExportParkings", read("parking"), {"query"},
        [](Ctx& c, core::Query q) { return exportParkings(c, std::move(q)); });
}

}  // namespace app
