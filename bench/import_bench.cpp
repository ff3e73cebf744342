// The import benchmark: checking and storing 30,000 houses and 50,000 opening balances from
// workbooks, against the plain insert of the same rows in one transaction (rolled back for a
// check, committed for an import) plus the time to read the workbook; and the peak memory of
// reading a workbook of 5,000 and of 50,000 rows (each in a child process of its own, so nothing
// else counts).
//
//   build/hollenby_import_bench [--houses N] [--fees N] [--runs N]   (each figure: the best of N,
//   3) build/hollenby_import_bench --bombs   (workbooks that would unpack to gigabytes: the
//                                          refusal, its time and the peak memory of each)
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/import_sheet.h"
#include "core/db.h"
#include "core/import.h"
#include "core/store.h"
#include "excel/reader.h"
#include "excel/writer.h"
#include "support/xlsx_bomb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms(const std::function<void()>& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void must(const core::Status& r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::exit(1);
  }
}

std::string building(int i) {
  return std::to_string(i / 600 + 1);
}
std::string unit(int i) {
  return std::to_string(i / 200 % 3 + 1);
}
std::string room(int i) {
  return std::to_string((i % 200) / 4 + 1) + fmt::format("{:02}", i % 4 + 1);
}

void writeHouses(const std::string& path, int n) {
  must(excel::Write(path, "房屋档案",
                    {"楼栋", "单元", "房号", "建筑面积(㎡)", "房屋性质", "房屋状态", "主业主",
                     "联系电话", "交付日期", "备注"},
                    [i = 0, n](std::vector<excel::Cell>& row) mutable {
                      if (i >= n) return false;
                      row = {building(i),
                             unit(i),
                             room(i),
                             80.0 + i % 50,
                             std::string("住宅"),
                             std::string("已入住"),
                             std::string(""),
                             std::string(""),
                             std::string("2020-05-01"),
                             std::string("")};
                      ++i;
                      return true;
                    }),
       "write houses");
}

void writeFees(const std::string& path, int n, int houses) {
  must(excel::Write(
           path, "期初欠费",
           {"房号", "收费项目", "费用期间", "应收金额(元)", "实收金额(元)", "收费日期", "收据号"},
           [i = 0, n, houses](std::vector<excel::Cell>& row) mutable {
             if (i >= n) return false;
             int h = i % houses;
             std::string text = building(h) + "栋" + unit(h) + "单元" + room(h);
             row = {text,
                    std::string("物业服务费"),
                    fmt::format("2026-{:02}", 10 - i / houses),
                    250.5,
                    0.0,
                    std::string(""),
                    std::string("")};
             ++i;
             return true;
           }),
       "write fees");
}

double readOnly(const std::string& path) {
  return ms([&] {
    int64_t cells = 0;
    must(excel::ReadActiveSheet(path,
                                [&](int64_t, const std::vector<excel::Value>& v) {
                                  cells += static_cast<int64_t>(v.size());
                                  return true;
                                }),
         "read");
  });
}

// Peak RSS in KiB of a child that only reads the workbook.
long childPeakKiB(const char* self, const std::string& path) {
  std::string cmd = fmt::format("'{}' --read '{}'", self, path);
  FILE* p = popen(cmd.c_str(), "r");
  long kib = -1;
  if (p && std::fscanf(p, "%ld", &kib) != 1) kib = -1;
  if (p) pclose(p);
  return kib;
}

