// Repair work orders: registration with a yearly running number, dispatch, completion and
// rejection, and the list with its per-status counts for the page's tabs. The dashboard and
// the work-order report read the same table and the same stored status texts.
//
// Thread rules: every function holds the store's lease for its whole duration; each status
// change is one conditional update, so two changes of one order never both succeed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kWoPending = "待派单";
inline constexpr const char* kWoProcessing = "维修中";
inline constexpr const char* kWoDone = "已完成";
inline constexpr const char* kWoRejected = "驳回";

// One order; roomText (the house's room text, else the location) and ownerName (the house's
// principal owner) are derived when read.
struct WorkOrder {
  int64_t id = 0;
  std::string orderNo;
  int64_t houseId = 0;
  std::string location, wtype, content, urgent, phone, images, status, assignee, dispatchTime,
      result, materials, finishTime, rejectReason, createdAt, updatedAt, roomText, ownerName;
  HOLLENBY_FIELDS(f("id", id); f("orderNo", orderNo); f("houseId", houseId);
                  f("location", location); f("wtype", wtype); f("content", content);
                  f("urgent", urgent); f("phone", phone); f("images", images); f("status", status);
                  f("assignee", assignee); f("dispatchTime", dispatchTime); f("result", result);
                  f("materials", materials); f("finishTime", finishTime);
                  f("rejectReason", rejectReason); f("createdAt", createdAt);
                  f("updatedAt", updatedAt); f("roomText", roomText); f("ownerName", ownerName);)
};

struct WorkOrderInput {
  int64_t id = 0, houseId = 0;
  std::string location, wtype, content, urgent, phone, images;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("location", location); f("wtype", wtype);
                  f("content", content); f("urgent", urgent); f("phone", phone);
                  f("images", images);)
};

// The counts cover the filtered orders without the status filter; total is their sum.
struct WorkOrderListResult {
  std::vector<WorkOrder> list;
  int64_t total = 0, pending = 0, processing = 0, done = 0, rejected = 0;
  HOLLENBY_FIELDS(f("list", list); f("total", total); f("pending", pending);
                  f("processing", processing); f("done", done); f("rejected", rejected);)
};

// Keyword over number, location, content and the house's numbers run together; building;
// from/to on created_at. Rows: status (trimmed) when given; ordered 待派单, 维修中, 驳回, the
// rest, each newest first.
Result<WorkOrderListResult> ListWorkOrders(Store& s, const Query& q);
// Every order of the list's filter in its order, for the export.
Result<CursorPtr<WorkOrder>> OpenWorkOrderCursor(Store& s, const Query& q);
// NotFound "工单不存在" when there is no such order.
Result<WorkOrder> GetWorkOrder(Store& s, int64_t id);
// Registers (id <= 0, with the next number of the year) or edits an order still "待派单".
// Answers the order's id. The number is read and the row inserted in one transaction.
Result<int64_t> SaveWorkOrder(Store& s, WorkOrderInput in);
// "待派单" -> "维修中". Dispatch and Start differ only in their messages.
Status DispatchWorkOrder(Store& s, int64_t id, const std::string& assignee);
Status StartWorkOrder(Store& s, int64_t id, const std::string& assignee);
// "维修中" -> "已完成"; a blank finish time is now; one earlier than the registration (to
// the minute) is refused.
Status FinishWorkOrder(Store& s, int64_t id, const std::string& result,
                       const std::string& materials, const std::string& finishTime);
// "维修中" -> "驳回" with a reason of at least 10 characters.
Status RejectWorkOrder(Store& s, int64_t id, const std::string& reason);
// A completed order only by an administrator. The photo files stay.
Status DeleteWorkOrder(Store& s, int64_t id, bool isAdmin);

}  // namespace core
