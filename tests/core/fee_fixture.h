// Plain-SQL rows for the fee tests: houses, owners, items and fee records written on a second
// connection to the store's database, so the tests depend on no other module's save rules.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db.h"
#include "core/store.h"

namespace testing_support {

// Keeps one connection open for its lifetime. The helpers use EXPECT rather than ASSERT because
// gtest's fatal checks return without a value and so cannot stand in functions that return one; a
// failure is recorded and a fallback such as -1 or an empty string goes back.
class FeeRows {
 public:
  explicit FeeRows(const core::Store& store) { EXPECT_TRUE(store.Connect(db_)); }

  // Placeholders in the SQL are filled from args in order, and an error is reported with the
  // statement that caused it.
  void exec(const std::string& sql, const std::vector<core::sql::Value>& args = {}) {
    core::sql::Stmt st(db_, sql);
    auto r = st.bind(args).run();
    EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
  }
  // The -1 on failure cannot be mistaken for a row count.
  int64_t scalar(const std::string& sql, const std::vector<core::sql::Value>& args = {}) {
    auto n = core::sql::scalarInt(db_, sql, args);
    EXPECT_TRUE(n) << sql << ": " << (n ? "" : n.error().message);
    return n.value_or(-1);
  }
  core::sql::Db& db() { return db_; }
  // The first column of every row, joined by spaces.
  std::string joined(const std::string& sql) {
    // A space is put in only once something has been collected, so three numbers come out as "a b
    // c" with none in front.
    core::sql::Stmt st(db_, sql);
    std::string out;
    EXPECT_TRUE(core::sql::forEach(st, [&](const core::sql::Stmt& row) {
      out += (out.empty() ? "" : " ") + row.text(0);
    })) << sql;
    return out;
  }
  // Runs an INSERT ... RETURNING id.
  int64_t insert(const std::string& sql, const std::vector<core::sql::Value>& args) {
    // The clause is appended, so the caller's statement must end without a semicolon or a
    // RETURNING of its own.
    core::sql::Stmt st(db_, sql + " RETURNING id");
    auto id = core::sql::insertedId(st.bind(args));
    EXPECT_TRUE(id) << sql << ": " << (id ? "" : id.error().message);
    return id.value_or(-1);
  }
  std::string text(const std::string& sql, const std::vector<core::sql::Value>& args = {}) {
    core::sql::Stmt st(db_, sql);
    auto row = st.bind(args).step();
    // Both a failed step and an empty result count as failures here; column 0 is read only when
    // there is a row.
    EXPECT_TRUE(row && *row) << sql;
    return row && *row ? st.text(0) : "";
  }

  // The area goes in unchecked, which lets tests plant extreme values like 1e300.
  int64_t house(const std::string& building, const std::string& unit, const std::string& room,
                double area = 0) {
    return insert(
        "INSERT INTO house(building_no, unit_no, room_no, area, created_at) "
        "VALUES (?, ?, ?, ?, '2026-01-01 00:00:00')",
        {building, unit, room, area});
  }
  int64_t owner(int64_t houseId, const std::string& name, const std::string& phone,
                const std::string& relation = "主业主") {
    return insert(
        "INSERT INTO owner(house_id, name, phone, relation, created_at) "
        "VALUES (?, ?, ?, ?, '2026-01-01 00:00:00')",
        {houseId, name, phone, relation});
  }
  // Neither method nor price is checked here, and the cycle is fixed to monthly.
  int64_t item(const std::string& name, const std::string& method, int64_t priceCents,
               bool enabled = true) {
    return insert(
        "INSERT INTO fee_item(name, method, unit_price_cents, cycle, enabled, created_at) "
        "VALUES (?, ?, ?, '月', ?, '2026-01-01 00:00:00')",
        {name, method, priceCents, enabled});
  }
  int64_t fee(int64_t houseId, int64_t itemId, const std::string& period, int64_t receivable,
              int64_t received = 0, const std::string& payDate = "") {
    // The record goes in first because the payment and its line carry its id.
    int64_t id = insert(
        "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, received_cents, "
        "pay_method, pay_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "'2026-01-01 00:00:00', '2026-01-01 00:00:00')",
        {houseId, itemId, period, receivable, received, received > 0 ? "现金" : "", payDate});
    // What was received is a payment, as the store keeps it (brought over, like an older
    // database's totals).
    if (received > 0) {
      int64_t payment = insert(
          "INSERT INTO payment(house_id, receipt_no, pay_method, pay_date, amount_cents, "
          "source_fee_id, created_at) VALUES (?, '', '现金', ?, ?, ?, '2026-01-01 00:00:00')",
          {houseId, payDate, received, id});
      // Ties the whole received amount to this one record, so the line agrees with received_cents.
      exec("INSERT INTO payment_line(payment_id, fee_id, amount_cents) VALUES (?, ?, ?)",
           {payment, id, received});
    }
    return id;
  }

 private:
  core::sql::Db db_;
};

}  // namespace testing_support
