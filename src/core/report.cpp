// The three reports: grouped aggregate queries over the fee, work-order and ledger tables.
#include "core/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/store.h"

namespace core {

namespace {

// Range conditions on a time-stamp column.
sql::Filter stampRange(std::string_view column, const ReportRange& r) {
  sql::Filter f;
  f.addDayRange(column, r.from, r.to);
  return f;
}

double roundOneDecimal(double v) {
  return std::round(v * 10.0) / 10.0;
}

}  // namespace

double oneDecimalPercent(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  return std::round(static_cast<double>(part) / static_cast<double>(whole) * 1000.0) / 10.0;
}

Result<FeeReport> FeeCollectionReport(Store& s, const ReportRange& range,
                                      const std::string& building, const std::string& groupBy) {
  // Billed: the records registered in range. Collected: the valid payments dated in range,
  // whichever record they paid, so money counts on the day it came in.
  sql::Filter billed = stampRange("f.created_at", range);
  sql::Filter paid;
  paid.add("p.voided = 0");
  if (!range.from.empty()) paid.add("p.pay_date >= ?", {range.from});
  if (!range.to.empty()) paid.add("p.pay_date <= ?", {range.to});
  if (!building.empty()) {
    billed.add("h.building_no = ?", {building});
    paid.add("h.building_no = ?", {building});
  }
  bool byItem = groupBy == "item";
  // Grouped on the bare column, which is cheaper than on a built text; "栋" is appended and
  // the rows sorted afterwards, as appending changes the order (1 < 10 but 10栋 < 1栋). By
  // item the records are grouped by item id and named afterwards (names are unique), and the
  // house is joined only for a building: every record's house and item exist (foreign keys),
  // so leaving a join out drops no record.
  std::string key = byItem ? "f.item_id" : "h.building_no";
  bool withHouse = !byItem || !building.empty();
  std::string house = withHouse ? " JOIN house h ON h.id = f.house_id" : "";
  auto c = s.lease();
  std::unordered_map<int64_t, std::string> itemNames;
  if (byItem) {
    sql::Stmt items(c.db, "SELECT id, name FROM fee_item");
    auto r = sql::forEachRow(items, [&](sql::Row& r) {
      int64_t id = r.i64();
      itemNames.emplace(id, r.text());
    });
    if (!r) return std::unexpected(r.error());
  }
  // Households are the houses billed in range. Each side is grouped on its own before the
  // two are put together: a distinct count over both sides' rows at once has every row sorted
  // (on a database server, through a temporary file).
  sql::Stmt st(c.db,
               fmt::format("SELECT k, SUM(n), SUM(due), SUM(got) FROM ("
                           "SELECT {0} AS k, COUNT(DISTINCT f.house_id) AS n, "
                           "SUM(f.receivable_cents) AS due, 0 AS got FROM fee_record f{1}{2} "
                           "GROUP BY 1 UNION ALL SELECT {0}, 0, 0, SUM(l.amount_cents) FROM "
                           "payment p JOIN payment_line l ON l.payment_id = p.id JOIN "
                           "fee_record f ON f.id = l.fee_id{1}{3} GROUP BY 1) AS u GROUP BY 1",
                           key, house, billed.where(), paid.where()));
  st.bind(billed.args);
  for (size_t i = 0; i < paid.args.size(); ++i)
    st.bind(static_cast<int>(billed.args.size() + i + 1), paid.args[i]);
  FeeReport out;
  auto r = sql::forEachRow(st, [&](sql::Row& r) {
    FeeReportRow row{.group = byItem ? itemNames[r.i64()] : r.text() + "栋",
                     .households = r.i64(),
                     .receivableCents = r.i64(),
                     .receivedCents = r.i64()};
    row.arrearsCents = std::max<int64_t>(0, row.receivableCents - row.receivedCents);
    row.rate = oneDecimalPercent(row.receivedCents, row.receivableCents);
    out.total.households += row.households;
    out.total.receivableCents += row.receivableCents;
    out.total.receivedCents += row.receivedCents;
    out.total.arrearsCents += row.arrearsCents;
    out.rows.push_back(std::move(row));
  });
  if (!r) return std::unexpected(r.error());
  std::sort(out.rows.begin(), out.rows.end(),
            [](const FeeReportRow& a, const FeeReportRow& b) { return a.group < b.group; });
  out.total.rate = oneDecimalPercent(out.total.receivedCents, out.total.receivableCents);
  return out;
}

Result<WorkOrderReport> WorkOrderReportOf(Store& s, const ReportRange& range) {
  sql::Filter where = stampRange("created_at", range);
  auto c = s.lease();
  WorkOrderReport out;
  {
    sql::Stmt st(
        c.db,
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN status = '待派单' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = '维修中' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = '已完成' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = '驳回' THEN 1 ELSE 0 END), 0) FROM workorder" +
            where.where());
    st.bind(where.args);
    auto counts = sql::readOne(st, kNoRows, [&](sql::Row& r) {
      out.total = r.i64();
      out.pending = r.i64();
      out.processing = r.i64();
      out.done = r.i64();
      out.rejected = r.i64();
      return true;
    });
    if (!counts) return std::unexpected(counts.error());
  }
  out.doneRate = oneDecimalPercent(out.done, out.total);
  {
    // Whole seconds, so exact quarter and half hours round as written. A finish time before
    // the registration (typed before such times were refused) is left out: a negative
    // duration is no handling time.
    sql::Stmt st(c.db,
                 "SELECT COALESCE(SUM(d), 0), COUNT(d) FROM (SELECT unixepoch(finish_time) "
                 "- unixepoch(created_at) AS d FROM workorder" +
                     where.where() +
                     " AND status = '已完成' AND finish_time <> '') AS t WHERE d >= 0");
    st.bind(where.args);
    auto avg = sql::readOne(st, kNoRows, [](sql::Row& r) {
      int64_t seconds = r.i64(), n = r.i64();
      return n > 0 ? roundOneDecimal(static_cast<double>(seconds) / 3600.0 / n) : 0.0;
    });
    if (!avg) return std::unexpected(avg.error());
    out.avgHours = *avg;
  }
  {
    sql::Stmt st(c.db, "SELECT wtype, COUNT(*) FROM workorder" + where.where() +
                           " GROUP BY wtype ORDER BY 2 DESC, 1");
    st.bind(where.args);
    auto r = sql::forEachRow(st, [&](sql::Row& r) {
      NameCount row{.name = r.text(), .count = r.i64()};
      row.percent = oneDecimalPercent(row.count, out.total);
      out.typeRows.push_back(std::move(row));
    });
    if (!r) return std::unexpected(r.error());
  }
  for (auto [name, count] : {std::pair<const char*, int64_t>{"待派单", out.pending},
                             {"维修中", out.processing},
                             {"已完成", out.done},
                             {"驳回", out.rejected}})
    out.statusRows.push_back({name, count, oneDecimalPercent(count, out.total)});
  return out;
}

