// The three reports and their exports. The exports log before the save dialog, so a
// cancelled export still leaves its row.
#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/report.h"

namespace app {

using core::Result;

namespace {

// Pairs the two ends as they were sent; they are not parsed, compared or swapped here.
core::ReportRange rangeOf(const std::string& from, const std::string& to) {
  return {from, to};
}

// Used as the log row's remark by the three exports, and as the first figure in the work order
// sheet.
std::string rangeText(const std::string& from, const std::string& to) {
  return from + " 至 " + to;
}

// The order matters: the report is computed first, so a failing one returns its error without a
// log row. The log row comes next, and the save last.
Result<std::string> exportFeeReport(Ctx& c, const std::string& from, const std::string& to,
                                    const std::string& building, const std::string& groupBy) {
  auto report = core::FeeCollectionReport(*c.store, rangeOf(from, to), building, groupBy);
  if (!report) return std::unexpected(report.error());
  c.app.log("导出报表", "物业费收缴率报表", rangeText(from, to));
  // Only the rows member is moved out; the total is a separate member and can still be read on the
  // next line, where it becomes the sheet's last row.
  auto rows = std::move(report->rows);
  rows.push_back(report->total);
  // The first header depends on the grouping: "item" gives 收费项目, and any other value, an empty one
  // included, gives 楼栋.
  return saveExcel(
      c.app, "物业费收缴率报表.xlsx", "收缴率",
      {groupBy == "item" ? "收费项目" : "楼栋", "涉及户数", "应收金额(元)", "实收金额(元)",
       "欠费金额(元)", "收缴率(%)"},
      rowsOf(std::move(rows), [](const core::FeeReportRow& r, std::vector<excel::Cell>& row) {
        // The three amounts are converted from cents to yuan; the household count and the rate go
        // in as they are.
        row = {r.group,
               r.households,
               yuanCell(r.receivableCents),
               yuanCell(r.receivedCents),
               yuanCell(r.arrearsCents),
               r.rate};
      }));
}

// Lays a report of mixed figures out as one sheet of two columns: the overall figures, then the
// counts by repair type, then the counts by status.
Result<std::string> exportWorkOrderReport(Ctx& c, const std::string& from, const std::string& to) {
  auto report = core::WorkOrderReportOf(*c.store, rangeOf(from, to));
  if (!report) return std::unexpected(report.error());
  c.app.log("导出报表", "工单统计报表", rangeText(from, to));
  // A reference into report, which lives to the end of the function; the values are copied into
  // rows.
  const core::WorkOrderReport& w = *report;
  using Row = std::vector<excel::Cell>;
  // The empty row is a blank line between blocks, and the row after it heads the repair types.
  // Both are ordinary data rows, since the sheet's real header is the one passed to saveExcel.
  std::vector<Row> rows = {
      {std::string("统计区间"), rangeText(from, to)},
      {std::string("工单总数"), w.total},
      {std::string("待派单"), w.pending},
      {std::string("维修中"), w.processing},
      {std::string("已完成"), w.done},
      {std::string("已驳回"), w.rejected},
      {std::string("完工率(%)"), w.doneRate},
      {std::string("平均处理时长(小时)"), w.avgHours},
      {},
      {std::string("报修类型"), std::string("数量")},
  };
  for (const auto& t : w.typeRows) rows.push_back({t.name, t.count});
  rows.push_back({});
  rows.push_back({std::string("工单状态"), std::string("数量")});
  for (const auto& st : w.statusRows) rows.push_back({st.name, st.count});
  // The rows are already lists of cells, so the converter only copies them.
  return saveExcel(c.app, "工单统计报表.xlsx", "工单统计", {"统计项", "数值"},
                   rowsOf(std::move(rows), [](const Row& r, Row& row) { row = r; }));
}

// Follows the same steps as the other two: compute, log, then save. A failed report therefore
// leaves no log row.
Result<std::string> exportLedgerReport(Ctx& c, const std::string& from, const std::string& to) {
  auto report = core::LedgerReportOf(*c.store, rangeOf(from, to));
  if (!report) return std::unexpected(report.error());
  c.app.log("导出报表", "收支汇总报表", rangeText(from, to));
  auto rows = std::move(report->rows);
  // The closing row takes the report's own totals and does not add up the months here. The values
  // must stay in the order income, expense, balance, as they fill the row's fields by position.
  rows.push_back({"合计", report->incomeCents, report->expenseCents, report->balanceCents});
  return saveExcel(
      c.app, "收支汇总报表.xlsx", "收支汇总", {"月份", "收入(元)", "支出(元)", "结余(元)"},
      rowsOf(std::move(rows), [](const core::LedgerReportRow& r, std::vector<excel::Cell>& row) {
        // The total row passes through this same conversion, so its amounts also turn from cents
        // into yuan.
        row = {r.month, yuanCell(r.incomeCents), yuanCell(r.expenseCents),
               yuanCell(r.balanceCents)};
      }));
}

}  // namespace

// Each Get operation and its export call the same core function with the same arguments, so a
// change to the figures belongs in core, where both pick it up. Viewing needs the same read right
// as exporting, but only exporting writes a log row.
void addReportOperations(OperationTable& t) {
  t.add("GetFeeReport", read("report"), {"from", "to", "building", "groupBy"},
        [](Ctx& c, std::string from, std::string to, std::string building,
           std::string groupBy) -> Result<core::FeeReport> {
          return core::FeeCollectionReport(*c.store, rangeOf(from, to), building, groupBy);
        });
  t.add("GetWorkOrderReport", read("report"), {"from", "to"},
        [](Ctx& c, std::string from, std::string to) -> Result<core::WorkOrderReport> {
          return core::WorkOrderReportOf(*c.store, rangeOf(from, to));
        });
  t.add("GetLedgerReport", read("report"), {"from", "to"},
        [](Ctx& c, std::string from, std::string to) -> Result<core::LedgerReport> {
          return core::LedgerReportOf(*c.store, rangeOf(from, to));
        });
  t.add("ExportFeeReport", read("report"), {"from", "to", "building", "groupBy"},
        [](Ctx& c, std::string from, std::string to, std::string building, std::string groupBy) {
          return exportFeeReport(c, from, to, building, groupBy);
        });
  t.add(
      "ExportWorkOrderReport", read("report"), {"from", "to"},
      [](Ctx& c, std::string from, std::string to) { return exportWorkOrderReport(c, from, to); });
  t.add("ExportLedgerReport", read("report"), {"from", "to"},
        [](Ctx& c, std::string from, std::string to) { return exportLedgerReport(c, from, to); });
}

}  // namespace app
