// The dashboard, the trend and the three reports against the plain statements that answer
// the same questions. Work orders and ledger entries are added first when the community
// has none, so the reports have rows to group.
#include "report_bench.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double bestOf(int runs, const std::function<void()>& f) {
  double out = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    out = std::min(out, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return out;
}

void plain(core::sql::Db& db, const std::string& sql) {
  core::sql::Stmt st(db, sql);
  int64_t sink = 0;
  (void)core::sql::forEach(st, [&](auto& s) { sink += s.i64(0); });
}

using Numbers = std::vector<int64_t>;
using json = nlohmann::json;

// Every column of every row of a statement, as integers, in order.
Numbers numbers(core::sql::Db& db, const std::string& sql) {
  core::sql::Stmt st(db, sql);
  Numbers out;
  (void)core::sql::forEach(st, [&](auto& s) {
    for (int i = 0; i < s.columns(); ++i) out.push_back(s.i64(i));
  });
  return out;
}

json reply(app::App& a, const char* op, const char* args) {
  auto r = a.call(op, args);
  if (!r.ok) {
    std::fprintf(stderr, "%s failed: %s\n", op, r.error.c_str());
    std::exit(1);
  }
  return json::parse(r.result);
}

void same(const char* what, const Numbers& ours, const Numbers& plain) {
  if (ours == plain) return;
  std::fprintf(stderr, "%s: the plain SQL gives another answer\n", what);
  std::exit(1);
}

// A report's rows as (households, receivable, received) sorted, then its total's three.
Numbers feeReportNumbers(const json& v) {
  std::vector<std::array<int64_t, 3>> rows;
  for (const auto& r : v["rows"])
    rows.push_back({r["households"].get<int64_t>(), r["receivableCents"].get<int64_t>(),
                    r["receivedCents"].get<int64_t>()});
  std::sort(rows.begin(), rows.end());
  Numbers out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

Numbers sortedTriples(Numbers n) {
  std::vector<std::array<int64_t, 3>> rows;
  for (size_t i = 0; i + 2 < n.size(); i += 3) rows.push_back({n[i], n[i + 1], n[i + 2]});
  std::sort(rows.begin(), rows.end());
  Numbers out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Five years of work orders and ledger entries, when the community has none yet.
void addServiceRows(core::sql::Db& db) {
  if (core::sql::scalarInt(db, "SELECT COUNT(*) FROM workorder").value_or(1) == 0) {
    std::mt19937 rng(13);
    static const char* kTypes[] = {"水电故障", "门窗损坏", "电梯故障",
                                   "门禁故障", "公共设施", "其他"};
    static const char* kStatus[] = {"已完成", "已完成", "已完成", "已完成",
                                    "驳回",   "维修中", "待派单"};
    core::sql::Stmt st(
        db,
        "INSERT INTO workorder(order_no, house_id, location, wtype, content, status, "
        "finish_time, created_at, updated_at) VALUES (?, ?, '', ?, '漏水', ?, ?, ?, ?)");
    (void)db.exec("BEGIN");
    for (int i = 0; i < 50000; ++i) {
      int day = i * 1826 / 50000;  // 2022-01-01 onwards, about 27 a day
      std::tm tm{};
      tm.tm_year = 122, tm.tm_mon = 0, tm.tm_mday = 1 + day, tm.tm_hour = 8 + i % 10;
      std::mktime(&tm);
      std::string created = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:00", tm.tm_year + 1900,
                                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, i % 60);
      const char* status = kStatus[rng() % 7];
      std::string finish = std::string(status) == "已完成"
                               ? fmt::format("{} {:02}:{:02}:00", created.substr(0, 10),
                                             std::min(23, tm.tm_hour + 1 + int(rng() % 6)), i % 60)
                               : "";
      st.reset();
      (void)st
          .bind({fmt::format("WX-{}-{:05}", tm.tm_year + 1900, i), int64_t(1 + rng() % 10000),
                 kTypes[rng() % 6], status, finish, created, created})
          .run();
    }
    (void)db.exec("COMMIT");
  }
  if (core::sql::scalarInt(db, "SELECT COUNT(*) FROM ledger").value_or(1) == 0) {
    static const char* kIncome[] = {"停车费收入", "广告收入", "场地租金"};
    static const char* kExpense[] = {"人员工资", "保洁用品", "维修材料", "公共能耗", "办公费用"};
    core::sql::Stmt st(db,
                       "INSERT INTO ledger(date, kind, category, amount_cents, created_at) "
                       "VALUES (?, ?, ?, ?, '2022-01-01 09:00:00')");
    (void)db.exec("BEGIN");
    for (int i = 0; i < 30000; ++i) {
      int m = i * 60 / 30000;
      std::string date = fmt::format("{}-{:02}-{:02}", 2022 + m / 12, m % 12 + 1, 1 + i % 28);
      bool income = i % 3 == 0;
      st.reset();
      (void)st
          .bind({date, income ? "收入" : "支出", income ? kIncome[i % 3] : kExpense[i % 5],
                 int64_t(1000 + (i * 7919) % 500000)})
          .run();
    }
    (void)db.exec("COMMIT");
  }
}

// Best times of ours and of the plain statements, taking turns, so a passing load falls on
// both alike.
void paired(const Row& row, const char* name, int runs, const std::function<void()>& ours,
            const std::function<void()>& limit) {
  double a = 1e300, b = 1e300;
  for (int i = 0; i < runs; ++i) {
    a = std::min(a, bestOf(1, ours));
    b = std::min(b, bestOf(1, limit));
  }
  row(name, a, b);
}

}  // namespace

