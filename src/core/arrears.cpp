// Arrears by house with overdue days and levels, and the dunning contacts of a record.
#include <fmt/format.h>
#include <algorithm>
#include <unordered_map>

#include "core/arrears.h"
#include "core/fee_rules.h"
#include "core/period.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Up to this many owing houses, each principal owner is one probe of its own.
constexpr size_t kOwnerProbes = 64;
// The summary's "重度欠费": more than this many days overdue.
constexpr int64_t kHeavyDays = 90;

// Each row's principal owner, one index probe per house.
template <class It>
Status probeOwners(sql::Db& db, It first, It last) {
  sql::Stmt owner(db, fmt::format("SELECT {}, {} FROM house h WHERE h.id = ?",
                                  principalOwnerSql("h", "name"), principalOwnerSql("h", "phone")));
  for (It row = first; row != last; ++row) {
    owner.reset();
    owner.bind({row->houseId});
    auto found = sql::forEachRow(owner, [&](sql::Row& col) {
      row->ownerName = col.text();
      row->phone = col.text();
    });
    if (!found) return found;
  }
  return {};
}

}  // namespace

namespace {

// The list's order: biggest debt first, then most overdue days; stable over rows in house
// order, so ties keep ascending house id.
template <class Row>
void sortAsListed(std::vector<Row>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.arrearsCents != b.arrearsCents) return a.arrearsCents > b.arrearsCents;
    return a.maxDays > b.maxDays;
  });
}

// Every owing house of the filter with its records, sorted as the list shows them, read on
// `db` (a reader: one snapshot); `only` narrows to some houses (" AND f.house_id IN (…)" of
// ids). With `owners` false the owner's name and phone stay empty.
Result<std::vector<ArrearRow>> owingHouses(Store& s, sql::Db& db, const Query& q, bool owners,
                                           const std::string& only = "") {
  FeeFilter filter = feeWhere(q);
  // idx_fee_owing holds exactly the owing records in this order, with every column read here.
  sql::Stmt st(db,
               "SELECT f.house_id, h.building_no, h.unit_no, h.room_no, f.id, i.name, f.period, "
               "f.receivable_cents, f.received_cents, f.pay_date "
               "FROM fee_record f JOIN house h ON h.id = f.house_id "
               "JOIN fee_item i ON i.id = f.item_id "
               "WHERE f.receivable_cents > f.received_cents" +
                   filter.sql + only + " ORDER BY f.house_id, f.id");
  st.bind(filter.args);
  std::time_t now = s.clock().now();
  std::vector<ArrearRow> rows;
  std::unordered_map<std::string, int64_t> daysByPeriod;
  auto r = sql::forEachRow(st, [&](sql::Row& col) {
    int64_t houseId = col.i64();
    // The records come in house order, so a house's records follow one another.
    if (rows.empty() || rows.back().houseId != houseId) {
      rows.push_back(ArrearRow{.houseId = houseId, .roomText = readRoomText(col)});
    } else {
      for (int i = 0; i < 3; ++i) col.skip();  // the room text of a house already seen
    }
    ArrearRow& row = rows.back();
    ArrearItem item{.feeId = col.i64(),
                    .itemName = col.text(),
                    .period = col.text(),
                    .receivableCents = col.i64(),
                    .receivedCents = col.i64()};
    item.outstandingCents = item.receivableCents - item.receivedCents;
    // once per period: a period's end is a calendar computation in the local time zone
    auto [d, first] = daysByPeriod.try_emplace(item.period, 0);
    if (first) d->second = overdueDays(item.period, now);
    item.days = d->second;
    item.status = item.days > 0 ? "逾期" : "未到期";
    row.arrearsCents += item.outstandingCents;
    row.maxDays = std::max(row.maxDays, item.days);
    if (std::string payDate = col.text(); payDate > row.lastPayDate) row.lastPayDate = payDate;
    row.items.push_back(std::move(item));
  });
  if (!r) return std::unexpected(r.error());
  // The principal owner once per house: a house owes for many records, and looking the owner
  // up in the query above costs two sorted subqueries per record. Many houses: one pass over
  // the owner table in id order, keeping each house's first "主业主", else its first owner
  // (principalOwnerSql's order); a few: one probe each.
  if (!owners) {
    // filled by the caller for the rows it keeps
  } else if (rows.size() > kOwnerProbes) {
    struct Found {
      ArrearRow* row;
      bool any = false, principal = false;
    };
    std::unordered_map<int64_t, Found> owing;
    owing.reserve(rows.size());
    for (auto& row : rows) owing.emplace(row.houseId, Found{.row = &row});
    sql::Stmt owners(db, "SELECT house_id, relation, name, phone FROM owner ORDER BY id");
    auto found = sql::forEachRow(owners, [&](sql::Row& col) {
      auto it = owing.find(col.i64());
      std::string relation = col.text(), name = col.text(), phone = col.text();
      if (it == owing.end()) return;
      Found& f = it->second;
      bool principal = relation == kPrincipalRelation;
      // Ids ascend: a house's first owner stays unless a "主业主" follows a family member.
      if (f.any && (f.principal || !principal)) return;
      f.any = true;
      f.principal = principal;
      f.row->ownerName = std::move(name);
      f.row->phone = std::move(phone);
    });
    if (!found) return std::unexpected(found.error());
  } else {
    if (auto r = probeOwners(db, rows.begin(), rows.end()); !r) return std::unexpected(r.error());
  }
  for (auto& row : rows) row.level = arrearsLevel(row.maxDays);
  sortAsListed(rows);
  return rows;
}

}  // namespace

