// The community-scale benchmark: generates a large community once, then times the heavy
// operations through the store and the App, each against the plain SQLite statement that
// answers the same question, and prints the ratios. Not a test: nothing here fails a build.
//
//   build/hollenby_bench [--houses N] [--months N] [--runs N] [--scale N]
#include <fmt/format.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/app.h"
#include "community.h"
#include "core/sqlite.h"
#include "core/store.h"
#include "core/user.h"
#include "list_bench.h"
#include "parking_bench.h"
#include "report_bench.h"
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
  std::printf("%-34s %10.1f ms %10.1f ms %8.2fx\n", name, ours, raw, raw > 0 ? ours / raw : 0.0);
}

void mustOk(const app::Reply& r, const char* what) {
  if (!r.ok) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.error.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::CommunitySize size;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    int v = std::atoi(argv[i + 1]);
    if (a == "--houses") size.houses = v;
    if (a == "--months") size.months = v;
    if (a == "--runs") runs = v;
    if (a == "--scale") size.houses *= v, size.logs *= v;  // --scale 3: three times the community
  }
  // As the program itself does (main.cpp): the system's zone, its file named once.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 1);
  fs::path dir = fs::temp_directory_path() / "hollenby-bench";
  fs::remove_all(dir);
  setenv("HOLLENBY_DATA_DIR", dir.c_str(), 1);
  auto clock = std::make_shared<core::FixedClock>(core::fromLocal({2026, 11, 6, 8, 30, 15}));

  auto t0 = Clock::now();
  {
    auto seeded = core::Store::Open(clock);  // schema and seed
    if (!seeded) return std::fprintf(stderr, "%s\n", seeded.error().message.c_str()), 1;
    auto g = bench::Generate((*seeded)->DBPath, size);
    if (!g) return std::fprintf(stderr, "%s\n", g.error().message.c_str()), 1;
    // An office with an account: only such a database is backed up at start.
    auto admin = core::CreateFirstAdmin(**seeded, "admin", "管理员", "admin123");
    if (!admin) return std::fprintf(stderr, "%s\n", admin.error().message.c_str()), 1;
    std::printf(
        "community: %lld houses, %lld owners, %lld fee records, %lld urges, %lld logs "
        "(%.1f s)\n",
        (long long)g->houses, (long long)g->owners, (long long)g->fees, (long long)g->urges,
        (long long)g->logs, std::chrono::duration<double>(Clock::now() - t0).count());
  }

  clock->advance(1);  // a new second: the start-up backup gets its own name
  app::App a(clock);
  auto t1 = Clock::now();
  a.startup();  // includes the integrity check and the start-up backup of the whole file
  double startMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  auto dialogs = std::make_shared<SaveTo>();
  a.setDialogs(dialogs);
  mustOk(a.call("Login", R"(["admin","admin123"])"), "Login");

  core::sql::Db raw;
  if (!raw.open((dir / "hollenby.db").string())) return 1;

  std::printf("%-34s %13s %13s %9s\n", "operation", "ours", "plain SQL", "ratio");
  row("start-up (check, schema, backup)", startMs, 0);
  std::printf("  database: %.1f MiB\n", fs::file_size(dir / "hollenby.db") / 1048576.0);
  row("integrity check (quick_check)",
      best(runs,
           [&] {
             core::sql::Stmt st(raw, "PRAGMA quick_check");
             (void)core::sql::forEach(st, [](auto&) {});
           }),
      0);

  auto timeCall = [&](const char* name, const char* op, const std::string& args,
                      const std::string& plain) {
    double ours = best(runs, [&] { mustOk(a.call(op, args), op); });
    double base = best(runs, [&] { rawQuery(raw, plain); });
    row(name, ours, base);
  };

  bench::BenchLists(a, raw, runs, best, row);
  timeCall("ListFeeItems (with reference counts)", "ListFeeItems", "[true]",
           "SELECT item_id, COUNT(*) FROM fee_record GROUP BY item_id");
  timeCall("ListLogs page 1", "ListLogs", R"([{"page":1,"size":20}])",
           "SELECT COUNT(*) FROM op_log");

  // A paid registration: validation, receipt number lookup, insert.
  int seq = 0;
  double pay = best(runs, [&] {
    mustOk(
        a.call("SaveFeeRecord",
               fmt::format(R"([{{"houseId":{},"itemId":4,"period":"2026","receivableCents":30000,)"
                           R"("receivedCents":30000,"payMethod":"现金"}}])",
                           ++seq)),
        "SaveFeeRecord");
  });
  // Its floor: the receipt number's exact range read through idx_fee_receipt and the insert,
  // committed at the same synchronous setting (two fsyncs in WAL at full sync).
  int rawSeq = 0;
  double payRaw = best(runs, [&] {
    ++rawSeq;
    core::sql::Transaction tx(raw);
    rawQuery(raw,
             "SELECT COUNT(*) FROM fee_record WHERE receipt_no >= 'SF20261106' AND "
             "receipt_no < 'SF20261107'");
    core::sql::Stmt ins(raw,
                        "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
                        "received_cents, pay_method, pay_date, cashier, receipt_no, status, "
                        "created_at, updated_at) VALUES (?, 4, '2030', 30000, 30000, '现金', "
                        "'2026-11-06', 'bench', ?, '已结清', 'x', 'x')");
    (void)ins.bind({int64_t{rawSeq}, fmt::format("RAW{:06}", rawSeq)}).run();
    (void)tx.commit();
  });
  row("SaveFeeRecord (paid, new receipt)", pay, payRaw);

  dialogs->path = (dir / "fees.xlsx").string();
  double exportMs = best(1, [&] { mustOk(a.call("ExportFees", R"([{"size":0}])"), "ExportFees"); });
  double exportRaw = best(1, [&] {
    rawQuery(raw,
             "SELECT f.id, f.period, f.receivable_cents FROM fee_record f "
             "JOIN house h ON h.id = f.house_id JOIN fee_item i ON i.id = f.item_id");
  });
  row("ExportFees (every record)", exportMs, exportRaw);
  std::printf("  workbook: %.1f MiB\n", fs::file_size(dialogs->path) / 1048576.0);

  double gen = best(1, [&] {
    mustOk(a.call("GenerateReceivables", R"([{"itemId":2,"period":"2027-01"}])"), "Generate");
  });
  double genRaw = best(1, [&] {
    (void)raw.exec(
        "BEGIN; INSERT OR IGNORE INTO fee_record(house_id, item_id, period, "
        "receivable_cents, status, created_at, updated_at) SELECT id, 3, '2027-01', "
        "3000, '未缴纳', 'x', 'x' FROM house; COMMIT;");
  });
  row("GenerateReceivables (all houses)", gen, genRaw);
  bench::WorkOrderBench(a, raw, runs);  // before the reports, which then use its orders
  bench::ParkingBench(a, raw, runs);
  bench::BenchReports(a, raw, runs, row);
  a.shutdown();
  return 0;
}
