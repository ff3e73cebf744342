// Ledger operations and the ledger export.
#include <fmt/format.h>

#include "app/attachment_rights.h"
#include "app/export.h"
#include "app/operation.h"
#include "core/ledger.h"
#include "core/text.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// The filter is tried on one row first, so a query that cannot be read returns its error before
// the save begins. The entries then come from a cursor, and the opening lambda holds its own
// copies of the store handle and the query.
Result<std::string> exportLedger(Ctx& c, core::Query q) {
  if (auto r = core::ListLedger(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Ledger, core::Cursor<core::Ledger>>(
      c.app, "收支台账.xlsx", "收支台账",
      {"日期", "类型", "分类", "金额(元)", "往来单位/人", "经办人", "备注"},
      [store = c.store, q] { return core::OpenLedgerCursor(*store, q); },
      [](const core::Ledger& e, std::vector<excel::Cell>& row) {
        // Amounts are held in cents. Dividing by 100.0 keeps the fraction and gives a numeric
        // cell: 12345 becomes 123.45.
        row = {e.date,        e.kind,    e.category, static_cast<double>(e.amountCents) / 100.0,
               e.counterpart, e.handler, e.remark};
      });
}

}  // namespace

void addLedgerOperations(OperationTable& t) {
  t.add("ListLedger", read("ledger"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::LedgerListResult> {
          return core::ListLedger(*c.store, q);
        });

  t.add("SaveLedger", write("ledger"), {"entry"}, [](Ctx& c, core::Ledger e) -> Status {
    // Only a handler of length 0 is filled in; one of blanks stays as sent.
    if (e.handler.empty()) e.handler = c.user.name;
    // Runs before the save, so an entry naming an attachment this user may not reference is
    // refused with nothing stored.
    if (auto may = MayReferenceAttachments(c, e.attachment); !may) return may;
    auto r = core::SaveLedger(*c.store, e);
    // Logged only after a successful save. An id of 0 or less counts as a new entry, so the action
    // starts with 新增, otherwise with 修改.
    if (r)
      c.app.log((e.id <= 0 ? "新增" : "修改") + e.kind, e.category,
                core::yuan(e.amountCents) + " 元");
    return r;
  });

  t.add("DeleteLedger", write("ledger"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteLedger(*c.store, id);
    if (r) c.app.log("删除收支记录", fmt::format("记录 ID {}", id), "");
    return r;
  });

  t.add("ExportLedger", read("ledger"), {"query"},
        [](Ctx& c, core::Query q) { return exportLedger(c, std::move(q)); });
}

}  // namespace app
