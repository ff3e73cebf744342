/*
 * Fills the database with water meters and readings over the raw connection, then times two App
 * calls, saving a reading sheet and billing by use, against hand-written SQL. The setup feeds both
 * halves: the lowest meter ids form the sheet, and the three months of readings are what billing
 * later sums. Each side keeps its smallest time over the runs, and both go to Figure. The plain
 * SQL writes to other months or another fee item than the App, which keeps the two sets of rows
 * apart. A failed step ends the process, so no figure is printed for work that did not happen.
 */
#include "meter_bench.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "figures.h"

namespace bench {

namespace {

namespace sql = core::sql;
using Clock = std::chrono::steady_clock;

// Caps the sheet query. The figure's label spells out 500 as text, so change both together.
constexpr int kSheetMeters = 500;
constexpr int64_t kPriceMilli = 3455;

// Wall time in milliseconds; steady_clock does not jump when the system time is changed.
double timed(const std::function<void()>& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// std::exit does not unwind the stack, so destructors of the callers' locals, such as an open
// transaction, do not run on failure.
void must(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "meter bench: %s failed\n", what.c_str());
  std::exit(1);
}

void exec(sql::Db& db, const std::string& text) {
  must(static_cast<bool>(db.exec(text)), text.substr(0, 60));
}

// n may be dereferenced because must does not return when the query failed.
int64_t scalar(sql::Db& db, const std::string& text) {
  auto n = sql::scalarInt(db, text);
  must(static_cast<bool>(n), text.substr(0, 60));
  return *n;
}

}  // namespace

void MeterBench(app::App& a, sql::Db& raw, int runs) {
  // One water meter per house and three months of readings, written plainly.
  {
    sql::Transaction tx(raw);
    exec(raw,
         "INSERT INTO meter(house_id, kind, meter_no, start_reading, max_digits, created_at) "
         "SELECT id, '水表', 'B-' || id, 0, 6, 'x' FROM house");
    // The previous reading is 0, so use equals the reading and lies between 10 and 26: meter 20
    // gets 13, as 20 % 17 is 3.
    for (const char* p : {"2027-01", "2027-02", "2027-03"})
      exec(raw, fmt::format("INSERT INTO meter_reading(meter_id, period, prev_reading, reading, "
                            "use_amount, created_at, updated_at) SELECT id, '{}', 0, "
                            "(10 + id % 17), (10 + id % 17), 'x', 'x' FROM meter",
                            p));
    must(static_cast<bool>(tx.commit()), "meter setup");
  }
  std::vector<int64_t> sheet;
  {
    // The fixed order ties each sheet position to one meter, so its readings can rise from run to
    // run.
    sql::Stmt st(raw, fmt::format("SELECT id FROM meter ORDER BY id LIMIT {}", kSheetMeters));
    must(
        static_cast<bool>(sql::forEach(st, [&](const sql::Stmt& s) { sheet.push_back(s.i64(0)); })),
        "sheet meters");
  }

  // The sheet: each run a new month, every reading above the last one.
  double ours = 1e300, plain = 1e300;
  for (int run = 0; run < runs; ++run) {
    // Starts at April, since the setup has filled January to March.
    std::string period = fmt::format("2027-{:02d}", 4 + run);
    std::string rows;
    // Readings start at 100, above the setup's highest of 26, and climb 20 per run: position 3
    // gets 103, then 123. The JSON is built before the clock starts.
    for (size_t i = 0; i < sheet.size(); ++i)
      rows += fmt::format(R"({}{{"meterId":{},"reading":"{}"}})", i ? "," : "", sheet[i],
                          100 + 20 * run + static_cast<int64_t>(i % 7));
    std::string args = fmt::format(R"([{{"period":"{}","rows":[{}]}}])", period, rows);
    ours = std::min(ours, timed([&] { must(a.call("SaveReadings", args).ok, "SaveReadings"); }));
    // The same rows with the values the rules gave them, in one transaction.
    std::string plainPeriod = fmt::format("2020-{:02d}", 1 + run);  // before every real month
    // Preparing the statement and committing are both inside the timed part.
    plain = std::min(plain, timed([&] {
                       sql::Transaction tx(raw);
                       sql::Stmt ins(raw,
                                     "INSERT INTO meter_reading(meter_id, period, prev_reading, "
                                     "reading, use_amount, rollover, flagged, reader, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?)");
                       for (size_t i = 0; i < sheet.size(); ++i) {
                         // One prepared statement serves the whole sheet, and SQLite needs a reset
                         // before new values can be bound.
                         ins.reset();
                         int64_t v = 100 + 20 * run + static_cast<int64_t>(i % 7);
                         must(static_cast<bool>(ins.bind({sheet[i], plainPeriod, int64_t{20}, v,
                                                          v - 20, "admin", "x", "x"})
                                                    .run()),
                              "plain reading");
                       }
                       must(static_cast<bool>(tx.commit()), "plain commit");
                     }));
  }
  Figure("SaveReadings (a sheet of 500 meters)", ours, plain);

  // Billing by use for every house: one month per run.
  must(a.call("SaveFeeItem", fmt::format(R"([{{"name":"水费","method":"按用量","cycle":"月",)"
                                         R"("enabled":true,"meterKind":"水表",)"
                                         R"("unitPriceMilli":{}}}])",
                                         kPriceMilli))
           .ok,
       "SaveFeeItem");
  // A second item for the plain insert to bill under, so it does not compete with the App's
  // records for the same house and month.
  must(a.call("SaveFeeItem", R"([{"name":"水费对照","method":"按户","cycle":"月","enabled":true}])")
           .ok,
       "SaveFeeItem");
  int64_t item = scalar(raw, "SELECT id FROM fee_item WHERE name = '水费'");
  int64_t other = scalar(raw, "SELECT id FROM fee_item WHERE name = '水费对照'");
  int64_t houses = scalar(raw, "SELECT COUNT(*) FROM house");
  // The sheet's times are still in these variables and would win the minimum if kept.
  ours = plain = 1e300;
  // At most three runs, because the setup wrote readings under just three months that billing can
  // use.
  for (int run = 0; run < std::min(runs, 3); ++run) {
    std::string period = fmt::format("2027-{:02d}", 1 + run);
    ours = std::min(ours, timed([&] {
                      must(a.call("GenerateReceivables",
                                  fmt::format(R"([{{"itemId":{},"period":"{}"}}])", item, period))
                               .ok,
                           "GenerateReceivables");
                    }));
    // The same records from one grouped insert (each house's use times the price).
    plain = std::min(
        plain, timed([&] {
          sql::Transaction tx(raw);
          // Use times thousandths, divided by 10, gives cents; adding 5 first rounds half up. A
          // use of 11 gives 38005, then 38010 / 10 = 3801 cents.
          exec(raw, fmt::format("INSERT INTO fee_record(house_id, item_id, period, "
                                "receivable_cents, received_cents, status, created_at, "
                                "updated_at) SELECT m.house_id, {}, '{}', "
                                "((SUM(r.use_amount) * {} + 5) / 10), 0, '未缴纳', 'x', 'x' FROM "
                                "meter m JOIN meter_reading r ON r.meter_id = m.id AND r.period "
                                "= '{}' GROUP BY m.house_id ON CONFLICT DO NOTHING",
                                other, period, kPriceMilli, period));
          must(static_cast<bool>(tx.commit()), "plain generation");
        }));
  }
  Figure(fmt::format("GenerateReceivables by use ({} houses)", houses), ours, plain);
}

}  // namespace bench
