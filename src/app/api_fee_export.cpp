// The three fee exports: the fee ledger (streamed from the store, it can be very long),
// the arrears list and the fee items.
#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/arrears.h"
#include "core/fee.h"
#include "core/fee_item.h"
#include "core/text.h"

namespace app {

using core::Result;

namespace {

// Builds three workbooks and registers one operation for each. The fee ledger is read row by row
// through a cursor, while arrears and fee items are loaded as whole lists and turned into rows. In
// each case a read is tried before the save call, so its error reaches the caller first. The
// ledger and arrears need read access to the fees page, the fee items an administrator.
Result<std::string> exportFees(Ctx& c, core::Query q) {
  // q is this function's own copy, so clearing the page size leaves the caller's query alone; the
  // opener's later copy then has it cleared too.
  q.size = 0;
  if (auto r = core::ListFeeRecords(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());

  return saveCursorExcel<core::FeeRecord, core::FeeCursor>(
      c.app, "物业费收费台账.xlsx", "收费台账",
      {"房号", "业主", "联系电话", "收费项目", "费用期间", "应收金额(元)", "实收金额(元)",
       "欠费金额(元)", "状态", "收费方式", "收费日期", "收据号", "收费员", "调整原因"},
      [store = c.store, q] { return core::OpenFeeCursor(*store, q); },
      [](const core::FeeRecord& f, std::vector<excel::Cell>& row) {
        // The order must match the headings above, since nothing but position ties a cell to its
        // column.
        row = {f.roomText,
               f.ownerName,
               f.ownerPhone,
               f.itemName,
               f.period,
               yuanCell(f.receivableCents),
               yuanCell(f.receivedCents),
               yuanCell(f.arrearsCents),
               f.status,
               f.payMethod,
               f.payDate,
               f.receiptNo,
               f.cashier,
               f.adjustReason};
      });
}

// 物业服务费/2026-10 250.00元；垃圾清运费/2026 120.00元
std::string arrearsDetail(const std::vector<core::ArrearItem>& items) {
  std::vector<std::string> parts;
  // Cents become yuan text here: 12000 outstanding on 垃圾清运费 for 2026 reads 垃圾清运费/2026 120.00元.
  for (const auto& i : items)
    parts.push_back(i.itemName + "/" + i.period + " " + core::yuan(i.outstandingCents) + "元");
  return core::join(parts, "；");
}

Result<std::string> exportArrears(Ctx& c, const core::Query& q) {
  // The whole list is held in memory, unlike the ledger's rows, so the memory used grows with the
  // number of rows in arrears.
  auto rows = core::ListArrears(*c.store, q);
  if (!rows) return std::unexpected(rows.error());
  // The rows are moved into rowsOf; rows must not be read again after this call.
  return saveExcel(
      c.app, "欠费催缴清单.xlsx", "欠费清单",
      {"房号", "业主", "联系电话", "欠费金额(元)", "最长逾期天数", "风险等级", "最近缴费日期",
       "欠费明细"},
      rowsOf(std::move(*rows), [](const core::ArrearRow& r, std::vector<excel::Cell>& row) {
        // The room's separate debts are folded into the last cell as text, so each ArrearRow stays
        // one sheet row.
        row = {r.roomText, r.ownerName, r.phone,       yuanCell(r.arrearsCents),
               r.maxDays,  r.level,     r.lastPayDate, arrearsDetail(r.items)};
      }));
}

Result<std::string> exportFeeItems(Ctx& c) {
  // The flag is the one the ListFeeItems operation calls all; the status column tells enabled
  // items from disabled ones.
  auto items = core::ListFeeItems(*c.store, true);
  if (!items) return std::unexpected(items.error());
  return saveExcel(
      c.app, "收费项目.xlsx", "收费项目",
      {"收费项目", "计费方式", "单价(元)", "收费周期", "状态", "备注"},
      rowsOf(std::move(*items), [](const core::FeeItem& i, std::vector<excel::Cell>& row) {
        row = {i.name,
               i.method,
               yuanCell(i.unitPriceCents),
               i.cycle,
               std::string(i.enabled ? "启用" : "停用"),
               i.remark};
      }));
}

}  // namespace

void addFeeExportOperations(OperationTable& t) {
  t.add("ExportFees", read("fees"), {"query"},
        [](Ctx& c, core::Query q) { return exportFees(c, std::move(q)); });
  t.add("ExportArrears", read("fees"), {"query"},
        [](Ctx& c, core::Query q) { return exportArrears(c, q); });
  t.add("ExportFeeItems", admin(), {}, [](Ctx& c) { return exportFeeItems(c); });
}

}  // namespace app