Result<std::vector<ArrearRow>> ListArrears(Store& s, const Query& q) {
  // A long read on a connection of its own, one snapshot: other calls are not held up.
  auto reader = s.openReader();
  if (!reader) return std::unexpected(reader.error());
  return owingHouses(s, (*reader)->db, q, true);
}

namespace {

// One owing house's debt and most overdue days, for the order and the figures.
struct Owing {
  int64_t houseId = 0, arrearsCents = 0, maxDays = 0;
};

// Every owing house of the filter, sorted as the list shows them, from the owing records'
// index alone (idx_fee_owing, no join).
Result<std::vector<Owing>> owingOrder(Store& s, sql::Db& db, const Query& q) {
  FeeFilter filter = feeWhere(q);
  sql::Stmt st(db,
               "SELECT f.house_id, f.period, f.receivable_cents - f.received_cents FROM "
               "fee_record f WHERE f.receivable_cents > f.received_cents" +
                   filter.sql + " ORDER BY f.house_id");
  st.bind(filter.args);
  std::time_t now = s.clock().now();
  std::vector<Owing> houses;
  std::unordered_map<std::string, int64_t> daysByPeriod;
  auto r = sql::forEachRow(st, [&](sql::Row& col) {
    int64_t houseId = col.i64();
    if (houses.empty() || houses.back().houseId != houseId) houses.push_back({houseId});
    std::string period = col.text();
    auto [d, first] = daysByPeriod.try_emplace(period, 0);
    if (first) d->second = overdueDays(period, now);
    houses.back().maxDays = std::max(houses.back().maxDays, d->second);
    houses.back().arrearsCents += col.i64();
  });
  if (!r) return std::unexpected(r.error());
  sortAsListed(houses);
  return houses;
}

// Houses [from, to) of the order read in full with their owners, in the list's order.
Result<std::vector<ArrearRow>> owingRows(Store& s, sql::Db& db, const Query& q,
                                         const std::vector<Owing>& order, size_t from, size_t to) {
  if (from >= to) return std::vector<ArrearRow>{};
  std::string ids;
  for (size_t i = from; i < to; ++i)
    ids += fmt::format("{}{}", i > from ? "," : "", order[i].houseId);
  auto rows = owingHouses(s, db, q, false, " AND f.house_id IN (" + ids + ")");
  if (!rows) return std::unexpected(rows.error());
  if (auto found = probeOwners(db, rows->begin(), rows->end()); !found)
    return std::unexpected(found.error());
  return rows;
}

// The export's rows: the order held (three numbers a house), the houses read a batch at a
// time, so the records and owners of only one batch are in memory at once.
class ArrearsCursor final : public Cursor<ArrearRow> {
 public:
  ArrearsCursor(Store& s, std::unique_ptr<Store::Reader> reader, Query q, std::vector<Owing> order)
      : s_(s), reader_(std::move(reader)), q_(std::move(q)), order_(std::move(order)) {}
  Result<bool> next(ArrearRow& row) override {
    if (at_ == batch_.size()) {
      if (done_ == order_.size()) return false;
      size_t to = std::min(order_.size(), done_ + kBatch);
      auto rows = owingRows(s_, reader_->db, q_, order_, done_, to);
      if (!rows) return std::unexpected(rows.error());
      batch_ = std::move(*rows);
      at_ = 0;
      done_ = to;
      if (batch_.empty()) return false;
    }
    row = std::move(batch_[at_++]);
    return true;
  }

