// The community-scale benchmark: generates a large community once, then times the heavy
// operations through the store and the App, each against the plain statement that answers
// the same question, and prints the ratios. Not a test: nothing here fails a build.
//
//   build/hollenby_bench [--houses N] [--months N] [--runs N] [--scale N] [--keep 1]
//                        [--only lists,serve,pay,export,generate,services,reports,meters]
//                        [--database postgresql://... [--compare 0]]
//
// --database (or HOLLENBY_DATABASE_URL) runs on that PostgreSQL database, which must be
// empty; SQLite runs first in the same invocation unless --compare 0, and the two engines'
// figures end the output side by side.
#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "community.h"
#include "core/db.h"
#include "core/store.h"
#include "core/user.h"
#include "export_bench.h"
#include "figures.h"
#include "list_bench.h"
#include "meter_bench.h"
#include "parking_bench.h"
#include "payment_bench.h"
#include "report_bench.h"
#include "serve_bench.h"
#include "workorder_bench.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct SaveTo final : app::Dialogs {
  std::string path;
  std::string SavePath(const std::string&, const std::string&, const app::FileFilter&) override {
    return path;
  }
  std::string OpenPath(const std::string&, const app::FileFilter&) override { return ""; }
};

// Best wall time of `runs` calls, in milliseconds.
double best(int runs, const std::function<void()>& f) {
  double out = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    out = std::min(out, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return out;
}

void rawQuery(core::sql::Db& db, const std::string& sql) {
  core::sql::Stmt st(db, sql);
  int64_t sink = 0;
  (void)core::sql::forEach(st, [&](auto& s) { sink += s.i64(0); });
}

void row(const char* name, double ours, double raw) {
  bench::Figure(name, ours, raw);
}

// Median wall time of `n` calls, in milliseconds: for writes, whose fsyncs vary.
double median(int n, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The hollenby executable beside this one, unless HOLLENBY_BIN names another.
std::string serveBinary(const char* argv0) {
  if (const char* bin = std::getenv("HOLLENBY_BIN"); bin && *bin) return bin;
  return (fs::absolute(argv0).parent_path() / "hollenby").string();
}

void mustOk(const app::Reply& r, const char* what) {
  if (!r.ok) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.error.c_str());
    std::exit(1);
  }
}

struct Options {
  bench::CommunitySize size;
  int runs = 3;
  bool keep = false;
  std::string only;  // ",lists,serve,...," or "" for every part
  std::string argv0;
};

