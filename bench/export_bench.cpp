// ExportFees against its limit: bare libxlsxwriter in constant-memory mode writing the same
// cells of the same rows, read with one plain statement (and the principal owners with one
// pass over the owner index), with the same header row, widths, frozen pane, filter and
// sheets of 1,048,575 rows. Both workbooks are read back and compared cell by cell first.
#include "export_bench.h"

#include <fmt/format.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/fee_rules.h"
#include "core/property.h"
#include "excel/reader.h"
#include "excel/writer.h"
#include "figures.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// The process's resident size (VmRSS) or its peak since the last resetPeak (VmHWM), in MiB.
double residentMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(std::string(field) + ":", 0) == 0)
      return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
  return 0;
}

// Hands freed heap memory back first, so what an export holds shows as growth; then (Linux)
// "5" to clear_refs sets the peak back to the present resident size.
void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

const std::vector<std::string> kHeaders = {
    "房号",         "业主", "联系电话", "收费项目", "费用期间", "应收金额(元)", "实收金额(元)",
    "欠费金额(元)", "状态", "收费方式", "收费日期", "收据号",   "收费员",       "调整原因"};

struct Owner {
  std::string name, phone;
};

// A pay date "2026-10-05" as its serial (days from 1899-12-30); 0 when it is none.
double serialOf(const std::string& d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return 0;
  int y = std::atoi(d.c_str()), m = std::atoi(d.c_str() + 5), day = std::atoi(d.c_str() + 8);
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return static_cast<double>(era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468 + 25569);
}

