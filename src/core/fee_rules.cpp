#include "core/fee_rules.h"

#include <fmt/format.h>
#include <climits>
#include <cmath>

#include "core/text.h"

namespace core {

const char* feeStatus(int64_t receivableCents, int64_t receivedCents) {
  if (receivedCents >= receivableCents && receivableCents > 0) return kFeeSettled;
  if (receivedCents > 0) return kFeePartial;
  return kFeeUnpaid;
}

int64_t houseAmountCents(std::string_view method, int64_t unitPriceCents, double area) {
  if (method != kMethodArea) return unitPriceCents;
  double amount = std::round(static_cast<double>(unitPriceCents) * area);
  // Out of int64's range (only a stored area or price far beyond the bounds gets there):
  // the largest value, which every bound check refuses, rather than undefined behaviour.
  if (!(amount > -9.2e18 && amount < 9.2e18)) return amount < 0 ? INT64_MIN : INT64_MAX;
  return static_cast<int64_t>(amount);
}

std::optional<int64_t> useAmountCents(int64_t use, int64_t unitPriceMilli) {
  int64_t milli = 0;
  if (use < 0 || unitPriceMilli < 0 || __builtin_mul_overflow(use, unitPriceMilli, &milli) ||
      milli > INT64_MAX - 5)
    return std::nullopt;
  return (milli + 5) / 10;
}

std::string feeStatusSql(std::string_view f) {
  return fmt::format(
      "(CASE WHEN {0}.received_cents >= {0}.receivable_cents AND {0}.receivable_cents > 0 "
      "THEN '{1}' WHEN {0}.received_cents > 0 THEN '{2}' ELSE '{3}' END)",
      f, kFeeSettled, kFeePartial, kFeeUnpaid);
}

const char* feeStatusCondition(std::string_view status) {
  // Spelled as the partial indexes' WHERE clauses in schema.cpp (idx_fee_unpaid, ...).
  if (status == kFeeUnpaid) return "f.received_cents <= 0";
  if (status == kFeePartial)
    return "f.received_cents > 0 AND (f.received_cents < f.receivable_cents OR "
           "f.receivable_cents <= 0)";
  if (status == kFeeSettled)
    return "f.received_cents >= f.receivable_cents AND f.receivable_cents > 0";
  return nullptr;
}

FeeFilter feeWhere(const Query& q) {
  FeeFilter out;
  // Matched once per house rather than once per record: a house has many records.
  out.addKeywordIn(q.keyword, std::string("f.house_id IN ") + kKeywordHousesSql);
  // On the record alone, like every condition here: sums and page ids need no join.
  out.addTrimmed(std::string("f.house_id IN ") + kBuildingHousesSql, q.building);
  if (q.itemId > 0) out.add("f.item_id = ?", {q.itemId});
  if (std::string st = trim(q.status); !st.empty()) {
    // A known status as its own condition, which its partial index answers; feeStatus's
    // rule either way.
    if (const char* cond = feeStatusCondition(st))
      out.add(cond);
    else
      out.add(feeStatusSql("f") + " = ?", {st});
  }
  // A pay-date range keeps the records that took a valid payment dated within it: each
  // payment counts on its own day, whatever came later.
  if (!q.from.empty() || !q.to.empty()) {
    sql::Filter days;
    if (!q.from.empty()) days.add("p.pay_date >= ?", {q.from});
    if (!q.to.empty()) days.add("p.pay_date <= ?", {q.to});
    out.add(
        "f.id IN (SELECT l.fee_id FROM payment p JOIN payment_line l ON l.payment_id = p.id "
        "WHERE p.voided = 0" +
            days.sql + ")",
        days.args);
  }
  if (q.onlyArrears) out.add("f.receivable_cents > f.received_cents");
  return out;
}

}  // namespace core
