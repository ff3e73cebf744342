// Fee records and receipts, batch generation and the fee ledger's export (streamed from the
// store, it can be very long).
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/fee.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

using core::Result;

namespace {

// Registers the fee record calls and writes the fee ledger workbook. Reads pass straight through
// to the core, while saving a payment and generating receivables also write a log row. The
// payment's row is part of the save itself; the generation's row follows once the core call has
// succeeded. The export checks the query first, then fills the sheet from a cursor.
Result<std::string> exportFees(Ctx& c, core::Query q) {
  // Drops the caller's page size. This must come before the check and before the opener below
  // copies q, or both would still carry it.
  q.size = 0;
  // Tries the query on the list call first, so a bad one returns its error before saveCursorExcel
  // is reached.
  if (auto r = core::ListFeeRecords(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());

  return saveCursorExcel<core::FeeRecord, core::FeeCursor>(
      c.app, "物业费收费台账.xlsx", "收费台账",
      {"房号", "业主", "联系电话", "收费项目", "费用期间", "应收金额(元)", "实收金额(元)",
       "欠费金额(元)", "状态", "收费方式", "收费日期", "收据号", "收费员", "调整原因"},
      [store = c.store, q] { return core::OpenFeeCursor(*store, q); },
      [](const core::FeeRecord& f, std::vector<excel::Cell>& row) {
        // Fourteen cells for fourteen headings, matched by position. Amounts are kept in cents and
        // pass through yuanCell because the headings are in yuan.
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

}  // namespace

void addFeeOperations(OperationTable& t) {
  t.add("ListFeeRecords", read("fees"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::FeeListResult> {
          return core::ListFeeRecords(*c.store, q);
        });

  t.add("SaveFeeRecord", write("fees"), {"input"},
        [](Ctx& c, core::FeeInput in) -> Result<int64_t> {
          // The record, its payment and its log row commit together: one sync of the log per
          // payment instead of two, and never a payment stored without its row.
          core::Cashier who{.id = c.user.id, .name = c.user.name};
          // The second lambda builds the log entry from the input and ignores the saved id. Both
          // lambdas capture by reference, so in and who must outlive this call.
          return core::Logged<int64_t>(
              *c.store, c.user, [&] { return core::SaveFeeRecord(*c.store, who, in); },
              [&](int64_t) {
                // An id below 1 means a new record: id 0 with 25000 cents received logs 收费登记 and
                // 金额 250.00 元.
                return core::LogEntry{in.id < 1 ? "收费登记" : "修改收费记录",
                                      "金额 " + core::yuan(in.receivedCents) + " 元", ""};
              });
        });

  t.add("GetReceipt", read("fees"), {"feeId"}, [](Ctx& c, int64_t feeId) -> Result<core::Receipt> {
    return core::GetReceipt(*c.store, feeId);
  });

  t.add("GetFeeRecord", read("fees"), {"id"}, [](Ctx& c, int64_t id) -> Result<core::FeeRecord> {
    return core::GetFeeRecord(*c.store, id);
  });

  t.add("GenerateReceivables", write("fees"), {"input"},
        [](Ctx& c, core::GenerateInput in) -> Result<core::GenerateResult> {
          auto r = core::GenerateReceivables(*c.store, in);
          // The counts come from the result, so 120 created and 3 skipped logs 生成 120 条，跳过 3 条; a
          // successful run that created nothing is logged too.
          if (r)
            c.app.log("批量生成应收", "期间 " + in.period,
                      fmt::format("生成 {} 条，跳过 {} 条", r->created, r->skipped));
          return r;
        });

  t.add("ExportFees", read("fees"), {"query"},
        [](Ctx& c, core::Query q) { return exportFees(c, std::move(q)); });
}

}  // namespace app