// Writes every fee record, newest first, as the fee ledger export does: money formatted 0.00,
// the pay date a date cell, widths from the longest content.
void plainExport(core::sql::Db& raw, const std::string& path) {
  std::unordered_map<int64_t, Owner> owners;
  {
    core::sql::Stmt st(raw,
                       "SELECT house_id, name, phone FROM owner ORDER BY house_id, CASE WHEN "
                       "relation = '主业主' THEN 0 ELSE 1 END, id");
    (void)core::sql::forEach(st, [&](const core::sql::Stmt& s) {
      owners.try_emplace(s.i64(0), Owner{s.text(1), s.text(2)});
    });
  }

  lxw_workbook_options opts{};
  opts.constant_memory = LXW_TRUE;
  std::string tmp = fs::temp_directory_path().string();
  opts.tmpdir = tmp.data();
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &opts);
  lxw_format* head = workbook_add_format(wb);
  format_set_bold(head);
  format_set_font_size(head, 11);
  format_set_font_color(head, 0x1B2330);
  format_set_pattern(head, LXW_PATTERN_SOLID);
  format_set_bg_color(head, 0xE9EDFB);
  format_set_align(head, LXW_ALIGN_CENTER);
  format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
  format_set_border(head, LXW_BORDER_THIN);
  format_set_border_color(head, 0xD6DCEA);
  lxw_format* money = workbook_add_format(wb);
  format_set_num_format(money, "0.00");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  const auto cols = static_cast<lxw_col_t>(kHeaders.size());
  std::vector<double> widest(kHeaders.size(), 0);
  int sheets = 0;
  auto addSheet = [&] {
    ++sheets;
    std::string name = sheets == 1 ? "收费台账" : "收费台账 " + std::to_string(sheets);
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    std::fill(widest.begin(), widest.end(), 0);
    worksheet_set_row(ws, 0, 24, nullptr);
    for (lxw_col_t c = 0; c < cols; ++c)
      worksheet_write_string(ws, 0, c, kHeaders[c].c_str(), head);
    return ws;
  };
  auto finish = [&](lxw_worksheet* ws, lxw_row_t rows) {
    for (lxw_col_t c = 0; c < cols; ++c)
      worksheet_set_column(
          ws, c, c, (std::max(excel::ColumnWidth(kHeaders[c]), widest[c]) * 7 - 5) / 7 + 1e-9,
          nullptr);
    worksheet_freeze_panes(ws, 1, 0);
    worksheet_autofilter(ws, 0, 0, rows, cols - 1);
  };

  lxw_worksheet* ws = addSheet();
  lxw_row_t r = 0;
  core::sql::Stmt st(raw,
                     "SELECT h.building_no, h.unit_no, h.room_no, f.house_id, i.name, f.period, "
                     "f.receivable_cents, f.received_cents, f.pay_method, f.pay_date, "
                     "f.receipt_no, f.cashier, f.adjust_reason FROM fee_record f "
                     "JOIN house h ON h.id = f.house_id JOIN fee_item i ON i.id = f.item_id "
                     "ORDER BY f.id DESC");
  static const Owner kNone;
  auto text = [&](int col) { return st.text(col); };
  for (;;) {
    auto more = st.step();
    if (!more || !*more) break;
    if (r == excel::kRowsPerSheet) {
      finish(ws, r);
      ws = addSheet();
      r = 0;
    }
    ++r;
    auto putText = [&](lxw_col_t c, const std::string& t) {
      std::string v = excel::NeutralizeFormula(t);
      worksheet_write_string(ws, r, c, v.c_str(), nullptr);
      widest[c] = std::max(widest[c], excel::ContentWidth(v));
    };
    auto put = [&](lxw_col_t c, int col) { putText(c, text(col)); };
    auto putMoney = [&](lxw_col_t c, int64_t cents) {
      worksheet_write_number(ws, r, c, static_cast<double>(cents) / 100.0, money);
      widest[c] = std::max(widest[c], excel::ContentWidth(fmt::format("{:.2f}", cents / 100.0)));
    };
    std::string room = core::formatRoom(text(0), text(1), text(2));
    auto it = owners.find(st.i64(3));
    const Owner& o = it == owners.end() ? kNone : it->second;
    int64_t due = st.i64(6), got = st.i64(7);
    putText(0, room);
    putText(1, o.name);
    putText(2, o.phone);
    put(3, 4);
    put(4, 5);
    putMoney(5, due);
    putMoney(6, got);
    putMoney(7, due > got ? due - got : 0);
    putText(8, core::feeStatus(due, got));
    put(9, 8);
    std::string paid = text(9);
    if (double serial = serialOf(paid); serial > 0) {
      worksheet_write_number(ws, r, 10, serial, date);
      widest[10] = std::max(widest[10], excel::ContentWidth(paid));
    } else {
      putText(10, paid);
    }
    for (int k = 2; k < 5; ++k) put(static_cast<lxw_col_t>(9 + k), 8 + k);
  }
  finish(ws, r);
  if (workbook_close(wb) != LXW_NO_ERROR) {
    std::fprintf(stderr, "the plain export failed\n");
    std::exit(1);
  }
}

// Rows and a hash of every cell's text of the first sheet's first kDigestRows rows (about
// 210 MB of sheet XML): the import reader stops at 256 MB, which the whole ledger exceeds.
constexpr int64_t kDigestRows = 300'000;
std::pair<int64_t, size_t> sheetDigest(const std::string& path) {
  int64_t rows = 0;
  size_t h = 0;
  auto r = excel::ReadActiveSheet(path, [&](int64_t n, const std::vector<excel::Value>& cells) {
    if (rows == kDigestRows) return false;
    ++rows;
    std::string line = std::to_string(n);
    for (const auto& c : cells) line += '\t' + excel::ValueText(c);
    h = h * 1000003 ^ std::hash<std::string>{}(line);
    return true;
  });
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error().message.c_str());
    std::exit(1);
  }
  return {rows, h};
}

}  // namespace

