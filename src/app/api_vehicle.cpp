// Vehicle operations, permit renewals and the vehicle export.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "core/vehicle.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Reads the list once through firstRowOf(q), so that a failing query is reported before any file
// is saved. The exported rows come from a cursor opened later by the callback, which keeps its own
// copy of q.
Result<std::string> exportVehicles(Ctx& c, core::Query q) {
  if (auto r = core::ListVehicles(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Vehicle, core::Cursor<core::Vehicle>>(
      c.app, "车辆登记.xlsx", "车辆登记",
      {"车牌号", "颜色", "车型", "车主", "联系电话", "绑定车位", "房号", "停车到期日", "到期状态",
       "备注"},
      [store = c.store, q] { return core::OpenVehicleCursor(*store, q); },
      [](const core::Vehicle& v, std::vector<excel::Cell>& row) {
        // The ten cells stand in the order of the ten headings above, since nothing but position
        // links them.
        row = {v.plateNo,     v.color,    v.vtype,      v.ownerName,   v.phone,
               v.parkingCode, v.roomText, v.expireDate, v.expireState, v.remark};
      });
}

}  // namespace

// Both guards name the "parking" page: viewing and exporting need access to it, and the changes
// also need the right to write.
void addVehicleOperations(OperationTable& t) {
  t.add("ListVehicles", read("parking"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Vehicle>> {
          return core::ListVehicles(*c.store, q);
        });

  t.add("ExpiringVehicles", read("parking"), {}, [](Ctx& c) -> Result<std::vector<core::Vehicle>> {
    return core::ExpiringVehicles(*c.store);
  });

  t.add("SaveVehicle", write("parking"), {"vehicle"}, [](Ctx& c, core::Vehicle v) -> Status {
    auto r = core::SaveVehicle(*c.store, v);
    if (r) c.app.log("保存车辆", v.plateNo, "");  // as typed, before normalisation
    return r;
  });

  t.add("DeleteVehicle", write("parking"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteVehicle(*c.store, id);
    // The deletion returns no record, so the row identifies the vehicle by id: 7 gives "车辆 ID 7".
    if (r) c.app.log("删除车辆", fmt::format("车辆 ID {}", id), "");
    return r;
  });

  t.add("RenewVehicle", write("parking"), {"id", "months", "amountCents"},
        [](Ctx& c, int64_t id, int64_t months, int64_t amountCents) -> Result<std::string> {
          auto date = core::RenewVehicle(*c.store, id, months, amountCents, c.user.name);
          // On success the result holds the new expiry date, which goes both into the log remark
          // and back to the page. With months = 3 the remark begins "3 个月，至". On failure there is
          // no date to read, so the test must come first.
          if (date)
            c.app.log("停车续费", fmt::format("车辆 ID {}", id),
                      fmt::format("{} 个月，至 {}", months, *date));
          return date;
        });

  t.add("ExportVehicles", read("parking"), {"query"},
        [](Ctx& c, core::Query q) { return exportVehicles(c, std::move(q)); });
}

}  // namespace app
