// Rules shared by the fee list, payments, batch generation, arrears and the fee exports:
// the derived payment status, the outstanding amount, the amount of one house, and the
// filter of the fee lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kFeeSettled = "已结清";
inline constexpr const char* kFeePartial = "部分缴纳";
inline constexpr const char* kFeeUnpaid = "未缴纳";

inline constexpr const char* kMethodArea = "按面积";
inline constexpr const char* kMethodUse = "按用量";

// The amount of a use at a price in tenths of a fen: use x price / 10 rounded half up to the
// fen; nullopt when it overflows.
std::optional<int64_t> useAmountCents(int64_t use, int64_t unitPriceMilli);

// "已结清" when received covers a positive receivable, "部分缴纳" when anything was
// received, else "未缴纳". Lists derive it from the amounts and never read the column.
const char* feeStatus(int64_t receivableCents, int64_t receivedCents);

// receivable - received when positive, else 0.
inline int64_t outstandingCents(int64_t receivableCents, int64_t receivedCents) {
  return receivableCents > receivedCents ? receivableCents - receivedCents : 0;
}

// The amount of one house: area x unit price rounded half away from zero for "按面积",
// the unit price for every other method.
int64_t houseAmountCents(std::string_view method, int64_t unitPriceCents, double area);

// The same status rule as SQL over fee_record alias `f`.
std::string feeStatusSql(std::string_view f);

// The condition over `f` that keeps the records of one status (feeStatus's rule), or null
// for a text that is no status.
const char* feeStatusCondition(std::string_view status);

// The houses a keyword names (building, unit and room numbers run together, or any owner's
// name or phone; binds the pattern three times) and the houses of one building (binds it once),
// as subqueries for "house_id IN ...": the fee and payment lists match houses alike.
inline constexpr const char* kKeywordHousesSql =
    "(SELECT kh.id FROM house kh WHERE (kh.building_no || kh.unit_no || kh.room_no) LIKE ? OR "
    "EXISTS (SELECT 1 FROM owner o WHERE o.house_id = kh.id AND (o.name LIKE ? OR o.phone LIKE "
    "?)))";
inline constexpr const char* kBuildingHousesSql =
    "(SELECT bh.id FROM house bh WHERE bh.building_no = ?)";

// Conditions of the fee lists over fee_record f alone (a join with house h and fee_item i
// may follow).
using FeeFilter = sql::Filter;
FeeFilter feeWhere(const Query& q);

}  // namespace core
