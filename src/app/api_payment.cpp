// The cash book: payments, voiding, the payment list and its export, receipts and the
// cashier's day close.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/access.h"
#include "core/fee.h"
#include "core/log.h"
#include "core/payment.h"
#include "core/text.h"

namespace app {

using core::Result;

namespace {

// Built from the session's user, so the identity handed to core does not depend on the request's
// arguments. The admin flag comes from the role and is passed for payments, voids and day closes
// alike.
core::Cashier cashierOf(const Ctx& c) {
  return core::Cashier{
      .id = c.user.id, .name = c.user.name, .admin = c.user.role == core::kRoleAdmin};
}

// "1栋2单元501：物业费 2026-11、停车费 2026-11"
std::string paymentTarget(const core::Payment& p) {
  return p.roomText + "：" + p.items;
}

Result<std::string> exportPayments(Ctx& c, core::PaymentQuery q) {
  // The same filter read once up front, so a failing list fails before the dialog opens.
  core::PaymentQuery probe = q;
  // Only the copy is cut down to one row on page one. q keeps the paging it came with and goes to
  // the cursor unchanged.
  probe.page = 1;
  probe.size = 1;
  if (auto r = core::ListPayments(*c.store, probe); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Payment, core::PaymentCursor>(
      c.app, "收款流水.xlsx", "收款流水",
      {"收据号", "收费日期", "房号", "业主", "收费明细", "金额(元)", "收费方式", "收费员", "状态",
       "作废原因", "备注", "登记时间"},
      [store = c.store, q] { return core::OpenPaymentCursor(*store, q); },
      [](const core::Payment& p, std::vector<excel::Cell>& row) {
        // Twelve cells in the order of the twelve headers above. The status and the void reason
        // are columns of their own, so a voided payment can be told apart in the sheet.
        row = {p.receiptNo, p.payDate, p.roomText, p.ownerName,  p.items,  yuanCell(p.amountCents),
               p.payMethod, p.cashier, p.status,   p.voidReason, p.remark, p.createdAt};
      });
}

}  // namespace

void addPaymentOperations(OperationTable& t) {
  // Takes a house id and returns fee records, whereas ListFeePayments goes the other way, from one
  // fee to its payments.
  t.add("ListOwingFees", read("fees"), {"houseId"},
        [](Ctx& c, int64_t houseId) -> Result<std::vector<core::FeeRecord>> {
          return core::ListOwingFees(*c.store, houseId);
        });

  t.add("RecordPayment", write("fees"), {"input"},
        [](Ctx& c, core::PaymentInput in) -> Result<core::Payment> {
          // A payment is never stored without its log row (core::Logged).
          return core::Logged<core::Payment>(
              *c.store, c.user, [&] { return core::RecordPayment(*c.store, cashierOf(c), in); },
              [&](const core::Payment& p) {
                // Built from the payment that RecordPayment returned, not from the input, which is
                // how the receipt number gets into the log row.
                return core::LogEntry{
                    "收款", paymentTarget(p),
                    fmt::format("合计 {} 元，收据号 {}", core::yuan(p.amountCents), p.receiptNo)};
              });
        });

  // Voiding needs the same write right as taking a payment. Who is asking goes to core in
  // cashierOf, including whether it is an administrator.
  t.add("VoidPayment", write("fees"), {"paymentId", "reason"},
        [](Ctx& c, int64_t paymentId, std::string reason) -> core::Status {
          auto r = core::Logged<core::Payment>(
              *c.store, c.user,
              [&] { return core::VoidPayment(*c.store, cashierOf(c), paymentId, reason); },
              [&](const core::Payment& p) {
                // The reason is taken from the returned payment, not from the argument, so the log
                // row shows it as the payment carries it.
                return core::LogEntry{
                    "作废收款", "收据号 " + p.receiptNo,
                    fmt::format("金额 {} 元，原因：{}", core::yuan(p.amountCents), p.voidReason)};
              });
          // Logged gives back the whole payment, but this operation answers with a bare status:
          // the error is passed on and the payment is dropped.
          if (!r) return std::unexpected(r.error());
          return {};
        });

  t.add("ListPayments", read("fees"), {"query"},
        [](Ctx& c, core::PaymentQuery q) -> Result<core::PaymentListResult> {
          return core::ListPayments(*c.store, q);
        });

  t.add("ListFeePayments", read("fees"), {"feeId"},
        [](Ctx& c, int64_t feeId) -> Result<std::vector<core::Payment>> {
          return core::ListFeePayments(*c.store, feeId);
        });

  t.add("GetPaymentReceipt", read("fees"), {"paymentId"},
        [](Ctx& c, int64_t paymentId) -> Result<core::PaymentReceipt> {
          return core::GetPaymentReceipt(*c.store, paymentId);
        });

  t.add("PaymentCashiers", read("fees"), {},
        [](Ctx& c) -> Result<std::vector<std::string>> { return core::PaymentCashiers(*c.store); });

  t.add("ExportPayments", read("fees"), {"query"},
        [](Ctx& c, core::PaymentQuery q) { return exportPayments(c, std::move(q)); });

  t.add("GetDayClose", read("fees"), {"query"},
        [](Ctx& c, core::DayCloseQuery q) -> Result<core::DayClose> {
          // The session's cashier goes along with the query, so core knows who is asking as well
          // as what is asked for.
          return core::GetDayClose(*c.store, cashierOf(c), q);
        });

  t.add("CloseDay", write("fees"), {"date"},
        [](Ctx& c, std::string date) -> Result<core::DayCloseRecord> {
          // The closing goes through Logged as payments do, so it is tied to its log row. The
          // date, count and total in that row come from the returned record, not from the date
          // argument.
          return core::Logged<core::DayCloseRecord>(
              *c.store, c.user, [&] { return core::CloseDay(*c.store, cashierOf(c), date); },
              [&](const core::DayCloseRecord& d) {
                return core::LogEntry{
                    "日结", "日期 " + d.date,
                    fmt::format("收款 {} 笔，合计 {} 元", d.count, core::yuan(d.amountCents))};
              });
        });

  // Closing a day needs write on the fees page, but undoing it is for the administrator only.
  t.add("ReopenDay", admin(), {"closeId", "reason"},
        [](Ctx& c, int64_t closeId, std::string reason) -> core::Status {
          auto r = core::Logged<core::DayCloseRecord>(
              *c.store, c.user,
              [&] { return core::ReopenDay(*c.store, cashierOf(c), closeId, reason); },
              [&](const core::DayCloseRecord& d) {
                // The cashier named here is the one in the returned record. The user who reopens
                // the day is handed to Logged separately as c.user, so the log row can name two
                // people.
                return core::LogEntry{"撤销日结",
                                      fmt::format("日期 {} 收费员 {}", d.date, d.cashier),
                                      "原因：" + d.reopenReason};
              });
          // As with voiding, only success or the error is returned; the reopened record serves the
          // log row alone.
          if (!r) return std::unexpected(r.error());
          return {};
        });

  // Takes the same query type as the payment list, not the DayCloseQuery that GetDayClose uses.
  t.add("ListDayCloses", read("fees"), {"query"},
        [](Ctx& c, core::PaymentQuery q) -> Result<core::ListResult<core::DayCloseRecord>> {
          return core::ListDayCloses(*c.store, q);
        });
}

}  // namespace app
