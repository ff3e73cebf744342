// The cash book: payments (one collection from one house at one time, one receipt) with their
// lines towards that house's fee records, voiding, the payment list and receipt, and the
// cashier's day close (payment.cpp, day_close.cpp).
//
// A fee record's received amount is always the sum of its valid payment lines, its pay method
// and pay date those of its latest valid payment and its receipt number that of its first;
// every function here that changes a payment brings its records in step in the same
// transaction. Payments are never edited or deleted: a wrong one is voided, with its reason,
// and stays listed; its receipt number is never issued again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/fee.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kPaymentValid = "有效";
inline constexpr const char* kPaymentVoided = "已作废";

struct PaymentLineInput {
  int64_t feeId = 0, amountCents = 0;
  HOLLENBY_FIELDS(f("feeId", feeId); f("amountCents", amountCents);)
};

// receiptNo empty: the next number is issued; payDate empty: today.
struct PaymentInput {
  int64_t houseId = 0;
  std::vector<PaymentLineInput> lines;
  std::string payMethod, payDate, receiptNo, remark;
  HOLLENBY_FIELDS(f("houseId", houseId); f("lines", lines); f("payMethod", payMethod);
                  f("payDate", payDate); f("receiptNo", receiptNo); f("remark", remark);)
};

struct PaymentLine {
  int64_t feeId = 0;
  std::string itemName, period;
  int64_t amountCents = 0;
  HOLLENBY_FIELDS(f("feeId", feeId); f("itemName", itemName); f("period", period);
                  f("amountCents", amountCents);)
};

// status is "有效" or "已作废"; items joins the lines' item and period ("物业费 2026-11、…").
struct Payment {
  int64_t id = 0, houseId = 0;
  std::string receiptNo, roomText, ownerName, payMethod, payDate, cashier;
  int64_t amountCents = 0;
  std::string remark, status;
  bool broughtOver = false;
  std::string voidTime, voidBy, voidReason, createdAt, items;
  std::vector<PaymentLine> lines;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("receiptNo", receiptNo);
                  f("roomText", roomText); f("ownerName", ownerName); f("payMethod", payMethod);
                  f("payDate", payDate); f("cashier", cashier); f("amountCents", amountCents);
                  f("remark", remark); f("status", status); f("broughtOver", broughtOver);
                  f("voidTime", voidTime); f("voidBy", voidBy); f("voidReason", voidReason);
                  f("createdAt", createdAt); f("items", items); f("lines", lines);)
};

// The filter of the payment list, its export and the list of day closes. keyword: the room
// (as the fee list matches it), an owner's name or phone, or the receipt number; from/to: the
// pay date (the close date for day closes); status "有效" / "已作废".
struct PaymentQuery {
  int64_t page = 0, size = 0;
  std::string keyword, building, cashier, method, from, to, status;
  HOLLENBY_FIELDS(f("page", page); f("size", size); f("keyword", keyword); f("building", building);
                  f("cashier", cashier); f("method", method); f("from", from); f("to", to);
                  f("status", status);)
};

struct MethodTotal {
  std::string method;
  int64_t count = 0, amountCents = 0;
  HOLLENBY_FIELDS(f("method", method); f("count", count); f("amountCents", amountCents);)
};

// count, amountCents and methods cover valid payments only; voided ones are counted apart.
struct PaymentSummary {
  int64_t count = 0, amountCents = 0;
  std::vector<MethodTotal> methods;
  int64_t voidedCount = 0, voidedCents = 0;
  HOLLENBY_FIELDS(f("count", count); f("amountCents", amountCents); f("methods", methods);
                  f("voidedCount", voidedCount); f("voidedCents", voidedCents);)
};

struct PaymentListResult {
  std::vector<Payment> list;
  int64_t total = 0;
  PaymentSummary summary;
  HOLLENBY_FIELDS(f("list", list); f("total", total); f("summary", summary);)
};

// The receipt of one payment. owingAfterCents is what the house owes now over all its records.
struct PaymentReceipt {
  std::string title, company, receiptNo, roomText, ownerName, payer;
  std::vector<PaymentLine> lines;
  int64_t amountCents = 0;
  std::string amountWords, payMethod, payDate, cashier, remark;
  int64_t owingAfterCents = 0;
  std::string status, voidReason;
  HOLLENBY_FIELDS(f("title", title); f("company", company); f("receiptNo", receiptNo);
                  f("roomText", roomText); f("ownerName", ownerName); f("payer", payer);
                  f("lines", lines); f("amountCents", amountCents); f("amountWords", amountWords);
                  f("payMethod", payMethod); f("payDate", payDate); f("cashier", cashier);
                  f("remark", remark); f("owingAfterCents", owingAfterCents); f("status", status);
                  f("voidReason", voidReason);)
};

// Stores one payment with its lines and brings its records in step, in one transaction (a
// savepoint inside a caller's). Refused, with nothing stored, when a line is not positive,
// exceeds what its record still owes, names a record of another house (or none) or a record
// twice, when there are no lines, no method or no real date, when a typed receipt number is
// taken, or when the cashier has closed that day.
Result<Payment> RecordPayment(Store& s, const Cashier& who, PaymentInput in);