Result<LedgerReport> LedgerReportOf(Store& s, const ReportRange& range) {
  sql::Filter where;
  if (!range.from.empty()) where.add("date >= ?", {range.from});
  if (!range.to.empty()) where.add("date <= ?", {range.to});
  auto c = s.lease();
  LedgerReport out;
  auto months = MonthlyLedgerSummary(s, where);
  if (!months) return std::unexpected(months.error());
  out.rows = std::move(*months);
  for (const auto& m : out.rows) {
    out.incomeCents += m.incomeCents;
    out.expenseCents += m.expenseCents;
  }
  out.balanceCents = out.incomeCents - out.expenseCents;
  {
    sql::Stmt st(c.db, "SELECT kind, category, SUM(amount_cents) FROM ledger" + where.where() +
                           " GROUP BY 1, 2 ORDER BY 1, 2");
    st.bind(where.args);
    auto r = sql::forEachRow(st, [&](sql::Row& r) {
      LedgerCategoryRow row{.kind = r.text(), .category = r.text(), .amountCents = r.i64()};
      row.percent = oneDecimalPercent(row.amountCents,
                                      row.kind == kExpense ? out.expenseCents : out.incomeCents);
      out.categories.push_back(std::move(row));
    });
    if (!r) return std::unexpected(r.error());
  }
  return out;
}

}  // namespace core
