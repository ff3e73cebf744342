#include "core/fee_rules.h"

#include <cmath>
#include <fmt/format.h>

#include "core/text.h"

namespace core {

const char* feeStatus(int64_t receivableCents, int64_t receivedCents) {
  if (receivedCents >= receivableCents && receivableCents > 0) return kFeeSettled;
  if (receivedCents > 0) return kFeePartial;
  return kFeeUnpaid;
}

int64_t houseAmountCents(std::string_view method, int64_t unitPriceCents, double area) {
  if (method != kMethodArea) return unitPriceCents;
  return static_cast<int64_t>(std::llround(static_cast<double>(unitPriceCents) * area));
}

std::string feeStatusSql(std::string_view f) {
  return fmt::format(
      "(CASE WHEN {0}.received_cents >= {0}.receivable_cents AND {0}.receivable_cents > 0 "
      "THEN '{1}' WHEN {0}.received_cents > 0 THEN '{2}' ELSE '{3}' END)",
      f, kFeeSettled, kFeePartial, kFeeUnpaid);
}

FeeFilter feeWhere(const Query& q) {
  FeeFilter out;
  if (std::string kw = trim(q.keyword); !kw.empty()) {
    // Matched once per house rather than once per record: a house has many records.
    out.sql +=
        " AND h.id IN (SELECT kh.id FROM house kh WHERE (kh.building_no || kh.unit_no || "
        "kh.room_no) LIKE ? OR EXISTS (SELECT 1 FROM owner o WHERE o.house_id = kh.id AND "
        "(o.name LIKE ? OR o.phone LIKE ?)))";
    for (int i = 0; i < 3; ++i) out.args.emplace_back("%" + kw + "%");
  }
  if (std::string b = trim(q.building); !b.empty()) {
    out.sql += " AND h.building_no = ?";
    out.args.emplace_back(b);
  }
  if (q.itemId > 0) {
    out.sql += " AND f.item_id = ?";
    out.args.emplace_back(q.itemId);
  }
  if (std::string s = trim(q.status); !s.empty()) {
    out.sql += " AND " + feeStatusSql("f") + " = ?";
    out.args.emplace_back(s);
  }
  // Dates are compared as sent: an empty pay date sorts before any date.
  if (!q.from.empty()) {
    out.sql += " AND f.pay_date >= ?";
    out.args.emplace_back(q.from);
  }
  if (!q.to.empty()) {
    out.sql += " AND f.pay_date <= ?";
    out.args.emplace_back(q.to);
  }
  if (q.onlyArrears) out.sql += " AND f.receivable_cents > f.received_cents";
  return out;
}

}  // namespace core