// Marks the whole payment void (reason required) and lowers its records. A cashier may void
// only own payments taken today whose day is not closed; the administrator any.
Result<Payment> VoidPayment(Store& s, const Cashier& who, int64_t paymentId,
                            const std::string& reason);

// Newest first, paged, with the summary over every matching payment.
Result<PaymentListResult> ListPayments(Store& s, const PaymentQuery& q);
// Every payment with a line on the record, newest first, each with all its lines.
Result<std::vector<Payment>> ListFeePayments(Store& s, int64_t feeId);
// One payment with its lines; "收款记录不存在" (NotFound) when there is none.
Result<Payment> GetPayment(Store& s, int64_t id);
Result<PaymentReceipt> GetPaymentReceipt(Store& s, int64_t id);
// Every cashier name that took a payment, in text order.
Result<std::vector<std::string>> PaymentCashiers(Store& s);

// The payments of a list, unpaged, oldest first, each with its lines, for an export. They are
// read in chunks from a snapshot of their own, so other calls go on meanwhile; the cursor holds
// that connection until it is destroyed.
class PaymentCursor {
 public:
  virtual ~PaymentCursor() = default;
  // true with `row` filled, false at the end.
  virtual Result<bool> next(Payment& row) = 0;
};
Result<std::unique_ptr<PaymentCursor>> OpenPaymentCursor(Store& s, const PaymentQuery& q);

// The receipt prefix setting ("SF" is applied by the number rule when it is empty); an
// unreadable setting counts as empty.
std::string ReceiptPrefix(Store& s);

// Inside the caller's transaction: a payment of one line for a record just registered or
// raised by an edit (SaveFeeRecord). broughtOver marks history (an opening balance) whose typed
// number may repeat.
Result<int64_t> addRecordPayment(Store& s, const Cashier& who, int64_t feeId, int64_t amountCents,
                                 const std::string& payMethod, const std::string& payDate,
                                 const std::string& receiptNo, bool broughtOver);
// Brings each record's received amount, pay method, date, cashier, receipt number and status in
// step with its valid payments.
Status syncFeeRecords(Store& s, const std::vector<int64_t>& feeIds);

// ---- Day close ----

struct DayCloseQuery {
  std::string date, cashier;
  HOLLENBY_FIELDS(f("date", date); f("cashier", cashier);)
};

// The cashier's payments of that pay date (voided ones listed and counted apart); closeId and
// closedAt are 0 and "" while the day is open.
struct DayClose {
  std::string date, cashier, title, company;
  int64_t count = 0, amountCents = 0;
  std::vector<MethodTotal> methods;
  int64_t voidedCount = 0, voidedCents = 0;
  std::string firstReceiptNo, lastReceiptNo;
  std::vector<Payment> payments;
  int64_t closeId = 0;
  std::string closedAt;
  HOLLENBY_FIELDS(f("date", date); f("cashier", cashier); f("title", title); f("company", company);
                  f("count", count); f("amountCents", amountCents); f("methods", methods);
                  f("voidedCount", voidedCount); f("voidedCents", voidedCents);
                  f("firstReceiptNo", firstReceiptNo); f("lastReceiptNo", lastReceiptNo);
                  f("payments", payments); f("closeId", closeId); f("closedAt", closedAt);)
};

inline constexpr const char* kDayClosed = "已日结";
inline constexpr const char* kDayReopened = "已撤销";

struct DayCloseRecord {
  int64_t id = 0;
  std::string date, cashier;
  int64_t count = 0, amountCents = 0;
  std::vector<MethodTotal> methods;
  int64_t voidedCount = 0, voidedCents = 0;
  std::string firstReceiptNo, lastReceiptNo, closedAt, closedBy, status, reopenTime, reopenBy,
      reopenReason;
  HOLLENBY_FIELDS(f("id", id); f("date", date); f("cashier", cashier); f("count", count);
                  f("amountCents", amountCents); f("methods", methods);
                  f("voidedCount", voidedCount); f("voidedCents", voidedCents);
                  f("firstReceiptNo", firstReceiptNo); f("lastReceiptNo", lastReceiptNo);
                  f("closedAt", closedAt); f("closedBy", closedBy); f("status", status);
                  f("reopenTime", reopenTime); f("reopenBy", reopenBy);
                  f("reopenReason", reopenReason);)
};

// cashier empty: `who`'s own day. date empty: today.
Result<DayClose> GetDayClose(Store& s, const Cashier& who, DayCloseQuery q);
// Records `who`'s close of the date with its totals, once per cashier and day.
Result<DayCloseRecord> CloseDay(Store& s, const Cashier& who, std::string date);
// The administrator reopens a close (reason required); the cashier may then take payments of
// that day again and close it anew.
Result<DayCloseRecord> ReopenDay(Store& s, const Cashier& who, int64_t closeId,
                                 const std::string& reason);
// Newest first; from/to on the close date, cashier exact.
Result<ListResult<DayCloseRecord>> ListDayCloses(Store& s, const PaymentQuery& q);
// True when the cashier has an open (not reopened) close of that date.
Result<bool> dayClosed(Store& s, const std::string& cashier, const std::string& date);

}  // namespace core