// Generates the community into the engine's database (url: PostgreSQL; "": a new SQLite file
// in a folder of this run's own) and times every part asked for.
int runEngine(const Options& o, const std::string& url) {
  const bool pg = !url.empty();
  const bench::CommunitySize& size = o.size;
  const int runs = o.runs;
  auto want = [&](const char* part) {
    return o.only.empty() || o.only.find("," + std::string(part) + ",") != std::string::npos;
  };
  bench::StartEngine(pg ? "PostgreSQL" : "SQLite");
  std::printf("\n== %s ==\n", pg ? "PostgreSQL" : "SQLite");
  if (pg)
    setenv("HOLLENBY_DATABASE_URL", url.c_str(), 1);
  else
    unsetenv("HOLLENBY_DATABASE_URL");
  // A folder of this run's own, so two runs never share a database (or exports).
  fs::path dir =
      fs::temp_directory_path() / fmt::format("hollenby-bench-{}{}", getpid(), pg ? "-pg" : "");
  fs::remove_all(dir);
  setenv("HOLLENBY_DATA_DIR", dir.c_str(), 1);
  auto clock = std::make_shared<core::FixedClock>(core::fromLocal({2026, 11, 6, 8, 30, 15}));

  auto t0 = Clock::now();
  {
    auto seeded = core::Store::Open(clock);  // schema and seed
    if (!seeded) return std::fprintf(stderr, "%s\n", seeded.error().message.c_str()), 1;
    auto g = bench::Generate(**seeded, size);
    if (!g) return std::fprintf(stderr, "%s\n", g.error().message.c_str()), 1;
    // An office with an account: only such a database is backed up at start.
    auto admin = core::CreateFirstAdmin(**seeded, "admin", "管理员", "admin123");
    if (!admin) return std::fprintf(stderr, "%s\n", admin.error().message.c_str()), 1;
    std::printf(
        "community: %lld houses, %lld owners, %lld fee records, %lld payments, %lld urges, "
        "%lld logs, %d spaces, %d vehicles, %d ledger entries, %d work orders, %d visitors, "
        "%d notices (%.1f s)\n",
        (long long)g->houses, (long long)g->owners, (long long)g->fees, (long long)g->payments,
        (long long)g->urges, (long long)g->logs, size.spaces, size.vehicles, size.ledger,
        size.workorders, size.visitors, size.notices,
        std::chrono::duration<double>(Clock::now() - t0).count());
  }

  clock->advance(1);  // a new second: the start-up backup gets its own name
  app::App a(clock);
  auto t1 = Clock::now();
  a.startup();  // the integrity check and the schema; the backup then runs on its own thread
  double startMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  auto opened = a.db();
  if (!opened) return std::fprintf(stderr, "%s\n", opened.error().message.c_str()), 1;
  core::Store& store = **opened;
  // Nothing is timed while the backup still reads the file.
  store.waitForBackup();
  double backupMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  auto dialogs = std::make_shared<SaveTo>();
  a.setDialogs(dialogs);
  mustOk(a.call("Login", R"(["admin","admin123"])"), "Login");

  // The limits' own connection, with the settings of the store's.
  core::sql::Db raw;
  if (auto r = store.Connect(raw); !r)
    return std::fprintf(stderr, "%s\n", r.error().message.c_str()), 1;

  std::printf("%-40s %13s %13s %9s\n", "operation", "ours", "plain SQL", "ratio");
  row("start-up", startMs, 0);  // on SQLite with the file's check
  if (!pg) {
    row("  its backup written (in the background)", backupMs, 0);
    std::printf("  database: %.1f MiB\n", fs::file_size(dir / "hollenby.db") / 1048576.0);
    row("integrity check (quick_check)",
        best(runs,
             [&] {
               core::sql::Stmt st(raw, "PRAGMA quick_check");
               (void)core::sql::forEach(st, [](auto&) {});
             }),
        0);
  } else {
    std::printf(
        "  database: %.1f MiB\n",
        core::sql::scalarInt(raw, "SELECT pg_database_size(current_database())").value_or(0) /
            1048576.0);
  }

  // What every long read (the arrears list, an export) opens first: on SQLite a read-only
  // connection to the file, on PostgreSQL a new connection to the server.
  row("  a reader connection opened", best(std::max(runs, 10), [&] { (void)store.openReader(); }),
      0);

  if (want("lists")) bench::BenchLists(a, raw, runs, best, row);
  if (want("serve")) bench::BenchServe(a, serveBinary(o.argv0.c_str()), runs);
  if (want("pay")) {
    // A paid registration: validation, receipt number, insert, its payment and its log row.
    // Its floor: the duplicate probe, the receipt number's exact ranges (payments and
    // records), the record, its payment and line, and its log row inserted and committed in
    // one transaction at the same synchronous setting (one fsync of the write-ahead log).
    // Each commits at full sync, so
    // the two take turns, 100 of each, and the medians are compared: the disk's moods then
    // fall on both alike.
    int seq = 0;
    auto ours = [&] {
      mustOk(a.call("SaveFeeRecord", fmt::format(R"([{{"houseId":{},"itemId":4,"period":"2026",)"
                                                 R"("receivableCents":30000,"receivedCents":30000,)"
                                                 R"("payMethod":"现金"}}])",
                                                 ++seq)),
             "SaveFeeRecord");
    };
    // The floor runs on the store's own connection, as the program's writes do: a second
    // connection would find its page cache discarded after every write of the other side.
    auto floor = [&] {
      auto lease = (*a.db())->lease();
      core::sql::Db& raw = lease.db;
      core::sql::Transaction tx(raw);
      rawQuery(raw, fmt::format("SELECT COUNT(*) FROM fee_record WHERE house_id = {} AND "
                                "item_id = 4 AND period = '2030'",
                                seq));
      rawQuery(raw,
               "SELECT COUNT(*) FROM payment WHERE receipt_no >= 'SF20261106' AND "
               "receipt_no < 'SF20261107'");
      rawQuery(raw,
               "SELECT COUNT(*) FROM fee_record WHERE receipt_no >= 'SF20261106' AND "
               "receipt_no < 'SF20261107'");
      core::sql::Stmt ins(raw,
                          "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
                          "received_cents, pay_method, pay_date, cashier, receipt_no, status, "
                          "created_at, updated_at) VALUES (?, 4, '2030', 30000, 30000, '现金', "
                          "'2026-11-06', 'bench', ?, '已结清', 'x', 'x') RETURNING id");
      int64_t feeId =
          core::sql::insertedId(ins.bind({int64_t{seq}, fmt::format("RAW{:06}", seq)})).value_or(0);
      core::sql::Stmt pay(raw,
                          "INSERT INTO payment(house_id, receipt_no, pay_method, pay_date, "
                          "cashier, cashier_id, amount_cents, remark, source_fee_id, created_at) "
                          "VALUES (?, ?, '现金', '2026-11-06', 'bench', 1, 30000, '', 0, 'x') "
                          "RETURNING id");
      int64_t payId = core::sql::insertedId(pay.bind({int64_t{seq}, fmt::format("RAWP{:06}", seq)}))
                          .value_or(0);
      core::sql::Stmt line(raw,
                           "INSERT INTO payment_line(payment_id, fee_id, amount_cents) "
                           "VALUES (?, ?, 30000)");
      (void)line.bind({payId, feeId}).run();
      core::sql::Stmt log(raw,
                          "INSERT INTO op_log(log_time, username, role, action, target, result, "
                          "remark) VALUES ('x', 'admin', '管理员', '收费登记', '金额 300.00 元', "
                          "'成功', '')");
      (void)log.run();
      (void)tx.commit();
    };
    std::vector<double> oursMs, floorMs;
    for (int i = 0; i < 100; ++i) {
      oursMs.push_back(median(1, ours));
      floorMs.push_back(median(1, floor));
    }
    auto mid = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    double pay = mid(oursMs), payRaw = mid(floorMs);
    row("SaveFeeRecord (paid, new receipt)", pay, payRaw);
    bench::BenchPayments(a, raw, runs, best, row);
    std::printf(
        "  fee records now: %lld\n",
        (long long)core::sql::scalarInt(raw, "SELECT COUNT(*) FROM fee_record").value_or(0));
  }

  if (want("export"))
    bench::BenchExport(
        a, raw, dir.string(), [&](const std::string& p) { dialogs->path = p; }, row);
  if (want("generate")) {
    double gen = best(1, [&] {
      mustOk(a.call("GenerateReceivables", R"([{"itemId":2,"period":"2027-01"}])"), "Generate");
    });
    // The record of each house that has none for the item and period yet (the unique key
    // says which), in one statement: SQLite's INSERT OR IGNORE, PostgreSQL's ON CONFLICT.
    const char* insertAll =
        pg ? "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, status, "
             "created_at, updated_at) SELECT id, 3, '2027-01', 3000, '未缴纳', 'x', 'x' FROM "
             "house ON CONFLICT DO NOTHING"
           : "INSERT OR IGNORE INTO fee_record(house_id, item_id, period, receivable_cents, "
             "status, created_at, updated_at) SELECT id, 3, '2027-01', 3000, '未缴纳', 'x', 'x' "
             "FROM house";
    double genRaw = best(1, [&] {
      core::sql::Transaction tx(raw);
      (void)raw.exec(insertAll);
      (void)tx.commit();
    });
    row("GenerateReceivables (all houses)", gen, genRaw);
  }
  if (want("services")) {
    bench::WorkOrderBench(a, raw, runs);  // before the reports, which then use its orders
    bench::ParkingBench(a, raw, runs);
  }
  if (want("reports")) bench::BenchReports(a, raw, runs, row);
  if (want("meters")) bench::MeterBench(a, raw, runs);
  a.shutdown();
  raw.close();
  std::error_code ec;
  if (pg) std::printf("the data stays in the database: drop it before the next run\n");
  if (o.keep)
    std::printf("data folder kept: %s\n", dir.c_str());
  else
    fs::remove_all(dir, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as measured, also into a file
  Options o;
  o.argv0 = argv[0];
  std::string url = core::ResolveDatabaseUrl();
  bool compare = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    int v = std::atoi(argv[i + 1]);
    if (a == "--keep") o.keep = v != 0;  // leaves the data folder for a look afterwards
    if (a == "--only") o.only = "," + std::string(argv[i + 1]) + ",";
    if (a == "--houses") o.size.houses = v;
    if (a == "--months") o.size.months = v;
    if (a == "--runs") o.runs = v;
    if (a == "--scale") o.size.scale(v);  // --scale 3: three times every table
    if (a == "--database") url = argv[i + 1];
    if (a == "--compare") compare = v != 0;
  }
  // As the program itself does (main.cpp): the system's zone, its file named once.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 1);
  if (url.empty() || compare)
    if (int rc = runEngine(o, ""); rc != 0) return rc;
  if (!url.empty())
    if (int rc = runEngine(o, url); rc != 0) return rc;
  bench::PrintSideBySide();
  return 0;
}
