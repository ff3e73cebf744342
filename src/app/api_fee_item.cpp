// Fee items: the list, edits, the suggested receivable and the export.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/fee_item.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Registers the fee item calls and writes their workbook through a cursor. Listing items and
// asking for a suggested receivable need only a login, while saving, deleting and exporting need
// an administrator. Saves and deletes are logged after the core call succeeds, and its status is
// returned either way.
Result<std::string> exportFeeItems(Ctx& c) {
  // This cursor serves only the check; the export opens a second one with the same flag, so both
  // read the same selection.
  if (auto r = firstRowReads(core::OpenFeeItemCursor(*c.store, true)); !r)
    return std::unexpected(r.error());
  return saveCursorExcel<core::FeeItem, core::Cursor<core::FeeItem>>(
      c.app, "收费项目.xlsx", "收费项目",
      {"收费项目", "计费方式", "单价(元)", "收费周期", "状态", "备注"},
      [store = c.store] { return core::OpenFeeItemCursor(*store, true); },
      [](const core::FeeItem& i, std::vector<excel::Cell>& row) {
        // The choice between two literals is wrapped in std::string so that the cell receives
        // text, not a bare pointer.
        row = {i.name,
               i.method,
               yuanCell(i.unitPriceCents),
               i.cycle,
               std::string(i.enabled ? "启用" : "停用"),
               i.remark};
      });
}

}  // namespace

void addFeeItemOperations(OperationTable& t) {
  t.add("ListFeeItems", login(), {"all"},
        [](Ctx& c, bool all) -> Result<std::vector<core::FeeItem>> {
          return core::ListFeeItems(*c.store, all);
        });

  t.add("SaveFeeItem", admin(), {"item"}, [](Ctx& c, core::FeeItem item) -> Status {
    auto r = core::SaveFeeItem(*c.store, item);
    if (r) c.app.log("保存收费项目", item.name, "");
    return r;
  });

  t.add("DeleteFeeItem", admin(), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteFeeItem(*c.store, id);
    // The log names the id because the call carries nothing else about the item.
    if (r) c.app.log("删除收费项目", fmt::format("项目 ID {}", id), "");
    return r;
  });

  t.add("SuggestedReceivable", login(), {"houseId", "itemId"},
        [](Ctx& c, int64_t houseId, int64_t itemId) -> Result<int64_t> {
          return core::SuggestedReceivable(*c.store, houseId, itemId);
        });

  t.add("ExportFeeItems", admin(), {}, [](Ctx& c) { return exportFeeItems(c); });
}

}  // namespace app
