/*
 * Checks the report exports and the collection trend through the app's named operations. Each test
 * puts rows straight into the database through ReportRows, then has the fixture's workbook() run
 * an export and hand the saved sheet back as JSON. Cells are [value, type] pairs, so a test
 * compares either whole pairs or, through values(), the values alone. Amounts go in as cents and
 * are expected in yuan on the sheets.
 */
#include <gtest/gtest.h>

#include "core/report_rows.h"
#include "core/store.h"
#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

class ReportApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    // The order matters: start() opens the database that ReportRows then writes to, and
    // createAdmin() leaves the first log row, which the log test counts.
    start();
    createAdmin();
    rows_ = std::make_unique<ReportRows>(**app_->db());
    app_->setDialogs(dialogs_);
  }
  // The values of a sheet row, without the cell types.
  static json values(const json& row) {
    json out = json::array();
    for (const auto& c : row) out.push_back(c[0]);
    return out;
  }
  std::unique_ptr<ReportRows> rows_;
};

// Both fees belong to one house, yet the total row counts 2 households because the house appears
// under two items. Grouped by building, the same house counts once. The money is 10000 + 20000
// cents due and 10000 + 5000 paid, so 300, 150, 150 owed and 50 percent.
TEST_F(ReportApiTest, FeeReportSheetEndsWithTheTotalRow) {
  int64_t h = rows_->house("3", "1", "101");
  rows_->feeAt("2026-11-02 09:00:00", h, 1, "2026-11", 10000, 10000, "2026-11-02");
  rows_->feeAt("2026-11-02 09:00:00", h, 2, "2026-11", 20000, 5000, "2026-11-02");
  const json args = {"2026-11-01", "2026-11-30", "", "item"};

  auto wb = workbook("ExportFeeReport", args, "fee.xlsx");
  EXPECT_EQ(dialogs_->suggested, "物业费收缴率报表.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"收缴率"}));
  ASSERT_EQ(wb["rows"].size(), 4u);
  EXPECT_EQ(values(wb["rows"][0]), json({"收费项目", "涉及户数", "应收金额(元)", "实收金额(元)",
                                         "欠费金额(元)", "收缴率(%)"}));
  EXPECT_EQ(wb["rows"][3],
            json({{"合计", "s"}, {2, "n"}, {300, "n"}, {150, "n"}, {150, "n"}, {50, "n"}}));
  // The first group's name is compared with the page's own report instead of a literal, so sheet
  // and page must agree on the order of the groups.
  auto report = ok("GetFeeReport", args);
  EXPECT_EQ(values(wb["rows"][1])[0], report["rows"][0]["group"]);

  auto byBuilding =
      workbook("ExportFeeReport", {"2026-11-01", "2026-11-30", "", "building"}, "fee2.xlsx");
  EXPECT_EQ(values(byBuilding["rows"][1]), json({"3栋", 1, 300, 150, 150, 50}));
  EXPECT_EQ(byBuilding["rows"][0][0][0], "楼栋");
}

// Ten rows before the type rows even without any work order; percents are not exported.
TEST_F(ReportApiTest, WorkOrderReportSheetKeepsItsFixedRows) {
  auto empty = workbook("ExportWorkOrderReport", {"2026-11-01", "2026-11-30"}, "wo0.xlsx");
  EXPECT_EQ(dialogs_->suggested, "工单统计报表.xlsx");
  EXPECT_EQ(empty["sheets"], json::array({"工单统计"}));
  json firstCells = json::array();
  // A blank spacer row comes back as an empty array; it is recorded as null here, because reading
  // r[0][0] from it would not be valid.
  for (const auto& r : empty["rows"]) firstCells.push_back(r.empty() ? json() : r[0][0]);
  EXPECT_EQ(firstCells, json({"统计项", "统计区间", "工单总数", "待派单", "维修中", "已完成",
                              "已驳回", "完工率(%)", "平均处理时长(小时)", nullptr, "报修类型",
                              nullptr, "工单状态", "待派单", "维修中", "已完成", "驳回"}));
  EXPECT_EQ(values(empty["rows"][1]), json({"统计区间", "2026-11-01 至 2026-11-30"}));

  // The finished orders took 140 and 240 minutes: 190 on average, or 3.17 hours, shown as 3.2. Two
  // of the three orders are finished, hence 66.7. Two repair types add two rows to the 17 of the
  // empty sheet, making 19, and push the status rows to indexes 15 to 18.
  rows_->workOrder("已完成", "2026-11-06 08:00:00", 0, "大堂", "水电故障", "2026-11-06 10:20:00");
  rows_->workOrder("已完成", "2026-11-06 09:00:00", 0, "大堂", "门窗损坏", "2026-11-06 13:00:00");
  rows_->workOrder("待派单", "2026-11-07 09:00:00", 0, "大堂", "水电故障");
  auto wb = workbook("ExportWorkOrderReport", {"2026-11-01", "2026-11-30"}, "wo.xlsx");
  const json& r = wb["rows"];
  ASSERT_EQ(r.size(), 19u);
  EXPECT_EQ(r[2], json({{"工单总数", "s"}, {3, "n"}}));
  EXPECT_EQ(values(r[7]), json({"完工率(%)", 66.7}));
  EXPECT_EQ(values(r[8]), json({"平均处理时长(小时)", 3.2}));
  EXPECT_EQ(values(r[10]), json({"报修类型", "数量"}));
  EXPECT_EQ(values(r[11]), json({"水电故障", 2}));
  EXPECT_EQ(values(r[12]), json({"门窗损坏", 1}));
  EXPECT_EQ(values(r[15]), json({"待派单", 1}));
  EXPECT_EQ(values(r[18]), json({"驳回", 0}));
}

TEST_F(ReportApiTest, LedgerReportSheetHasMonthsAndTheTotal) {
  // 4000 cents in and 1250 out give a balance of 40 in October, -12.5 in November and 27.5
  // overall.
  rows_->ledger("2026-10-03", "收入", "广告收入", 4000);
  rows_->ledger("2026-11-28", "支出", "保洁用品", 1250);
  auto wb = workbook("ExportLedgerReport", {"2026-10-01", "2026-11-30"}, "ledger.xlsx");
  EXPECT_EQ(dialogs_->suggested, "收支汇总报表.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"收支汇总"}));
  ASSERT_EQ(wb["rows"].size(), 4u);
  EXPECT_EQ(values(wb["rows"][0]), json({"月份", "收入(元)", "支出(元)", "结余(元)"}));
  EXPECT_EQ(values(wb["rows"][1]), json({"2026-10", 40, 0, 40}));
  EXPECT_EQ(values(wb["rows"][2]), json({"2026-11", 0, 12.5, -12.5}));
  EXPECT_EQ(values(wb["rows"][3]), json({"合计", 40, 12.5, 27.5}));
}

// The three exports log before the dialog, so a cancelled export still leaves its row; the
// reports themselves and the dashboard log nothing.
TEST_F(ReportApiTest, ExportsLogTheirRangeEvenWhenCancelled) {
  // An empty answer stands for a cancelled dialog. The export then succeeds with an empty path
  // instead of failing.
  dialogs_->answer = "";
  EXPECT_EQ(ok("ExportFeeReport", {"2026-11-01", "2026-11-30", "3", "building"}), "");
  // A missing start date and, below, a reversed range are accepted too, and the log repeats them
  // exactly as they were given.
  EXPECT_EQ(ok("ExportWorkOrderReport", {"", "2026-11-30"}), "");
  EXPECT_EQ(ok("ExportLedgerReport", {"2026-11-30", "2026-11-01"}), "");
  ok("GetFeeReport", {"2026-11-01", "2026-11-30", "", "building"});
  ok("GetWorkOrderReport", {"2026-11-01", "2026-11-30"});
  ok("GetLedgerReport", {"2026-11-01", "2026-11-30"});
  ok("GetDashboard");
  ok("GetCollectionTrend");
  auto log = logRows();
  ASSERT_EQ(log.size(), 4u);  // the first administrator's row, then the three exports
  EXPECT_EQ(log[1], "导出报表|物业费收缴率报表|2026-11-01 至 2026-11-30|admin|管理员|成功");
  EXPECT_EQ(log[2], "导出报表|工单统计报表| 至 2026-11-30|admin|管理员|成功");
  EXPECT_EQ(log[3], "导出报表|收支汇总报表|2026-11-30 至 2026-11-01|admin|管理员|成功");
}

TEST_F(ReportApiTest, TrendReachesThePageAsTwelveMonthRecords) {
  // With no fees at all, the months are still filled with zeros, oldest first, ending at the month
  // of the test clock.
  auto trend = ok("GetCollectionTrend");
  ASSERT_EQ(trend.size(), 12u);
  EXPECT_EQ(trend[0]["month"], "2025-12");
  EXPECT_EQ(trend[11], json({{"month", "2026-11"}, {"receivableCents", 0}, {"receivedCents", 0}}));
}

}  // namespace
