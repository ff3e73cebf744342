// Arrears, dunning and the arrears export.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/arrears.h"
#include "core/text.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// 物业服务费/2026-10 250.00元；垃圾清运费/2026 120.00元
std::string arrearsDetail(const std::vector<core::ArrearItem>& items) {
  std::vector<std::string> parts;
  // Each item gives one part: 物业服务费, 2026-10 and 25000 cents become 物业服务费/2026-10 250.00元.
  for (const auto& i : items)
    parts.push_back(i.itemName + "/" + i.period + " " + core::yuan(i.outstandingCents) + "元");
  // The separator goes in between parts only, so a room with a single outstanding item shows no
  // 「；」 in its cell.
  return core::join(parts, "；");
}

Result<std::string> exportArrears(Ctx& c, const core::Query& q) {
  // The opener holds its own copies of the store handle and of q, which arrives here by reference,
  // so it depends on neither c nor the caller's query.
  return saveCursorExcel<core::ArrearRow, core::Cursor<core::ArrearRow>>(
      c.app, "欠费催缴清单.xlsx", "欠费清单",
      {"房号", "业主", "联系电话", "欠费金额(元)", "最长逾期天数", "风险等级", "最近缴费日期",
       "欠费明细"},
      [store = c.store, q] { return core::OpenArrearsCursor(*store, q); },
      [](const core::ArrearRow& r, std::vector<excel::Cell>& row) {
        // Cells follow the heading order above by position; a column added to one list must be
        // added at the same place in the other.
        row = {r.roomText, r.ownerName, r.phone,       yuanCell(r.arrearsCents),
               r.maxDays,  r.level,     r.lastPayDate, arrearsDetail(r.items)};
      });
}

}  // namespace

void addArrearsOperations(OperationTable& t) {
  // The name list gives the lambda's arguments after Ctx, in the same order.
  t.add("ListArrears", read("fees"), {"query"},
        [](Ctx& c, core::Query q) -> Result<std::vector<core::ArrearRow>> {
          return core::ListArrears(*c.store, q);
        });

  t.add("ListArrearsPage", read("fees"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ArrearsPage> {
          return core::ListArrearsPage(*c.store, q);
        });

  t.add("AddUrge", write("fees"), {"feeId", "method", "reply"},
        [](Ctx& c, int64_t feeId, std::string method, std::string reply) -> Status {
          // The name stored with the reminder comes from the session, not from the call's
          // arguments.
          auto r = core::AddUrge(*c.store, feeId, method, reply, c.user.name);
          // Only a stored reminder is logged; a failed one returns its error without leaving a log
          // row.
          if (r) c.app.log("欠费催缴", fmt::format("收费记录 ID {}", feeId), "方式：" + method);
          return r;
        });

  t.add("ListUrges", read("fees"), {"feeId"},
        [](Ctx& c, int64_t feeId) -> Result<std::vector<core::Urge>> {
          return core::ListUrges(*c.store, feeId);
        });
  t.add("ExportArrears", read("fees"), {"query"},
        [](Ctx& c, core::Query q) { return exportArrears(c, q); });
}

}  // namespace app
