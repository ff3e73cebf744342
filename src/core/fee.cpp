// Fee records: the list with its summary, a streaming cursor for exports, registration and
// editing with receipt numbers, and the printable receipt.
#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/amount_words.h"
#include "core/bounds.h"
#include "core/dict.h"
#include "core/fee.h"
#include "core/fee_rules.h"
#include "core/payment.h"
#include "core/period.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kRecordMissing = "收费记录不存在";
constexpr const char* kDuplicate = "该期间费用已登记，请勿重复录入";
constexpr const char* kNoHouseOrItem = "房屋或收费项目不存在";
constexpr const char* kNoOwner = "未登记业主";

constexpr const char* kFeeJoin =
    " FROM fee_record f JOIN house h ON h.id = f.house_id JOIN fee_item i ON i.id = f.item_id"
    " WHERE 1=1";

// The columns of one record over f, h and i; withOwners false leaves the owner's name and
// phone empty for the caller to fill.
std::string feeColumnsSql(bool withOwners) {
  return fmt::format(
      "SELECT f.id, f.house_id, f.item_id, f.period, f.receivable_cents, f.received_cents, "
      "f.pay_method, f.pay_date, f.cashier, f.receipt_no, f.adjust_reason, h.building_no, "
      "h.unit_no, h.room_no, {}, {}, i.name, i.cycle, h.area, i.unit_price_cents, f.created_at",
      withOwners ? principalOwnerSql("h", "name") : "''",
      withOwners ? principalOwnerSql("h", "phone") : "''");
}

// Every matching record, newest first.
std::string feeRowsSql(const FeeFilter& filter, bool withOwners = true) {
  return feeColumnsSql(withOwners) + kFeeJoin + filter.sql + " ORDER BY f.id DESC";
}

// The columns of feeColumnsSql, in the record's order; arrears and status are derived.
FeeRecord readFee(sql::Row& r) {
  FeeRecord f{.id = r.i64(),
              .houseId = r.i64(),
              .itemId = r.i64(),
              .period = r.text(),
              .receivableCents = r.i64(),
              .receivedCents = r.i64(),
              .payMethod = r.text(),
              .payDate = r.text(),
              .cashier = r.text(),
              .receiptNo = r.text(),
              .adjustReason = r.text(),
              .roomText = readRoomText(r),
              .ownerName = r.text(),
              .ownerPhone = r.text(),
              .itemName = r.text(),
              .cycle = r.text(),
              .area = r.real(),
              .unitPriceCents = r.i64(),
              .createdAt = r.text()};
  f.arrearsCents = outstandingCents(f.receivableCents, f.receivedCents);
  f.status = feeStatus(f.receivableCents, f.receivedCents);
  return f;
}

// The smallest text above every text that starts with `head` (bytewise), or "" when none is.
std::string prefixEnd(std::string head) {
  while (!head.empty() && static_cast<unsigned char>(head.back()) == 0xFF) head.pop_back();
  if (!head.empty()) head.back() = static_cast<char>(static_cast<unsigned char>(head.back()) + 1);
  return head;
}

struct HouseOwner {
  std::string name, phone;
};
using OwnersByHouse = std::unordered_map<int64_t, HouseOwner>;

}  // namespace