 private:
  static constexpr size_t kBatch = 256;
  Store& s_;
  std::unique_ptr<Store::Reader> reader_;
  Query q_;
  std::vector<Owing> order_;
  std::vector<ArrearRow> batch_;
  size_t at_ = 0, done_ = 0;
};

}  // namespace

Result<ArrearsPage> ListArrearsPage(Store& s, const Query& q) {
  auto reader = s.openReader();
  if (!reader) return std::unexpected(reader.error());
  sql::Db& db = (*reader)->db;
  // The order and the figures from the owing records' index alone; then only the page's
  // houses are read in full, in the same snapshot.
  auto houses = owingOrder(s, db, q);
  if (!houses) return std::unexpected(houses.error());
  ArrearsPage out;
  out.total = static_cast<int64_t>(houses->size());
  for (const auto& h : *houses) {
    out.summary.households++;
    out.summary.arrearsCents += h.arrearsCents;
    if (h.maxDays > kHeavyDays) out.summary.heavy++;
  }
  // pageWindow's offset and limit over the sorted houses (a page past the end is empty).
  PageWindow w = pageWindow(q, out.total);
  size_t from = 0, to = houses->size();
  if (w.limit >= 0) {
    if (w.reversed) w.offset = out.total - w.offset - w.limit;  // counted from the front
    from = static_cast<size_t>(std::min(w.offset, out.total));
    to = static_cast<size_t>(std::min(out.total - static_cast<int64_t>(from), w.limit)) + from;
  }
  auto rows = owingRows(s, db, q, *houses, from, to);
  if (!rows) return std::unexpected(rows.error());
  out.list = std::move(*rows);
  return out;
}

Result<CursorPtr<ArrearRow>> OpenArrearsCursor(Store& s, const Query& q) {
  auto reader = s.openReader();
  if (!reader) return std::unexpected(reader.error());
  auto order = owingOrder(s, (*reader)->db, q);
  if (!order) return std::unexpected(order.error());
  return std::make_unique<ArrearsCursor>(s, std::move(*reader), q, std::move(*order));
}

Status AddUrge(Store& s, int64_t feeId, const std::string& method, const std::string& reply,
               const std::string& operatorName) {
  if (feeId <= 0) return fail("请选择要催缴的收费记录");
  auto c = s.lease();
  sql::Stmt fee(c.db, "SELECT receivable_cents - received_cents FROM fee_record WHERE id = ?");
  fee.bind({feeId});
  auto owing = sql::readOne(fee, "收费记录不存在", [](sql::Row& r) { return r.i64(); });
  if (!owing) return std::unexpected(owing.error());
  if (*owing <= 0) return fail("该笔费用已结清，无需催缴");
  std::string now = s.Now();
  sql::Stmt st(c.db,
               "INSERT INTO urge(fee_id, urge_time, method, operator, reply, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)");
  return st
      .bind({feeId, now, trim(method).empty() ? std::string("电话") : method, operatorName,
             trim(reply), now})
      .run();
}

Result<std::vector<Urge>> ListUrges(Store& s, int64_t feeId) {
  auto c = s.lease();
  sql::Stmt st(
      c.db, fmt::format("SELECT u.id, u.fee_id, u.urge_time, u.method, u.operator, "
                        "u.reply, {}, i.name, f.period, "
                        "CASE WHEN f.receivable_cents > f.received_cents THEN f.receivable_cents - "
                        "f.received_cents ELSE 0 END FROM urge u "
                        "JOIN fee_record f ON f.id = u.fee_id "
                        "JOIN house h ON h.id = f.house_id "
                        "JOIN fee_item i ON i.id = f.item_id "
                        "WHERE u.fee_id = ? ORDER BY u.id DESC",
                        roomTextSql("h")));
  st.bind({feeId});
  std::vector<Urge> out;
  // the remainder is outstandingCents() in SQL: receivable - received when positive, else 0
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    out.push_back(Urge{.id = row.i64(),
                       .feeId = row.i64(),
                       .urgeTime = row.text(),
                       .method = row.text(),
                       .operatorName = row.text(),
                       .reply = row.text(),
                       .roomText = row.text(),
                       .itemName = row.text(),
                       .period = row.text(),
                       .outstandingCents = row.i64()});
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
