// The dashboard, the trend and the three reports against the plain statements that answer
// the same questions. Work orders and ledger entries are added first when the community
// has none, so the reports have rows to group.
#include "report_bench.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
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

// Five years of work orders and ledger entries, when the community has none yet.
void addServiceRows(core::sql::Db& db) {
  if (core::sql::scalarInt(db, "SELECT COUNT(*) FROM workorder").value_or(1) == 0) {
    std::mt19937 rng(13);
    static const char* kTypes[] = {"水电故障", "门窗损坏", "电梯故障", "门禁故障", "公共设施", "其他"};
    static const char* kStatus[] = {"已完成", "已完成", "已完成", "已完成", "驳回", "维修中", "待派单"};
    core::sql::Stmt st(db,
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
      (void)st.bind({fmt::format("WX-{}-{:05}", tm.tm_year + 1900, i), int64_t(1 + rng() % 10000),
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
      (void)st.bind({date, income ? "收入" : "支出", income ? kIncome[i % 3] : kExpense[i % 5],
                     int64_t(1000 + (i * 7919) % 500000)})
          .run();
    }
    (void)db.exec("COMMIT");
  }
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
      "SELECT COUNT(*) FROM workorder WHERE created_at LIKE '2026-11-06%'",
      "SELECT COUNT(*) FROM workorder WHERE status IN ('待派单', '维修中')",
      "SELECT SUM(receivable_cents) FROM fee_record WHERE period IN ('2026-11', '2026Q4', '2026')",
      "SELECT SUM(received_cents) FROM fee_record WHERE pay_date BETWEEN '2026-11-01' AND "
      "'2026-11-31'",
      "SELECT id FROM workorder WHERE status IN ('待派单', '维修中') ORDER BY id LIMIT 5",
  };
  double limits = 0;
  for (const char* sql : figures) limits += bestOf(runs, [&] { plain(raw, sql); });
  row("GetDashboard", bestOf(runs, [&] { call("GetDashboard", "[]"); }), limits);
  row("  ListArrears (what it replaced)", bestOf(runs, [&] { call("ListArrears", "[{}]"); }),
      bestOf(runs, [&] { plain(raw, figures[2]); }));

  row("GetCollectionTrend", bestOf(runs, [&] { call("GetCollectionTrend", "[]"); }),
      bestOf(runs, [&] {
        plain(raw,
              "SELECT substr(pay_date, 1, 7), SUM(received_cents) FROM fee_record "
              "WHERE pay_date BETWEEN '2025-12-01' AND '2026-11-31' GROUP BY 1");
        plain(raw,
              "SELECT substr(created_at, 1, 7), SUM(receivable_cents) FROM fee_record "
              "WHERE created_at BETWEEN '2025-12-01 00:00:00' AND '2026-11-31 23:59:59' GROUP BY 1");
      }));

  // A year's range; the generated fee records were all registered in 2022.
  row("GetFeeReport 2022 by building",
      bestOf(runs,
             [&] { call("GetFeeReport", R"(["2022-01-01","2022-12-31","","building"])"); }),
      bestOf(runs, [&] {
        plain(raw,
              "SELECT h.building_no, COUNT(DISTINCT f.house_id), SUM(f.receivable_cents), "
              "SUM(f.received_cents) FROM fee_record f JOIN house h ON h.id = f.house_id "
              "WHERE f.created_at BETWEEN '2022-01-01 00:00:00' AND '2022-12-31 23:59:59' "
              "GROUP BY h.building_no");
      }));
  row("GetFeeReport 2022 by item",
      bestOf(runs, [&] { call("GetFeeReport", R"(["2022-01-01","2022-12-31","","item"])"); }),
      bestOf(runs, [&] {
        plain(raw,
              "SELECT f.item_id, COUNT(DISTINCT f.house_id), SUM(f.receivable_cents), "
              "SUM(f.received_cents) FROM fee_record f "
              "WHERE f.created_at BETWEEN '2022-01-01 00:00:00' AND '2022-12-31 23:59:59' "
              "GROUP BY f.item_id");
      }));
  row("GetWorkOrderReport 2025",
      bestOf(runs, [&] { call("GetWorkOrderReport", R"(["2025-01-01","2025-12-31"])"); }),
      bestOf(runs, [&] {
        plain(raw,
              "SELECT status, COUNT(*) FROM workorder WHERE created_at BETWEEN "
              "'2025-01-01 00:00:00' AND '2025-12-31 23:59:59' GROUP BY status");
        plain(raw,
              "SELECT AVG(unixepoch(finish_time) - unixepoch(created_at)) FROM workorder "
              "WHERE created_at BETWEEN '2025-01-01 00:00:00' AND '2025-12-31 23:59:59' "
              "AND status = '已完成'");
        plain(raw,
              "SELECT wtype, COUNT(*) FROM workorder WHERE created_at BETWEEN "
              "'2025-01-01 00:00:00' AND '2025-12-31 23:59:59' GROUP BY wtype");
      }));
  row("GetLedgerReport 2025",
      bestOf(runs, [&] { call("GetLedgerReport", R"(["2025-01-01","2025-12-31"])"); }),
      bestOf(runs, [&] {
        plain(raw,
              "SELECT substr(date, 1, 7), kind, SUM(amount_cents) FROM ledger "
              "WHERE date BETWEEN '2025-01-01' AND '2025-12-31' GROUP BY 1, 2");
        plain(raw,
              "SELECT kind, category, SUM(amount_cents) FROM ledger "
              "WHERE date BETWEEN '2025-01-01' AND '2025-12-31' GROUP BY 1, 2");
      }));
}

}  // namespace bench
