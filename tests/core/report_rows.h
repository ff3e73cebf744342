// Plain-SQL rows for the dashboard and report tests: fee records with their registration
// time, work orders and ledger entries, written without the modules' save rules.
#pragma once

#include <string>

#include "core/fee_fixture.h"

namespace testing_support {

// Writes through the exec and insert inherited from the base. Keep one object per store within a
// test, because order numbers come from a counter held here.
class ReportRows : public FeeRows {
 public:
  using FeeRows::FeeRows;

  // A fee record registered at createdAt.
  int64_t feeAt(const std::string& createdAt, int64_t houseId, int64_t itemId,
                const std::string& period, int64_t receivable, int64_t received = 0,
                const std::string& payDate = "") {
    // The base's fee() takes no registration time, so the row is inserted first and its created_at
    // overwritten through the returned id.
    int64_t id = fee(houseId, itemId, period, receivable, received, payDate);
    exec("UPDATE fee_record SET created_at = ? WHERE id = ?", {createdAt, id});
    return id;
  }
  void houseStatus(int64_t houseId, const std::string& status) {
    exec("UPDATE house SET status = ? WHERE id = ?", {status, houseId});
  }
  int64_t workOrder(const std::string& status, const std::string& createdAt, int64_t houseId = 0,
                    const std::string& location = "", const std::string& wtype = "水电故障",
                    const std::string& finishTime = "") {
    // Raised before the insert, so the first order is WX-2026-1001 and its content ends in 1.
    // Deleting orders does not reset it, which keeps later numbers distinct.
    ++orders_;
    return insert(
        "INSERT INTO workorder(order_no, house_id, location, wtype, content, status, "
        "finish_time, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {"WX-2026-" + std::to_string(1000 + orders_), houseId, location, wtype,
         "报修内容" + std::to_string(orders_), status, finishTime, createdAt, createdAt});
  }
  // The caller sets only the booking date; created_at is the same for every entry, so a report
  // that separates entries by time must be reading date.
  int64_t ledger(const std::string& date, const std::string& kind, const std::string& category,
                 int64_t cents) {
    return insert(
        "INSERT INTO ledger(date, kind, category, amount_cents, created_at) "
        "VALUES (?, ?, ?, ?, '2026-11-01 09:00:00')",
        {date, kind, category, cents});
  }

 private:
  int orders_ = 0;
};

}  // namespace testing_support
