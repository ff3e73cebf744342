// Fee records, receipts and batch generation: records and operations (fee.cpp,
// fee_batch.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

// One row of the fee list; status, arrears, room text and owner are derived when read.
struct FeeRecord {
  int64_t id = 0, houseId = 0, itemId = 0;
  std::string period;
  int64_t receivableCents = 0, receivedCents = 0, arrearsCents = 0;
  std::string payMethod, payDate, cashier, receiptNo, adjustReason, status, roomText, ownerName,
      ownerPhone, itemName, cycle;
  double area = 0;
  int64_t unitPriceCents = 0;
  std::string createdAt;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("itemId", itemId); f("period", period);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("arrearsCents", arrearsCents); f("payMethod", payMethod); f("payDate", payDate);
                  f("cashier", cashier); f("receiptNo", receiptNo); f("adjustReason", adjustReason);
                  f("status", status); f("roomText", roomText); f("ownerName", ownerName);
                  f("ownerPhone", ownerPhone); f("itemName", itemName); f("cycle", cycle);
                  f("area", area); f("unitPriceCents", unitPriceCents); f("createdAt", createdAt);)
};

struct FeeInput {
  int64_t id = 0, houseId = 0, itemId = 0;
  std::string period;
  int64_t receivableCents = 0, receivedCents = 0;
  std::string payMethod, payDate, receiptNo, adjustReason;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("itemId", itemId); f("period", period);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("payMethod", payMethod); f("payDate", payDate); f("receiptNo", receiptNo);
                  f("adjustReason", adjustReason);)
};

struct FeeSummary {
  int64_t receivableCents = 0, receivedCents = 0, arrearsCents = 0, count = 0;
  HOLLENBY_FIELDS(f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("arrearsCents", arrearsCents); f("count", count);)
};

// The summary covers every matching record, not only the page.
struct FeeListResult {
  std::vector<FeeRecord> list;
  int64_t total = 0;
  FeeSummary summary;
  HOLLENBY_FIELDS(f("list", list); f("total", total); f("summary", summary);)
};

struct Receipt {
  std::string title, company, receiptNo, roomText, ownerName, itemName, period;
  int64_t amountCents = 0;
  std::string payMethod, payDate, cashier, remark;
  // The payer (the principal owner, "未登记业主" when none) and the amount in capital numerals.
  std::string payer, amountWords;
  HOLLENBY_FIELDS(f("title", title); f("company", company); f("receiptNo", receiptNo);
                  f("roomText", roomText); f("ownerName", ownerName); f("itemName", itemName);
                  f("period", period); f("amountCents", amountCents); f("payMethod", payMethod);
                  f("payDate", payDate); f("cashier", cashier); f("remark", remark);
                  f("payer", payer); f("amountWords", amountWords);)
};

struct GenerateInput {
  int64_t itemId = 0;
  std::string period, buildingNo;
  HOLLENBY_FIELDS(f("itemId", itemId); f("period", period); f("buildingNo", buildingNo);)
};

// A house a "按用量" batch left out, with why (no meter, no reading, no use, billed already).
struct SkippedHouse {
  int64_t houseId = 0;
  std::string roomText, reason;
  HOLLENBY_FIELDS(f("houseId", houseId); f("roomText", roomText); f("reason", reason);)
};

// created + skipped == total; skippedHouses is filled for "按用量" items only.
struct GenerateResult {
  int64_t created = 0, skipped = 0, total = 0;
  std::vector<SkippedHouse> skippedHouses;
  HOLLENBY_FIELDS(f("created", created); f("skipped", skipped); f("total", total);
                  f("skippedHouses", skippedHouses);)
};

// Newest first, paged, with the summary over every matching record.
Result<FeeListResult> ListFeeRecords(Store& s, const Query& q);

// The fee list's rows one at a time, unpaged, for exports too large to hold in memory.
using FeeCursor = Cursor<FeeRecord>;
Result<std::unique_ptr<FeeCursor>> OpenFeeCursor(Store& s, const Query& q);

// Who takes or voids a payment: the signed-in user (id 0: no account, as in tests and
// brought-over history).
struct Cashier {
  int64_t id = 0;
  std::string name;
  bool admin = false;
};

// Registers (id <= 0) or edits a record; returns its id. who's name replaces the stored
// cashier. A paid registration stores the record's first payment with it (broughtOver: an
// opening balance, whose typed receipt number may repeat and whose day may be closed). An edit
// changes the receivable and its reason; a higher received amount is recorded as a payment
// of the difference, a lower one refused (payments are voided, never edited away).
Result<int64_t> SaveFeeRecord(Store& s, const Cashier& who, const std::string& receiptPrefix,
                              FeeInput in, bool broughtOver = false);
Result<int64_t> SaveFeeRecord(Store& s, const std::string& cashier,
                              const std::string& receiptPrefix, FeeInput in);
// The same at the counter, with the receipt prefix of the settings.
Result<int64_t> SaveFeeRecord(Store& s, const Cashier& who, FeeInput in);
// The house's records that still owe something, oldest period first.
Result<std::vector<FeeRecord>> ListOwingFees(Store& s, int64_t houseId);
// prefix ("SF" when empty) + pay date without "-" + the first free sequence number
// above the count of numbers already issued for that prefix and date.
std::string nextReceiptNo(Store& s, const std::string& prefix, const std::string& payDate);
Result<Receipt> GetReceipt(Store& s, int64_t id);
// One record as the fee list shows it; "收费记录不存在" (NotFound) when there is none.
Result<FeeRecord> GetFeeRecord(Store& s, int64_t id);
// Unpaid records for every (or one building's) house in one transaction; existing ones kept.
Result<GenerateResult> GenerateReceivables(Store& s, const GenerateInput& in);

}  // namespace core