void BenchReports(app::App& a, core::sql::Db& raw, int runs, const Row& row) {
  addServiceRows(raw);
  auto call = [&](const char* op, const char* args) {
    auto r = a.call(op, args);
    if (!r.ok) std::fprintf(stderr, "%s failed: %s\n", op, r.error.c_str());
  };

  // The dashboard against the sum of each figure's own best statement.
  const char* figures[] = {
      "SELECT COUNT(*) FROM house WHERE status IN ('已入住', '出租')",
      "SELECT COUNT(DISTINCT house_id) FROM fee_record WHERE receivable_cents > received_cents",
      "SELECT house_id, SUM(receivable_cents - received_cents) s FROM fee_record "
      "WHERE receivable_cents > received_cents GROUP BY house_id ORDER BY s DESC LIMIT 5",
      "SELECT COUNT(*) FROM workorder WHERE created_at >= '2026-11-06' AND created_at < "
      "'2026-11-07'",
      "SELECT COUNT(*) FROM workorder WHERE status IN ('待派单', '维修中')",
      "SELECT COALESCE(SUM(receivable_cents), 0) FROM fee_record WHERE period IN ('2026-11', "
      "'2026Q4', "
      "'2026')",
      "SELECT COALESCE(SUM(amount_cents), 0) FROM payment WHERE voided = 0 AND pay_date BETWEEN "
      "'2026-11-01' AND '2026-11-31'",
      "SELECT id FROM workorder WHERE status IN ('待派单', '维修中') ORDER BY id LIMIT 5",
  };
  {
    // Every figure, the five biggest debts (amounts: ties may name other houses) and the
    // open orders, checked against the plain statements before timing.
    json d = reply(a, "GetDashboard", "[]");
    Numbers ours{d["totalHouseholds"].get<int64_t>(),      d["arrearsHouseholds"].get<int64_t>(),
                 d["todayWorkorders"].get<int64_t>(),      d["pendingWorkorders"].get<int64_t>(),
                 d["monthReceivableCents"].get<int64_t>(), d["monthReceivedCents"].get<int64_t>()};
    for (const auto& x : d["arrearsList"]) ours.push_back(x["amountCents"].get<int64_t>());
    for (const auto& x : d["workOrderList"]) ours.push_back(x["id"].get<int64_t>());
    Numbers plainFigures;
    for (int i : {0, 1, 3, 4, 5, 6}) {
      auto n = numbers(raw, figures[i]);
      plainFigures.push_back(n.empty() ? 0 : n[0]);
    }
    auto top = numbers(raw, figures[2]);
    for (size_t i = 1; i < top.size(); i += 2) plainFigures.push_back(top[i]);
    for (int64_t id : numbers(raw, figures[7])) plainFigures.push_back(id);
    same("GetDashboard", ours, plainFigures);
  }
  paired(
      row, "GetDashboard", runs, [&] { call("GetDashboard", "[]"); },
      [&] {
        for (const char* sql : figures) plain(raw, sql);
      });
  paired(
      row, "  ListArrears (what it replaced)", runs, [&] { call("ListArrears", "[{}]"); },
      [&] { plain(raw, figures[2]); });

  // Money collected by the payments' own dates, from the index of valid payments.
  const char* trendPaid =
      "SELECT substr(pay_date, 1, 7), SUM(amount_cents) FROM payment "
      "WHERE voided = 0 AND pay_date BETWEEN '2025-12-01' AND '2026-11-31' GROUP BY 1";
  const char* trendDue =
      "SELECT substr(created_at, 1, 7), SUM(receivable_cents) FROM fee_record "
      "WHERE created_at BETWEEN '2025-12-01 00:00:00' AND '2026-11-31 23:59:59' GROUP BY 1";
  {
    int64_t paid = 0, due = 0;
    for (const auto& m : reply(a, "GetCollectionTrend", "[]")) {
      paid += m["receivedCents"].get<int64_t>();
      due += m["receivableCents"].get<int64_t>();
    }
    auto sum = [&](const char* sql) {
      int64_t s = 0;
      core::sql::Stmt st(raw, sql);
      (void)core::sql::forEach(st, [&](auto& r) { s += r.i64(1); });
      return s;
    };
    same("GetCollectionTrend", {paid, due}, {sum(trendPaid), sum(trendDue)});
  }
  paired(
      row, "GetCollectionTrend", runs, [&] { call("GetCollectionTrend", "[]"); },
      [&] {
        plain(raw, trendPaid);
        plain(raw, trendDue);
      });

  // A year's range; the generated fee records were all registered in 2022.
  // The fee report's rows (households, receivable, received) checked against the plain
  // grouping before timing.
  auto feeReport = [&](const char* name, const char* args, const std::string& sql) {
    Numbers plainRows;
    auto n = numbers(raw, sql);
    for (size_t i = 0; i + 3 < n.size(); i += 4)
      plainRows.insert(plainRows.end(), {n[i + 1], n[i + 2], n[i + 3]});
    same(name, feeReportNumbers(reply(a, "GetFeeReport", args)), sortedTriples(plainRows));
    paired(
        row, name, runs, [&] { call("GetFeeReport", args); }, [&] { plain(raw, sql); });
  };
  // Billed: the records registered in range; collected: the valid payments dated in range
  // (each side grouped on its own, then put together).
  auto feeReportSql = [](const std::string& key, const std::string& house) {
    return "SELECT k, SUM(n), SUM(due), SUM(got) FROM (SELECT " + key +
           " AS k, COUNT(DISTINCT f.house_id) AS n, SUM(f.receivable_cents) AS due, 0 AS got "
           "FROM fee_record f" +
           house +
           " WHERE f.created_at BETWEEN '2022-01-01 00:00:00' AND '2022-12-31 23:59:59' GROUP "
           "BY 1 UNION ALL SELECT " +
           key +
           ", 0, 0, SUM(l.amount_cents) FROM payment p JOIN payment_line l ON l.payment_id = "
           "p.id JOIN fee_record f ON f.id = l.fee_id" +
           house +
           " WHERE p.voided = 0 AND p.pay_date BETWEEN '2022-01-01' AND '2022-12-31' GROUP BY "
           "1) AS u GROUP BY k";
  };
  feeReport("GetFeeReport 2022 by building", R"(["2022-01-01","2022-12-31","","building"])",
            feeReportSql("h.building_no", " JOIN house h ON h.id = f.house_id"));
  feeReport("GetFeeReport 2022 by item", R"(["2022-01-01","2022-12-31","","item"])",
            feeReportSql("f.item_id", ""));
  // The work orders of 2025: the counts by status and by type, and the done orders' handling
  // seconds summed. SQLite reads a time stamp's seconds with unixepoch; PostgreSQL's best is
  // its own cast (the schema's unixepoch there is a function of its own, checked per row).
  const char* orderRange =
      " FROM workorder WHERE created_at BETWEEN '2025-01-01 00:00:00' AND '2025-12-31 23:59:59'";
  const std::string orderStatus =
      std::string("SELECT status, COUNT(*)") + orderRange + " GROUP BY status ORDER BY status";
  const std::string orderSeconds =
      std::string(raw.engine() == core::sql::Engine::SQLite
                      ? "SELECT SUM(unixepoch(finish_time) - unixepoch(created_at)), COUNT(*)"
                      : "SELECT SUM(EXTRACT(EPOCH FROM finish_time::timestamp - "
                        "created_at::timestamp))::bigint, COUNT(*)") +
      orderRange + " AND status = '已完成'";
  const std::string orderTypes =
      std::string("SELECT wtype, COUNT(*)") + orderRange + " GROUP BY wtype ORDER BY wtype";
  {
    // The total, the done orders, their average hours (one decimal) and each type's count.
    json r = reply(a, "GetWorkOrderReport", R"(["2025-01-01","2025-12-31"])");
    std::map<std::string, int64_t> types;
    for (const auto& t : r["typeRows"]) types[t["name"].get<std::string>()] = t["count"];
    Numbers ours{r["total"].get<int64_t>(), r["done"].get<int64_t>(),
                 std::llround(r["avgHours"].get<double>() * 10)};
    for (const auto& [name, n] : types) ours.push_back(n);
    Numbers limit{0, 0, 0};
    {
      core::sql::Stmt st(raw, orderStatus);
      (void)core::sql::forEach(st, [&](auto& s) {
        limit[0] += s.i64(1);
        if (s.text(0) == "已完成") limit[1] = s.i64(1);
      });
    }
    auto secs = numbers(raw, orderSeconds);
    limit[2] = secs[1] > 0 ? std::llround(double(secs[0]) / 3600.0 / double(secs[1]) * 10) : 0;
    {
      core::sql::Stmt st(raw, orderTypes);
      (void)core::sql::forEach(st, [&](auto& s) { limit.push_back(s.i64(1)); });
    }
    same("GetWorkOrderReport", ours, limit);
  }
  paired(
      row, "GetWorkOrderReport 2025", runs,
      [&] { call("GetWorkOrderReport", R"(["2025-01-01","2025-12-31"])"); },
      [&] {
        plain(raw, orderStatus);
        plain(raw, orderSeconds);
        plain(raw, orderTypes);
      });
  paired(
      row, "GetLedgerReport 2025", runs,
      [&] { call("GetLedgerReport", R"(["2025-01-01","2025-12-31"])"); },
      [&] {
        plain(raw,
              "SELECT substr(date, 1, 7), kind, SUM(amount_cents) FROM ledger "
              "WHERE date BETWEEN '2025-01-01' AND '2025-12-31' GROUP BY 1, 2");
        plain(raw,
              "SELECT kind, category, SUM(amount_cents) FROM ledger "
              "WHERE date BETWEEN '2025-01-01' AND '2025-12-31' GROUP BY 1, 2");
      });
}

}  // namespace bench