// Empties a table the committed baseline filled and checkpoints the log, so the next
// measurement pays for neither.
void removeAll(core::Store& s, const char* table) {
  auto c = s.lease();
  must(c.db.exec(std::string("DELETE FROM ") + table), "delete");
  must(c.db.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
}

void report(const char* what, double ours, double insert, double read) {
  double base = insert + read;
  std::printf("%-28s %9.0f ms   (insert %6.0f + read %6.0f = %6.0f ms)  %5.2fx\n", what, ours,
              insert, read, base, ours / base);
}

// Reads a workbook that may be refused: "<peak KiB> <ms> <answer>".
int readBomb(const char* path) {
  std::string answer = "read";
  double took = ms([&] {
    auto r = excel::ReadActiveSheet(path,
                                    [](int64_t, const std::vector<excel::Value>&) { return true; });
    if (!r) answer = r.error().message;
  });
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%ld %.0f %s\n", u.ru_maxrss, took, answer.c_str());
  return 0;
}

// The workbooks of the memory report: each written streamed, then read in a child.
int bombs(const char* self) {
  using testing_support::SheetPart;
  using testing_support::StringsPart;
  fs::path dir = fs::temp_directory_path() / "hollenby-import-bombs";
  fs::create_directories(dir);
  std::string k(4096, 'x');
  std::string si;  // 512 shared texts of 100 bytes
  for (int i = 0; i < 512; ++i)
    si += "<si><t>" + std::string(100, static_cast<char>('a' + i % 26)) + "</t></si>";
  std::string small;  // 4,096 shared texts of 17 bytes, each different
  for (int i = 0; i < 4096; ++i) small += fmt::format("<si><t>{:017}</t></si>", i * 7919);
  struct Bomb {
    const char* what;
    std::vector<testing_support::XlsxPart> parts;
  };
  std::vector<Bomb> list = {
      {"one 1.5 GB inline cell",
       {SheetPart(R"(<row r="1"><c t="inlineStr"><is><t>)", k, 1536LL * 256,
                  "</t></is></c></row>")}},
      {"3 GB shared-string table",
       {StringsPart("", si, 3LL * 1024 * 1024 * 1024 / static_cast<int64_t>(si.size()), ""),
        SheetPart(R"(<row r="1"><c t="s"><v>0</v></c></row>)", "", 0, "")}},
      {"a 2 GB sheet of empty rows",
       {SheetPart("", "<row/>" + std::string(4090, ' '), 512LL * 1024, "")}},
      {"2,000,000 shared texts of 17 B",
       {StringsPart("", small, 2'000'000 / 4096, ""),
        SheetPart(R"(<row r="1"><c t="s"><v>0</v></c></row>)", "", 0, "")}},
  };
  std::printf("%-30s %10s %12s %8s  %s\n", "workbook", "file", "peak RSS", "time", "answer");
  for (const auto& b : list) {
    std::string path = (dir / "bomb.xlsx").string();
    if (!testing_support::WriteXlsxParts(path, b.parts, 9))
      return std::fprintf(stderr, "write\n"), 1;
    std::string cmd = fmt::format("'{}' --read-bomb '{}'", self, path);
    FILE* p = popen(cmd.c_str(), "r");
    long kib = -1;
    double took = 0;
    char answer[512] = "";
    if (p && std::fscanf(p, "%ld %lf %511[^\n]", &kib, &took, answer) < 2) kib = -1;
    if (p) pclose(p);
    std::printf("%-30s %7.1f MB %9.1f MB %5.0f ms  %s\n", b.what,
                static_cast<double>(fs::file_size(path)) / 1e6, static_cast<double>(kib) / 1024,
                took, answer);
  }
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--bombs") return bombs(argv[0]);
  if (argc == 3 && std::string(argv[1]) == "--read-bomb") return readBomb(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--read") {
    readOnly(argv[2]);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%ld\n", u.ru_maxrss);
    return 0;
  }
  int houses = 30000, fees = 50000, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--houses") houses = std::atoi(argv[i + 1]);
    if (a == "--fees") fees = std::atoi(argv[i + 1]);
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  setenv("TZ", "CST-8", 1);
  tzset();
  fs::path dir = fs::temp_directory_path() / "hollenby-import-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  setenv("HOLLENBY_DATA_DIR", (dir / "data").c_str(), 1);
  auto clock = std::make_shared<core::FixedClock>(core::fromLocal({2026, 11, 6, 8, 30, 15}));
  auto store = core::Store::Open(clock);
  if (!store) return std::fprintf(stderr, "%s\n", store.error().message.c_str()), 1;
  core::Store& s = **store;

  std::string houseFile = (dir / "houses.xlsx").string(), feeFile = (dir / "fees.xlsx").string();
  std::string smallFile = (dir / "fees-small.xlsx").string();
  writeHouses(houseFile, houses);
  writeFees(feeFile, fees, houses);
  writeFees(smallFile, fees / 10, houses);

  // The plain insert: the same rows, one prepared statement, one transaction; rolled back for
  // the check, committed (then removed again, off the clock) for the import.
  auto insertHouses = [&](bool commit) {
    return ms([&] {
      auto c = s.lease();
      core::sql::Transaction tx(c.db);
      core::sql::Stmt st(c.db,
                         "INSERT INTO house(building_no, unit_no, room_no, area, property_type, "
                         "status, handover_date, remark, created_at) VALUES (?,?,?,?,?,?,?,?,?)");
      for (int i = 0; i < houses; ++i) {
        st.reset();
        must(st.bind({building(i), unit(i), room(i), 80.0 + i % 50, "住宅", "已入住", "2020-05-01",
                      "", s.Now()})
                 .run(),
             "insert house");
      }
      if (commit) must(tx.commit(), "commit houses");
    });
  };
  // Each figure is the best of `runs` (a shared machine only ever adds time), the runs of
  // ours and of the baseline taken in turns so a busy spell hits both; what a run stored is
  // removed again off the clock, except the last import's.
  core::ImportResult r;
  auto importHouses = [&](bool checkOnly) {
    return ms([&] {
      r = core::ImportHouses(s, app::SheetSource(houseFile), {.checkOnly = checkOnly}).value();
    });
  };
  double houseInsert = 1e18, houseInsertCommitted = 1e18, houseRead = 1e18, houseCheck = 1e18,
         houseStore = 1e18;
  for (int i = 0; i < runs; ++i) {
    houseInsert = std::min(houseInsert, insertHouses(false));
    houseInsertCommitted = std::min(houseInsertCommitted, insertHouses(true));
    removeAll(s, "house");
    houseRead = std::min(houseRead, readOnly(houseFile));
    houseCheck = std::min(houseCheck, importHouses(true));
    houseStore = std::min(houseStore, importHouses(false));
    if (!r.stored || r.created != houses) return std::fprintf(stderr, "houses not stored\n"), 1;
    if (i + 1 < runs) removeAll(s, "house");
  }
  std::vector<int64_t> houseIds;  // the imported houses (ids go on after the removed baseline's)
  {
    auto c = s.lease();
    core::sql::Stmt st(c.db, "SELECT id FROM house ORDER BY id");
    must(core::sql::forEachRow(st, [&](core::sql::Row& row) { houseIds.push_back(row.i64()); }),
         "house ids");
  }
  auto insertFees = [&](bool commit) {
    return ms([&] {
      auto c = s.lease();
      core::sql::Transaction tx(c.db);
      core::sql::Stmt st(
          c.db,
          "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
          "received_cents, pay_method, pay_date, cashier, receipt_no, adjust_reason, "
          "status, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
      for (int i = 0; i < fees; ++i) {
        st.reset();
        must(
            st.bind({houseIds[i % houses], int64_t(1), fmt::format("2026-{:02}", 10 - i / houses),
                     int64_t(25050), int64_t(0), "", "", "bench", "", "", "未缴", s.Now(), s.Now()})
                .run(),
            "insert fee");
      }
      if (commit) must(tx.commit(), "commit fees");
    });
  };
  core::ImportOptions fo{.checkOnly = true, .cashier = "bench", .receiptPrefix = "SF"};
  auto importFees = [&](bool checkOnly) {
    fo.checkOnly = checkOnly;
    return ms([&] { r = core::ImportOpeningFees(s, app::SheetSource(feeFile), fo).value(); });
  };
  double feeInsert = 1e18, feeInsertCommitted = 1e18, feeRead = 1e18, feeCheck = 1e18,
         feeStore = 1e18;
  for (int i = 0; i < runs; ++i) {
    feeInsert = std::min(feeInsert, insertFees(false));
    feeInsertCommitted = std::min(feeInsertCommitted, insertFees(true));
    removeAll(s, "fee_record");
    feeRead = std::min(feeRead, readOnly(feeFile));
    feeCheck = std::min(feeCheck, importFees(true));
    if (r.errorCount != 0) return std::fprintf(stderr, "%s\n", r.errors[0].c_str()), 1;
    feeStore = std::min(feeStore, importFees(false));
    if (!r.stored || r.created != fees) return std::fprintf(stderr, "fees not stored\n"), 1;
    if (i + 1 < runs) removeAll(s, "fee_record");
  }

  std::printf("%-28s %12s   %-44s %6s\n", "import", "ours", "baseline", "ratio");
  report(fmt::format("check {} houses", houses).c_str(), houseCheck, houseInsert, houseRead);
  report(fmt::format("import {} houses", houses).c_str(), houseStore, houseInsertCommitted,
         houseRead);
  report(fmt::format("check {} balances", fees).c_str(), feeCheck, feeInsert, feeRead);
  report(fmt::format("import {} balances", fees).c_str(), feeStore, feeInsertCommitted, feeRead);
  std::printf("peak RSS reading %d rows: %ld KiB; %d rows: %ld KiB (workbook %.1f MB)\n", fees / 10,
              childPeakKiB(argv[0], smallFile), fees, childPeakKiB(argv[0], feeFile),
              static_cast<double>(fs::file_size(feeFile)) / 1e6);
  store->reset();
  fs::remove_all(dir);
  return 0;
}
