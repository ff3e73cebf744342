// Visitor operations and the visitor export.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "core/text.h"
#include "core/visitor.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Works like the vehicle export: one read through firstRowOf(q) brings out a query error early,
// then the callback opens the cursor that supplies the rows.
Result<std::string> exportVisitors(Ctx& c, core::Query q) {
  if (auto r = core::ListVisitors(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Visitor, core::Cursor<core::Visitor>>(
      c.app, "访客登记.xlsx", "访客登记",
      {"访客姓名", "联系电话", "来访房号", "被访业主", "来访事由", "来访时间", "离开时间", "状态",
       "登记人"},
      [store = c.store, q] { return core::OpenVisitorCursor(*store, q); },
      [](const core::Visitor& v, std::vector<excel::Cell>& row) {
        // The nine cells follow the nine headings by position, so change both lists together.
        row = {v.name,      v.phone,     v.roomText, v.hostName, v.reason,
               v.visitTime, v.leaveTime, v.state,    v.registrar};
      });
}

}  // namespace

// Each change below logs after core reports success, so a refused change leaves no "成功" row.
void addVisitorOperations(OperationTable& t) {
  t.add("ListVisitors", read("visitor"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Visitor>> {
          return core::ListVisitors(*c.store, q);
        });

  t.add("SaveVisitor", write("visitor"), {"visitor"}, [](Ctx& c, core::Visitor v) -> Status {
    // A new visit is registered by the signed-in user unless the page names someone; an
    // edit naming no one keeps the registrar stored with the visit.
    if (v.id <= 0 && core::trim(v.registrar).empty()) v.registrar = c.user.name;
    auto r = core::SaveVisitor(*c.store, v);
    // New visits and edits share this action text. The visitor's name is the target and the room
    // is the remark, both as the page sent them.
    if (r) c.app.log("访客登记", v.name, v.roomText);
    return r;
  });

  t.add("SetVisitorLeave", write("visitor"), {"id", "leaveTime"},
        [](Ctx& c, int64_t id, std::string leaveTime) -> Status {
          auto r = core::SetVisitorLeave(*c.store, id, leaveTime);
          // The call carries an id and a time but no name, so the row identifies the visit by id.
          if (r) c.app.log("访客离开登记", fmt::format("访客 ID {}", id), "");
          return r;
        });

  t.add("DeleteVisitor", write("visitor"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteVisitor(*c.store, id);
    // The name is not read before the deletion, so the id is what remains in the log.
    if (r) c.app.log("删除访客", fmt::format("访客 ID {}", id), "");
    return r;
  });

  t.add("ExportVisitors", read("visitor"), {"query"},
        [](Ctx& c, core::Query q) { return exportVisitors(c, std::move(q)); });
}

}  // namespace app
