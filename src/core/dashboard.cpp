// The dashboard's figures and the collection trend, each from its own aggregate query.
#include "core/dashboard.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/period.h"
#include "core/property.h"
#include "core/report.h"
#include "core/store.h"

namespace core {

namespace {

constexpr const char* kPending = "待派单";
constexpr const char* kProcessing = "维修中";
// Candidates up to this many get their overdue days by one lookup each.
constexpr size_t kLookupLimit = 32;

// One integer figure; 0 when its query fails, as the dashboard never fails.
int64_t countOr0(sql::Db& db, std::string_view query, const std::vector<sql::Value>& args = {}) {
  return sql::scalarInt(db, query, args).value_or(0);
}

// The exclusive upper bound of the texts that begin with `prefix`: its last byte raised by
// one ("2026-11-06" -> "2026-11-07"), so a prefix match can walk an index as a range.
std::string prefixEnd(std::string prefix) {
  prefix.back() = static_cast<char>(prefix.back() + 1);
  return prefix;
}

std::vector<WorkOrderBrief> openWorkOrders(sql::Db& db) {
  std::vector<WorkOrderBrief> out;
  sql::Stmt st(db, fmt::format("SELECT w.id, w.order_no, CASE WHEN w.house_id > 0 THEN "
                               "COALESCE({}, '') ELSE w.location END, w.content, w.status, "
                               "w.created_at FROM workorder w "
                               "LEFT JOIN house h ON w.house_id > 0 AND h.id = w.house_id "
                               "WHERE w.status IN (?, ?) ORDER BY w.id LIMIT 5",
                               roomTextSql("h")));
  st.bind({kPending, kProcessing});
  // A row that cannot be read ends the list with the rows read before it.
  (void)sql::forEachRow(st, [&](sql::Row& r) {
    out.push_back(WorkOrderBrief{.id = r.i64(),
                                 .orderNo = r.text(),
                                 .roomText = r.text(),
                                 .content = r.text(),
                                 .status = r.text(),
                                 .createdAt = r.text()});
  });
  return out;
}

}  // namespace

Result<TopDebtors> BiggestDebtors(Store& s, size_t n) {
  auto c = s.lease();
  TopDebtors out;
  // Per-house outstanding totals in one pass over idx_fee_owing, which holds exactly the
  // owing records in house order with both amounts: grouped as it is read, no sort.
  struct Owing {
    int64_t houseId = 0, cents = 0, days = 0;
  };
  std::vector<Owing> owing;
  sql::Stmt sums(c.db,
                 "SELECT house_id, SUM(receivable_cents - received_cents) FROM fee_record "
                 "WHERE receivable_cents > received_cents GROUP BY house_id");
  if (auto r = sql::forEachRow(
          sums, [&](sql::Row& r) { owing.push_back(Owing{.houseId = r.i64(), .cents = r.i64()}); });
      !r)
    return std::unexpected(r.error());
  out.owingHouses = static_cast<int64_t>(owing.size());
  if (n == 0 || owing.empty()) return out;

  // Candidates: every house owing at least the n-th biggest total, ties included, since
  // overdue days and then house id decide among equal totals.
  std::vector<int64_t> totals;
  totals.reserve(owing.size());
  for (const auto& o : owing) totals.push_back(o.cents);
  size_t k = std::min(n, totals.size()) - 1;
  std::nth_element(totals.begin(), totals.begin() + k, totals.end(), std::greater<>());
  int64_t threshold = totals[k];
  std::erase_if(owing, [&](const Owing& o) { return o.cents < threshold; });

  // Largest overdue days of each candidate, from its owing records' periods: one indexed
  // lookup per house for a few candidates; one pass over the owing records when a tie is
  // wide (a community billed the same amount everywhere ties on every house).
  std::time_t now = s.clock().now();
  std::map<std::string, int64_t> daysOf;  // periods repeat across houses
  auto daysOfPeriod = [&](const std::string& period) {
    auto [it, fresh] = daysOf.try_emplace(period, 0);
    if (fresh) it->second = overdueDays(period, now);
    return it->second;
  };
  if (owing.size() <= kLookupLimit) {
    sql::Stmt periods(c.db,
                      "SELECT period FROM fee_record WHERE house_id = ? "
                      "AND receivable_cents > received_cents");
    for (auto& o : owing) {
      periods.reset();
      periods.bind({o.houseId});
      auto r = sql::forEachRow(
          periods, [&](sql::Row& r) { o.days = std::max(o.days, daysOfPeriod(r.text())); });
      if (!r) return std::unexpected(r.error());
    }
    periods.reset();
  } else {
    std::unordered_map<int64_t, Owing*> byHouse;
    for (auto& o : owing) byHouse[o.houseId] = &o;
    sql::Stmt periods(c.db,
                      "SELECT house_id, period FROM fee_record "
                      "WHERE receivable_cents > received_cents");
    auto r = sql::forEachRow(periods, [&](sql::Row& r) {
      int64_t houseId = r.i64();
      std::string period = r.text();
      if (auto it = byHouse.find(houseId); it != byHouse.end())
        it->second->days = std::max(it->second->days, daysOfPeriod(period));
    });
    if (!r) return std::unexpected(r.error());
  }
  std::sort(owing.begin(), owing.end(), [](const Owing& a, const Owing& b) {
    if (a.cents != b.cents) return a.cents > b.cents;
    if (a.days != b.days) return a.days > b.days;
    return a.houseId < b.houseId;
  });
  if (owing.size() > n) owing.resize(n);

  sql::Stmt house(c.db, fmt::format("SELECT h.building_no, h.unit_no, h.room_no, {} FROM house h "
                                    "WHERE h.id = ?",
                                    principalOwnerSql("h", "name")));
  for (const auto& o : owing) {
    house.reset();
    house.bind({o.houseId});
    auto brief = sql::readOne(house, kNoRows, [&](sql::Row& r) {
      std::string building = r.text(), unit = r.text(), room = r.text();
      return ArrearBrief{.houseId = o.houseId,
                         .roomText = formatRoom(building, unit, room),
                         .ownerName = r.text(),
                         .amountCents = o.cents,
                         .days = o.days};
    });
    if (!brief) return std::unexpected(brief.error());
    out.list.push_back(std::move(*brief));
  }
  house.reset();
  return out;
}

Dashboard ReadDashboard(Store& s) {
  auto c = s.lease();
  Dashboard d;
  std::string today = s.Today();
  LocalTime lt = toLocal(s.clock().now());
  std::string month = today.substr(0, 7);
  std::string quarter = fmt::format("{}Q{}", lt.year, (lt.month - 1) / 3 + 1);
  std::string year = fmt::format("{}", lt.year);

  d.totalHouseholds =
      countOr0(c.db, "SELECT COUNT(*) FROM house WHERE status IN ('已入住', '出租')");
  d.todayWorkorders = countOr0(c.db,
                               "SELECT COUNT(*) FROM workorder WHERE created_at >= ? "
                               "AND created_at < ? AND substr(created_at, 1, 10) = ?",
                               {today, prefixEnd(today), today});
  d.pendingWorkorders = countOr0(c.db, "SELECT COUNT(*) FROM workorder WHERE status IN (?, ?)",
                                 {kPending, kProcessing});
  d.monthReceivableCents = countOr0(
      c.db, "SELECT COALESCE(SUM(receivable_cents), 0) FROM fee_record WHERE period IN (?, ?, ?)",
      {month, quarter, year});
  // Money collected counts on each payment's own date (voided ones not at all).
  d.monthReceivedCents = countOr0(c.db,
                                  "SELECT COALESCE(SUM(amount_cents), 0) FROM payment "
                                  "WHERE voided = 0 AND pay_date >= ? AND pay_date <= ?",
                                  {month + "-01", month + "-31"});
  d.collectionRate = oneDecimalPercent(d.monthReceivedCents, d.monthReceivableCents);
  // The owing-house count comes from the same per-house sums as the five biggest debtors.
  if (auto top = BiggestDebtors(s, 5)) {
    d.arrearsHouseholds = top->owingHouses;
    d.arrearsList = std::move(top->list);
  } else {
    d.arrearsHouseholds = countOr0(
        c.db,
        "SELECT COUNT(DISTINCT house_id) FROM fee_record WHERE receivable_cents > received_cents");
  }
  d.workOrderList = openWorkOrders(c.db);
  return d;
}

Result<std::vector<TrendMonth>> CollectionTrend(Store& s) {
  auto c = s.lease();
  LocalTime lt = toLocal(s.clock().now());
  std::vector<TrendMonth> months;
  std::map<std::string, size_t> index;
  for (int back = 11; back >= 0; --back) {
    int m = lt.year * 12 + (lt.month - 1) - back;
    std::string key = fmt::format("{:04}-{:02}", m / 12, m % 12 + 1);
    index[key] = months.size();
    months.push_back(TrendMonth{.month = key});
  }
  const std::string& first = months.front().month;
  const std::string& last = months.back().month;

  // Both sums as month_stats keeps them (billed by registration month, collected by the valid
  // payments' pay month): twelve rows, never the payments or records.
  sql::Stmt st(c.db,
               "SELECT month, received_cents, receivable_cents FROM month_stats "
               "WHERE month >= ? AND month <= ?");
  st.bind({first, last});
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    std::string key = row.text();
    int64_t received = row.i64(), receivable = row.i64();
    if (auto it = index.find(key); it != index.end()) {
      months[it->second].receivedCents += received;
      months[it->second].receivableCents += receivable;
    }
  });
  if (!r) return std::unexpected(r.error());
  return months;
}

}  // namespace core