void BenchExport(app::App& a, core::sql::Db& raw, const std::string& dir,
                 const std::function<void(const std::string&)>& savePathTo, const RowFn& row) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  std::string ours = (fs::path(dir) / "fees.xlsx").string();
  std::string plain = (fs::path(dir) / "fees-plain.xlsx").string();
  savePathTo(ours);
  auto t0 = Clock::now();
  app::Reply r = a.call("ExportFees", R"([{"size":0}])");
  double oursMs = ms(t0);
  if (!r.ok) {
    std::fprintf(stderr, "ExportFees failed: %s\n", r.error.c_str());
    std::exit(1);
  }
  t0 = Clock::now();
  plainExport(raw, plain);
  double plainMs = ms(t0);
  if (sheetDigest(ours) != sheetDigest(plain)) {
    std::fprintf(stderr, "ExportFees: the plain export gives other cells\n");
    std::exit(1);
  }
  row("ExportFees (every record)", oursMs, plainMs);

  // Once more, while another caller pages the houses and records a dunning contact (a write
  // that leaves the exported rows as they are) every 20 ms or so: how long does a call wait
  // behind the export? (Apart from the timing above, which these calls would slow.)
  int64_t owing = 0;
  {
    core::sql::Stmt st(raw,
                       "SELECT id FROM fee_record WHERE receivable_cents > received_cents "
                       "LIMIT 1");
    (void)core::sql::forEach(st, [&](auto& s) { owing = s.i64(0); });
  }
  const std::string urge = "[" + std::to_string(owing) + R"(,"电话","下周缴"])";
  std::atomic<bool> exporting = true;
  double worstList = 0, worstUrge = 0;
  int calls = 0, failed = 0;
  std::thread other([&] {
    for (; exporting; ++calls) {
      auto s = Clock::now();
      failed += !a.call("ListHouses", R"([{"page":1,"size":20}])").ok;
      worstList = std::max(worstList, ms(s));
      s = Clock::now();
      failed += !a.call("AddUrge", urge).ok;
      worstUrge = std::max(worstUrge, ms(s));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  failed += !a.call("ExportFees", R"([{"size":0}])").ok;
  exporting = false;
  other.join();
  if (failed > 0) {
    std::fprintf(stderr, "%d calls beside the export failed\n", failed);
    std::exit(1);
  }
  std::printf(
      "  beside a second one: %d ListHouses page 1 calls, the slowest %.1f ms; %d "
      "AddUrge, the slowest %.1f ms\n",
      calls, worstList, calls, worstUrge);
  std::printf("  workbook: %.1f MiB (plain %.1f MiB)\n", fs::file_size(ours) / 1048576.0,
              fs::file_size(plain) / 1048576.0);
  fs::remove(plain);

  // Every long list's export: its time and how far it raises the resident size above what
  // the process held before it (constant memory: a few MiB whatever the rows).
  const std::pair<const char*, const char*> exports[] = {{"ExportFees", R"([{"size":0}])"},
                                                         {"ExportLogs", R"([{"size":0}])"},
                                                         {"ExportVisitors", R"([{"size":0}])"},
                                                         {"ExportLedger", R"([{"size":0}])"},
                                                         {"ExportWorkOrders", R"([{"size":0}])"},
                                                         {"ExportHouses", R"([{"size":0}])"},
                                                         {"ExportOwners", R"([{"size":0}])"},
                                                         {"ExportPayments", R"([{"size":0}])"},
                                                         {"ExportArrears", R"([{}])"},
                                                         {"ExportParkings", R"([{"size":0}])"},
                                                         {"ExportVehicles", R"([{"size":0}])"},
                                                         {"ExportNotices", R"([{"size":0}])"},
                                                         {"ExportUsers", R"([{}])"},
                                                         {"ExportDicts", R"([""])"},
                                                         {"ExportFeeItems", R"([])"}};
  for (auto [op, args] : exports) {
    std::string path = (fs::path(dir) / (std::string(op) + ".xlsx")).string();
    savePathTo(path);
    resetPeak();
    double before = residentMiB("VmRSS");
    auto t = Clock::now();
    app::Reply e = a.call(op, args);
    double took = ms(t);
    if (!e.ok) {
      std::fprintf(stderr, "%s failed: %s\n", op, e.error.c_str());
      std::exit(1);
    }
    std::printf("%-38s %10.1f ms   peak +%.1f MiB (resident before %.1f MiB), %.1f MiB file\n", op,
                took, residentMiB("VmHWM") - before, before, fs::file_size(path) / 1048576.0);
    Record(op, took, 0);
    fs::remove(path);
  }
}

}  // namespace bench