Result<FeeListResult> ListFeeRecords(Store& s, const Query& q) {
  FeeFilter filter = feeWhere(q);
  auto c = s.lease();
  FeeListResult out;
  // The summary and the page's ids on fee_record alone; only the rows shown are joined. The
  // whole list's summary is the items' kept sums (fee_item_stats).
  sql::Stmt sum(c.db,
                filter.sql.empty()
                    ? "SELECT COALESCE(SUM(receivable_cents), 0), COALESCE(SUM(received_cents), "
                      "0), COALESCE(SUM(arrears_cents), 0), COALESCE(SUM(records), 0) FROM "
                      "fee_item_stats"
                    : "SELECT COALESCE(SUM(f.receivable_cents), 0), "
                      "COALESCE(SUM(f.received_cents), 0), COALESCE(SUM(CASE WHEN "
                      "f.receivable_cents > f.received_cents THEN f.receivable_cents - "
                      "f.received_cents ELSE 0 END), 0), COUNT(*) FROM fee_record f WHERE 1=1" +
                          filter.sql);
  sum.bind(filter.args);
  auto summed = sql::forEachRow(sum, [&](sql::Row& row) {
    out.summary = FeeSummary{.receivableCents = row.i64(),
                             .receivedCents = row.i64(),
                             .arrearsCents = row.i64(),
                             .count = row.i64()};
  });
  if (!summed) return std::unexpected(summed.error());
  out.total = out.summary.count;
  PageWindow w = pageWindow(q, out.total);
  sql::Stmt st(c.db,
               fmt::format("{} FROM (SELECT f.id FROM fee_record f WHERE 1=1{} ORDER BY "
                           "f.id{}{}) p JOIN fee_record f ON f.id = p.id "
                           "JOIN house h ON h.id = f.house_id "
                           "JOIN fee_item i ON i.id = f.item_id ORDER BY f.id DESC",
                           feeColumnsSql(true), filter.sql, w.reversed ? "" : " DESC", w.clause()));
  st.bind(filter.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readFee(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<std::unique_ptr<FeeCursor>> OpenFeeCursor(Store& s, const Query& q) {
  Query all = q;
  all.size = 0;
  FeeFilter filter = feeWhere(all);
  // The rows of an export come from a connection of their own, so other calls go on while
  // they are written; the owners and the rows read the same snapshot.
  auto reader = s.openReader();
  if (!reader) return std::unexpected(reader.error());
  sql::Db& db = (*reader)->db;
  // Every house's principal owner, read once in the same snapshot: looked up per row, the
  // owner of a house would be found again for each of its records.
  OwnersByHouse owners;
  sql::Stmt st(db, fmt::format("SELECT h.id, {}, {} FROM house h", principalOwnerSql("h", "name"),
                               principalOwnerSql("h", "phone")));
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    int64_t houseId = row.i64();  // read first: the columns come in order
    owners.emplace(houseId, HouseOwner{.name = row.text(), .phone = row.text()});
  });
  if (!r) return std::unexpected(r.error());
  // The rows' statement leaves the owner out; it comes from `owners`.
  auto byHouse = std::make_shared<const OwnersByHouse>(std::move(owners));
  return std::make_unique<StmtCursor<FeeRecord>>(
      std::move(*reader), feeRowsSql(filter, false), filter.args, [byHouse](sql::Row& r) {
        FeeRecord row = readFee(r);
        if (auto it = byHouse->find(row.houseId); it != byHouse->end()) {
          row.ownerName = it->second.name;
          row.ownerPhone = it->second.phone;
        }
        return row;
      });
}

Result<int64_t> SaveFeeRecord(Store& s, const std::string& cashier,
                              const std::string& receiptPrefix, FeeInput in) {
  return SaveFeeRecord(s, Cashier{.name = cashier}, receiptPrefix, std::move(in));
}

Result<int64_t> SaveFeeRecord(Store& s, const Cashier& who, FeeInput in) {
  return SaveFeeRecord(s, who, ReceiptPrefix(s), std::move(in));
}

Result<int64_t> SaveFeeRecord(Store& s, const Cashier& who, const std::string& receiptPrefix,
                              FeeInput in, bool broughtOver) {
  if (in.houseId < 1) return fail("请选择房屋");
  if (in.itemId < 1) return fail("请选择收费项目");
  in.period = trim(in.period);
  if (in.period.empty()) return fail("请填写费用期间，例如 2026-11 或 2026Q4");
  // An edit never changes the period, so only a new record's is checked.
  if (in.id <= 0 && !validPeriod(in.period)) return fail(kBadPeriod);
  if (in.receivableCents < 1) return fail("应收金额必须大于 0");
  if (auto r = checkMoney(in.receivableCents, "应收金额"); !r) return std::unexpected(r.error());
  if (in.receivedCents < 0) return fail("实收金额不能为负数");
  if (in.receivedCents > in.receivableCents) return fail("实收金额不能大于应收金额");
  // A payment needs a method and a real date (it becomes part of the receipt number); an
  // edit is checked for them only when it raises the received amount.
  auto checkPayment = [&]() -> Status {
    if (in.payDate.empty()) in.payDate = s.Today();
    if (in.payMethod.empty()) return fail("请选择收费方式");
    if (!validDate(in.payDate)) return fail(kBadPayDate);
    return {};
  };
  if (in.id <= 0) {
    if (in.receivedCents >= 1)
      if (auto r = checkPayment(); !r) return std::unexpected(r.error());
    if (!in.payDate.empty() && !validDate(in.payDate)) return fail(kBadPayDate);
  }
  std::string status = feeStatus(in.receivableCents, in.receivedCents);

  auto c = s.lease();
  // The record and its payment are kept or refused together; a save without a payment is one
  // statement, atomic by itself (an import saves tens of thousands).
  std::optional<sql::Transaction> tx;
  auto begin = [&]() -> Status {
    tx.emplace(c.db);
    return tx->begun();
  };
  auto commit = [&]() -> Status { return tx ? tx->commit() : Status{}; };
  if (in.id <= 0) {
    if (in.receivedCents >= 1)
      if (auto b = begin(); !b) return std::unexpected(b.error());
    // A period registered already is refused by uk_fee at the insert below (one probe fewer
    // per save; an import saves tens of thousands).
    in.receiptNo = trim(in.receiptNo);
    if (in.receiptNo.empty() && in.receivedCents >= 1)
      in.receiptNo = nextReceiptNo(s, receiptPrefix, in.payDate);
    std::string now = s.Now();
    sql::Stmt st(c.db,
                 "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
                 "received_cents, pay_method, pay_date, cashier, receipt_no, adjust_reason, "
                 "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                 "RETURNING id");
    auto r = sql::insertedId(st.bind({in.houseId, in.itemId, in.period, in.receivableCents,
                                      in.receivedCents, in.payMethod, in.payDate, who.name,
                                      in.receiptNo, in.adjustReason, status, now, now}));
    if (!r) {
      if (r.error().code == ErrorCode::Conflict) return fail(kDuplicate);
      if (r.error().code == ErrorCode::Reference) return fail(kNoHouseOrItem, ErrorCode::NotFound);
      return std::unexpected(r.error());
    }
    int64_t id = *r;
    // The record already carries the payment's amount, method, date and number.
    if (in.receivedCents >= 1) {
      auto paid = addRecordPayment(s, who, id, in.receivedCents, in.payMethod, in.payDate,
                                   in.receiptNo, broughtOver);
      if (!paid) return std::unexpected(paid.error());
    }
    if (auto done = commit(); !done) return std::unexpected(done.error());
    return id;
  }

  sql::Stmt cur(c.db,
                "SELECT receivable_cents, received_cents, receipt_no FROM fee_record WHERE id = ?");
  struct Stored {
    int64_t receivableCents, receivedCents;
    std::string receiptNo;
  };
  cur.bind({in.id});
  auto was = sql::readOne(cur, kRecordMissing, [](sql::Row& r) {
    return Stored{.receivableCents = r.i64(), .receivedCents = r.i64(), .receiptNo = r.text()};
  });
  if (!was) return std::unexpected(was.error());
  if (in.receivableCents != was->receivableCents && trim(in.adjustReason).empty())
    return fail("调整应收金额时必须填写调整原因");
  // Money taken stays in the cash book: only a payment's voiding lowers it.
  if (in.receivedCents < was->receivedCents)
    return fail("已收金额不能直接减少，请作废对应的收款记录");
  if (in.receivedCents > was->receivedCents) {
    if (auto ok = checkPayment(); !ok) return std::unexpected(ok.error());
    if (auto b = begin(); !b) return std::unexpected(b.error());
  }
  // House, item and period stay as registered; the received amount, method, date and number
  // follow the payments.
  sql::Stmt st(c.db,
               "UPDATE fee_record SET receivable_cents = ?, cashier = ?, adjust_reason = ?, "
               "status = ?, updated_at = ? WHERE id = ?");
  auto r = st.bind({in.receivableCents, who.name, in.adjustReason,
                    feeStatus(in.receivableCents, was->receivedCents), s.Now(), in.id})
               .run();
  if (!r) return std::unexpected(r.error());
  if (in.receivedCents > was->receivedCents) {
    // The difference is a payment of its own; a number sent back unchanged is the first
    // payment's, so this one gets a new one.
    std::string sent = trim(in.receiptNo);
    std::string typed = sent == was->receiptNo ? "" : sent;
    auto paid = addRecordPayment(s, who, in.id, in.receivedCents - was->receivedCents, in.payMethod,
                                 in.payDate, typed, false);
    if (!paid) return std::unexpected(paid.error());
    if (auto synced = syncFeeRecords(s, {in.id}); !synced) return std::unexpected(synced.error());
  }
  if (auto done = commit(); !done) return std::unexpected(done.error());
  return in.id;
}

std::string nextReceiptNo(Store& s, const std::string& prefix, const std::string& payDate) {
  std::string date = payDate.empty() ? s.Today() : payDate;
  std::erase(date, '-');
  if (date.size() > 8) date.resize(8);
  std::string head = (prefix.empty() ? std::string("SF") : prefix) + date;

  auto c = s.lease();
  // One pass over the table reads the numbers that start with exactly this prefix and date
  // (a byte range, so "_", "%" and letter case mean themselves): their count is the
  // starting point, and every exact match of a candidate is among them, so candidates are
  // checked in memory rather than by a scan each. A failed read counts as nothing issued.
  int64_t issued = 0;
  std::unordered_set<std::string> taken;
  std::string above = prefixEnd(head);
  // Counted over payments (voided ones keep their numbers); a number a record carries
  // without a payment (typed on an unpaid registration) is never issued either.
  for (bool payments : {true, false}) {
    std::string table = payments ? "payment" : "fee_record";
    sql::Stmt st(c.db, "SELECT receipt_no FROM " + table + " WHERE receipt_no >= ?" +
                           (above.empty() ? "" : " AND receipt_no < ?"));
    if (above.empty())
      st.bind({head});
    else
      st.bind({head, above});
    auto read = sql::forEachRow(st, [&](sql::Row& row) {
      if (payments) ++issued;
      taken.insert(row.text());
    });
    if (!read) {
      issued = 0;
      taken.clear();
      break;
    }
  }
  for (int64_t n = issued + 1; n <= issued + 999; ++n) {
    std::string candidate = head + fmt::format("{:04}", n);
    if (!taken.contains(candidate)) return candidate;  // exact, case-sensitive
  }
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  return head + fmt::format("{:04}", nanos % 10000);
}

Result<Receipt> GetReceipt(Store& s, int64_t id) {
  auto cfg = Config(s);
  if (!cfg) return std::unexpected(cfg.error());
  auto setting = [&](const char* key) { return ConfigValue(*cfg, key); };
  auto c = s.lease();
  sql::Stmt st(c.db, fmt::format("SELECT f.receipt_no, {}, {}, i.name, f.period, "
                                 "f.received_cents, f.pay_method, f.pay_date, f.cashier, "
                                 "f.adjust_reason{} AND f.id = ?",
                                 roomTextSql("h"), principalOwnerSql("h", "name"), kFeeJoin));
  st.bind({id});
  auto out = sql::readOne(st, kRecordMissing, [](sql::Row& r) {
    return Receipt{.receiptNo = r.text(),
                   .roomText = r.text(),
                   .ownerName = r.text(),
                   .itemName = r.text(),
                   .period = r.text(),
                   .amountCents = r.i64(),
                   .payMethod = r.text(),
                   .payDate = r.text(),
                   .cashier = r.text(),
                   .remark = r.text()};
  });
  if (!out) return out;
  out->payer = out->ownerName.empty() ? kNoOwner : out->ownerName;
  out->amountWords = amountInWords(out->amountCents);
  out->title = setting("receipt_title");
  if (out->title.empty()) out->title = setting("community_name") + " 物业费收据";
  out->company = setting("company_name");
  return out;
}

Result<std::vector<FeeRecord>> ListOwingFees(Store& s, int64_t houseId) {
  auto c = s.lease();
  sql::Stmt st(c.db, feeColumnsSql(true) + kFeeJoin +
                         " AND f.house_id = ? AND f.receivable_cents > f.received_cents "
                         "ORDER BY f.id");
  st.bind({houseId});
  std::vector<FeeRecord> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readFee(row)); });
  if (!r) return std::unexpected(r.error());
  // Oldest first by the day each period ends (2026-10 before the year 2026); a period of no
  // known form after them, then in registration order.
  auto end = [](const FeeRecord& f) {
    auto e = PeriodEnd(f.period);
    return e ? *e : std::numeric_limits<std::time_t>::max();
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const FeeRecord& a, const FeeRecord& b) { return end(a) < end(b); });
  return out;
}

Result<FeeRecord> GetFeeRecord(Store& s, int64_t id) {
  FeeFilter filter;
  filter.add("f.id = ?", {id});
  auto c = s.lease();
  sql::Stmt st(c.db, feeRowsSql(filter));
  st.bind(filter.args);
  return sql::readOne(st, kRecordMissing, readFee);
}

}  // namespace core
