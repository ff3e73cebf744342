// House register and owner operations, with their two exports.
#include "app/attachment_rights.h"
#include "app/export.h"
#include "app/operation.h"
#include "core/house.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Registers the house and owner calls and writes a workbook for each register. Apart from the room
// options, reads and exports need read access to the houses page and changes need write access. A
// change runs in the core first and is logged only when it succeeded; saving an owner also checks
// the attachments it names beforehand. Both exports try the query on the list call, then read the
// rows through a cursor.
Result<std::string> exportHouses(Ctx& c, core::Query q) {
  // The list call runs with the query cut down by firstRowOf, so an error comes back before any
  // workbook work begins.
  if (auto r = core::ListHouses(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::House, core::Cursor<core::House>>(
      c.app, "房屋档案.xlsx", "房屋档案",
      {"楼栋", "单元", "房号", "建筑面积(㎡)", "房屋性质", "房屋状态", "主业主", "联系电话",
       "交付日期", "备注"},
      [store = c.store, q] { return core::OpenHouseCursor(*store, q); },
      [](const core::House& h, std::vector<excel::Cell>& row) {
        // Ten cells in heading order; building, unit and room stay separate columns here, while
        // the owner sheet uses the joined roomText.
        row = {h.buildingNo, h.unitNo,    h.roomNo,     h.area,         h.propertyType,
               h.status,     h.ownerName, h.ownerPhone, h.handoverDate, h.remark};
      });
}

Result<std::string> exportOwners(Ctx& c, core::Query q) {
  if (auto r = core::ListOwners(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Owner, core::Cursor<core::Owner>>(
      c.app, "业主档案.xlsx", "业主档案",
      {"房号", "姓名", "联系电话", "身份证号", "与业主关系", "入住日期", "是否常住", "备注",
       "登记时间"},
      [store = c.store, q] { return core::OpenOwnerCursor(*store, q); },
      [](const core::Owner& o, std::vector<excel::Cell>& row) {
        // The sheet carries phone and idCard, so read access to the houses page is enough to take
        // these out in a file.
        row = {o.roomText,
               o.name,
               o.phone,
               o.idCard,
               o.relation,
               o.moveInDate,
               std::string(o.resident ? "是" : "否"),
               o.remark,
               o.createdAt};
      });
}

}  // namespace

void addHouseOperations(OperationTable& t) {
  t.add("ListHouses", read("houses"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::House>> {
          return core::ListHouses(*c.store, q);
        });

  t.add("HouseBuildings", read("houses"), {},
        [](Ctx& c) -> Result<std::vector<std::string>> { return core::HouseBuildings(*c.store); });

  // Needs a login but no right to the houses page, so accounts without that page can still get the
  // room list.
  t.add("RoomOptions", login(), {}, [](Ctx& c) -> Result<std::vector<core::RoomOption>> {
    return core::RoomOptions(*c.store);
  });

  t.add("SaveHouse", write("houses"), {"input"}, [](Ctx& c, core::HouseInput in) -> Status {
    // The id decides the log label: below 1 it is 新增房屋, otherwise 修改房屋. Building 3, unit 2, room
    // 501 logs 3栋2单元501.
    auto r = core::SaveHouse(*c.store, in);
    // the numbers as the user typed them, untrimmed; an empty unit still prints 单元
    if (r)
      c.app.log(in.id < 1 ? "新增房屋" : "修改房屋",
                in.buildingNo + "栋" + in.unitNo + "单元" + in.roomNo, "");
    return r;
  });

  t.add("DeleteHouse", write("houses"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteHouse(*c.store, id);
    // Logged after the delete, with the id alone, as no other detail of the house was read
    // beforehand.
    if (r) c.app.log("删除房屋", "房屋 ID " + std::to_string(id), "");
    return r;
  });

  t.add("ListOwners", read("houses"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Owner>> {
          return core::ListOwners(*c.store, q);
        });

  t.add("SaveOwner", write("houses"), {"input"}, [](Ctx& c, core::OwnerInput in) -> Status {
    // Must run before the save. Access to a file follows the records that point at it, so storing
    // another user's still unused upload here would open it to accounts with the houses page.
    // Paths that match no file of the attachment folder are passed over by this check.
    if (auto may = MayReferenceAttachments(c, in.attachments); !may) return may;
    auto r = core::SaveOwner(*c.store, in);
    if (r) c.app.log(in.id < 1 ? "登记业主" : "修改业主", in.name, "");
    return r;
  });

  t.add("DeleteOwner", write("houses"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteOwner(*c.store, id);
    if (r) c.app.log("删除业主", "业主 ID " + std::to_string(id), "");
    return r;
  });

  t.add("ExportHouses", read("houses"), {"query"},
        [](Ctx& c, core::Query q) { return exportHouses(c, std::move(q)); });
  t.add("ExportOwners", read("houses"), {"query"},
        [](Ctx& c, core::Query q) { return exportOwners(c, std::move(q)); });
}

}  // namespace app
