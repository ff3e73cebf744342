// Work-order operations and the work-order export.
#include <fmt/format.h>

#include "app/attachment_rights.h"
#include "app/export.h"
#include "app/operation.h"
#include "core/access.h"
#include "core/workorder.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Gives the log rows one wording where a handler has the id but not the order number: 12 becomes
// "工单 ID 12".
std::string orderTarget(int64_t id) {
  return fmt::format("工单 ID {}", id);
}

// The first read catches a failing query before a file is saved. Its result is discarded, and the
// callback opens the cursor for the export itself.
Result<std::string> exportWorkOrders(Ctx& c, core::Query q) {
  if (auto r = core::ListWorkOrders(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::WorkOrder, core::Cursor<core::WorkOrder>>(  // every matching order,
                                                                           // in the list's order
      c.app, "报修工单.xlsx", "工单",
      {"工单号", "房号/位置", "报修类型", "报修内容", "紧急程度", "联系电话", "状态", "维修人员",
       "派单时间", "维修结果", "使用材料", "完工时间", "驳回原因", "登记时间"},
      [store = c.store, q] { return core::OpenWorkOrderCursor(*store, q); },
      [](const core::WorkOrder& w, std::vector<excel::Cell>& row) {
        // Fourteen cells for fourteen headings, matched by position. A field inserted in one list
        // alone would shift the columns after it.
        row = {w.orderNo,   w.roomText,   w.wtype,        w.content,      w.urgent,
               w.phone,     w.status,     w.assignee,     w.dispatchTime, w.result,
               w.materials, w.finishTime, w.rejectReason, w.createdAt};
      });
}

}  // namespace

// The "workorder" page right decides who gets in: read for viewing and export, write for each step
// of an order's life. Whether a step is allowed in the order's present state is left to the core
// functions, whose errors are passed on unchanged.
void addWorkOrderOperations(OperationTable& t) {
  t.add("ListWorkOrders", read("workorder"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::WorkOrderListResult> {
          return core::ListWorkOrders(*c.store, q);
        });

  t.add("GetWorkOrder", read("workorder"), {"id"},
        [](Ctx& c, int64_t id) -> Result<core::WorkOrder> {
          return core::GetWorkOrder(*c.store, id);
        });

  t.add("SaveWorkOrder", write("workorder"), {"order"},
        [](Ctx& c, core::WorkOrderInput in) -> Result<int64_t> {
          // This check must come before the save, so that an order with an attachment the account
          // may not use is refused whole and nothing is stored.
          if (auto may = MayReferenceAttachments(c, in.images); !may)
            return std::unexpected(may.error());
          auto id = core::SaveWorkOrder(*c.store, in);
          if (!id) return id;
          // The save returns an id alone, so the order is read back to put its number and room in
          // the log. If that read fails, the row falls back to the repair type and the caller
          // still gets the id, because the save itself succeeded.
          auto saved = core::GetWorkOrder(*c.store, *id);
          // An id of zero or less marks a new order, so the action reads "登记报修工单"; with id 5 it
          // reads "修改报修工单".
          c.app.log(in.id <= 0 ? "登记报修工单" : "修改报修工单",
                    saved ? saved->orderNo + " " + saved->roomText : in.wtype, "");
          return id;
        });

  t.add("DispatchWorkOrder", write("workorder"), {"id", "assignee"},
        [](Ctx& c, int64_t id, std::string assignee) -> Status {
          auto r = core::DispatchWorkOrder(*c.store, id, assignee);
          // The assignee is logged as sent in the call, not as read back from the order.
          if (r) c.app.log("工单派单", orderTarget(id), "维修人：" + assignee);
          return r;
        });

  t.add("StartWorkOrder", write("workorder"), {"id", "assignee"},
        [](Ctx& c, int64_t id, std::string assignee) -> Status {
          auto r = core::StartWorkOrder(*c.store, id, assignee);
          if (r) c.app.log("工单接单", orderTarget(id), "维修人：" + assignee);
          return r;
        });

  t.add("FinishWorkOrder", write("workorder"), {"id", "result", "materials", "finishTime"},
        [](Ctx& c, int64_t id, std::string result, std::string materials,
           std::string finishTime) -> Status {
          auto r = core::FinishWorkOrder(*c.store, id, result, materials, finishTime);
          if (r) c.app.log("工单完工", orderTarget(id), "");
          return r;
        });

  t.add("RejectWorkOrder", write("workorder"), {"id", "reason"},
        [](Ctx& c, int64_t id, std::string reason) -> Status {
          auto r = core::RejectWorkOrder(*c.store, id, reason);
          // The reason becomes the remark, so it can be read in the log as well.
          if (r) c.app.log("工单驳回", orderTarget(id), reason);
          return r;
        });

  t.add("DeleteWorkOrder", write("workorder"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    // The guard asks for write access to the page, not for an administrator. Whether the caller is
    // one is passed on for core to take into account.
    auto r = core::DeleteWorkOrder(*c.store, id, c.user.role == core::kRoleAdmin);
    if (r) c.app.log("删除工单", orderTarget(id), "");
    return r;
  });

  t.add("ExportWorkOrders", read("workorder"), {"query"},
        [](Ctx& c, core::Query q) { return exportWorkOrders(c, std::move(q)); });
}

}  // namespace app
