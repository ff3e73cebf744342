/*
 * Seeds a store with plain rows, runs the fee, work order and ledger reports over a date range,
 * and compares whole rows and totals. The fixture's wrappers turn a failed report into a test
 * failure plus an empty report, so test bodies work on plain values. Money is in whole cents, and
 * the expected rates, shares and hours are rounded to one decimal. The last test calls the report
 * directly because it expects an error.
 */
#include "core/report.h"

#include <gtest/gtest.h>

#include "core/report_rows.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Both ends are included, and the last day counts up to 23:59:59, as the rows seeded at that
// second show.
const core::ReportRange kNovember{"2026-11-01", "2026-11-30"};

class ReportTest : public StoreTest {
 protected:
  // Created on first call and then reused for the rest of the test, so the work order counter runs
  // on across calls.
  ReportRows& rows() {
    if (!rows_) rows_ = std::make_unique<ReportRows>(store());
    return *rows_;
  }
  // EXPECT is used because an ASSERT cannot return from a function that yields a value. After a
  // failure the caller gets an empty report, which is why tests assert the row count before
  // indexing.
  core::FeeReport fees(const core::ReportRange& r, const std::string& building = "",
                       const std::string& groupBy = "building") {
    auto out = core::FeeCollectionReport(store(), r, building, groupBy);
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out.value_or(core::FeeReport{});
  }
  core::WorkOrderReport orders(const core::ReportRange& r = kNovember) {
    auto out = core::WorkOrderReportOf(store(), r);
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out.value_or(core::WorkOrderReport{});
  }
  core::LedgerReport ledger(const core::ReportRange& r = kNovember) {
    auto out = core::LedgerReportOf(store(), r);
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out.value_or(core::LedgerReport{});
  }
  std::unique_ptr<ReportRows> rows_;
};

using Row = std::tuple<std::string, int64_t, int64_t, int64_t, int64_t, double>;
// Copies the fields into a tuple so that one comparison covers the whole row; the order must match
// Row.
Row tie(const core::FeeReportRow& r) {
  return {r.group, r.households, r.receivableCents, r.receivedCents, r.arrearsCents, r.rate};
}

// Arrears are receivable less received within the range, floored at 0 per group. Building 2 was
// billed 8000 and took in 9000, 9000 of it for an October charge, so it shows 0 although its
// November fee is unpaid. Building 1 still shows 500, because that payment came in December.
TEST_F(ReportTest, FeeReportByBuildingAndByItemWithItsTotal) {
  int64_t three = rows().house("3", "1", "101");
  int64_t ten = rows().house("10", "1", "101");
  int64_t two = rows().house("2", "1", "101");
  int64_t one = rows().house("1", "1", "101");
  rows().feeAt("2026-11-01 00:00:00", three, 1, "2026-11", 10000, 10000, "2026-11-02");
  rows().feeAt("2026-11-30 23:59:59", three, 2, "2026-11", 20000, 5000, "2026-11-02");
  rows().feeAt("2026-11-10 08:00:00", ten, 1, "2026-11", 10000, 13500, "2026-11-10");
  rows().feeAt("2026-11-10 08:00:00", two, 1, "2026-11", 8000);
  rows().feeAt("2026-11-10 08:00:00", one, 1, "2026-11", 2000, 2000, "2026-11-10");
  // Registered the day before the range, paid inside it: its charge is October's, its money
  // November's (collected counts on the payment's own date).
  rows().feeAt("2026-10-31 23:59:59", two, 2, "2026-11", 9000, 9000, "2026-11-05");
  // Registered in range, paid after it: billed in November, collected in December.
  rows().feeAt("2026-11-20 08:00:00", one, 2, "2026-11", 500, 500, "2026-12-01");

  auto byBuilding = fees(kNovember);
  ASSERT_EQ(byBuilding.rows.size(), 4u);
  // Byte order of the group text: 10栋 before 1栋 before 2栋.
  EXPECT_EQ(tie(byBuilding.rows[0]), Row("10栋", 1, 10000, 13500, 0, 135));
  EXPECT_EQ(tie(byBuilding.rows[1]), Row("1栋", 1, 2500, 2000, 500, 80));
  EXPECT_EQ(tie(byBuilding.rows[2]), Row("2栋", 1, 8000, 9000, 0, 112.5));
  EXPECT_EQ(tie(byBuilding.rows[3]), Row("3栋", 1, 30000, 15000, 15000, 50));
  // Total arrears add up the rows, 0 + 500 + 0 + 15000 = 15500, and not 50500 - 39500 = 11000,
  // since one building's surplus does not offset another's debt. The rate is 39500 / 50500 = 78.2.
  EXPECT_EQ(tie(byBuilding.total), Row("合计", 4, 50500, 39500, 15500, 78.2));

  auto oneBuilding = fees(kNovember, "3", "item");
  ASSERT_EQ(oneBuilding.rows.size(), 2u);
  EXPECT_EQ(oneBuilding.rows[0].households, 1);
  EXPECT_EQ(oneBuilding.rows[1].households, 1);
  EXPECT_NE(oneBuilding.rows[0].group, oneBuilding.rows[1].group);
  EXPECT_LT(oneBuilding.rows[0].group, oneBuilding.rows[1].group);
  // The single household has a fee under both items, so it counts once in each row and the total
  // says 2.
  EXPECT_EQ(tie(oneBuilding.total), Row("合计", 2, 30000, 15000, 15000, 50));

  // No bound on either side takes every record.
  EXPECT_EQ(fees({}).total.receivableCents, 59500);
  // An empty start leaves that side open, so only the fee registered on 31 October is billed here.
  EXPECT_EQ(fees({"", "2026-10-31"}).total.receivableCents, 9000);
}

// A range whose start lies after its end matches nothing in every report.
TEST_F(ReportTest, ReversedRangeGivesEmptyReports) {
  int64_t h = rows().house("3", "1", "101");
  rows().feeAt("2026-11-10 08:00:00", h, 1, "2026-11", 10000);
  rows().workOrder("已完成", "2026-11-10 08:00:00", h, "", "水电故障", "2026-11-10 10:00:00");
  rows().ledger("2026-11-10", "收入", "广告收入", 5000);
  core::ReportRange reversed{"2026-11-30", "2026-11-01"};

  auto f = fees(reversed);
  EXPECT_TRUE(f.rows.empty());
  // The total row exists even without groups, and its rate is 0 where nothing was billed to divide
  // by.
  EXPECT_EQ(tie(f.total), Row("合计", 0, 0, 0, 0, 0));
  auto w = orders(reversed);
  EXPECT_EQ(w.total, 0);
  EXPECT_DOUBLE_EQ(w.doneRate, 0);
  EXPECT_DOUBLE_EQ(w.avgHours, 0);
  EXPECT_TRUE(w.typeRows.empty());
  // The four statuses are listed even at count 0, whereas types appear only when an order has
  // them.
  ASSERT_EQ(w.statusRows.size(), 4u);
  for (const auto& s : w.statusRows) EXPECT_DOUBLE_EQ(s.percent, 0);
  auto l = ledger(reversed);
  EXPECT_TRUE(l.rows.empty());
  EXPECT_TRUE(l.categories.empty());
  EXPECT_EQ(l.balanceCents, 0);
}

// An order belongs to the range by its registration time: the third one finishes in December and
// still counts. Shares are rounded one by one, so three times 33.3 makes 99.9, not 100.
TEST_F(ReportTest, WorkOrderCountsRatesAndTypes) {
  rows().workOrder("待派单", "2026-11-01 00:00:00", 0, "大堂", "门窗损坏");
  rows().workOrder("维修中", "2026-11-15 12:00:00", 0, "大堂", "水电故障");
  rows().workOrder("已完成", "2026-11-30 23:59:59", 0, "大堂", "水电故障", "2026-12-01 01:00:00");
  rows().workOrder("驳回", "2026-10-31 23:59:59", 0, "大堂", "水电故障");  // out of range

  auto w = orders();
  EXPECT_EQ(w.total, 3);
  EXPECT_EQ(std::tie(w.pending, w.processing, w.done, w.rejected),
            std::make_tuple(int64_t{1}, int64_t{1}, int64_t{1}, int64_t{0}));
  EXPECT_DOUBLE_EQ(w.doneRate, 33.3);
  std::vector<std::tuple<std::string, int64_t, double>> status, types;
  for (const auto& s : w.statusRows) status.push_back({s.name, s.count, s.percent});
  for (const auto& s : w.typeRows) types.push_back({s.name, s.count, s.percent});
  EXPECT_EQ(status,
            (decltype(status){
                {"待派单", 1, 33.3}, {"维修中", 1, 33.3}, {"已完成", 1, 33.3}, {"驳回", 0, 0}}));
  EXPECT_EQ(types, (decltype(types){{"水电故障", 2, 66.7}, {"门窗损坏", 1, 33.3}}));
}

// 2 h 20 min and 4 h average 3.2 h. Left out: an empty finish time, a text that is no
// date-time, and a finish typed before the registration (it must not pull the average down).
TEST_F(ReportTest, AverageHandlingTimeCountsOnlyReadableNonNegativeDurations) {
  auto done = [&](const char* created, const char* finished) {
    rows().workOrder("已完成", created, 0, "大堂", "其他", finished);
  };
  done("2026-11-06 08:00:00", "2026-11-06 10:20:00");
  done("2026-11-07 09:00", "2026-11-07 13:00");
  done("2026-11-08 09:00:00", "");
  done("2026-11-08 09:00:00", "明天上午");
  done("2026-11-09 09:00:00", "2026-11-01 09:00:00");
  // Ten hours but not yet done: counting it would give (2.33 + 4 + 10) / 3 = 5.4 instead of 3.2.
  rows().workOrder("维修中", "2026-11-09 09:00:00", 0, "大堂", "其他", "2026-11-09 19:00:00");

  auto w = orders();
  // All five finished orders count as done, though only two have a usable duration.
  EXPECT_EQ(w.done, 5);
  EXPECT_DOUBLE_EQ(w.avgHours, 3.2);

  // Halves round up: 2 h 15 min alone gives 2.3.
  rows().exec("DELETE FROM workorder");
  // The table was emptied first, so this order is the whole average: 2.25, an exact half at one
  // decimal.
  done("2026-11-06 08:00:00", "2026-11-06 10:15:00");
  EXPECT_DOUBLE_EQ(orders().avgHours, 2.3);
}

// A category's share is taken within its own kind: 4000 of 6000 income is 66.7, while the only
// expense is 100 of its kind. Measured against both kinds together, the shares would differ.
TEST_F(ReportTest, LedgerMonthsTotalsAndCategoryShares) {
  rows().ledger("2026-11-01", "收入", "广告收入", 4000);
  rows().ledger("2026-11-30", "收入", "场地租金", 2000);
  rows().ledger("2026-11-15", "支出", "保洁用品", 500);
  rows().ledger("2026-12-01", "收入", "广告收入", 99999);  // out of range

  auto l = ledger();
  ASSERT_EQ(l.rows.size(), 1u);
  EXPECT_EQ(l.rows[0].month, "2026-11");
  EXPECT_EQ(l.rows[0].incomeCents, 6000);
  EXPECT_EQ(l.rows[0].expenseCents, 500);
  EXPECT_EQ(l.rows[0].balanceCents, 5500);
  EXPECT_EQ(std::tie(l.incomeCents, l.expenseCents, l.balanceCents),
            std::make_tuple(int64_t{6000}, int64_t{500}, int64_t{5500}));
  std::vector<std::tuple<std::string, std::string, int64_t, double>> cats;
  for (const auto& c : l.categories) cats.push_back({c.kind, c.category, c.amountCents, c.percent});
  // Byte order: "支出" before "收入", "场地租金" before "广告收入".
  EXPECT_EQ(cats, (decltype(cats){{"支出", "保洁用品", 500, 100},
                                  {"收入", "场地租金", 2000, 33.3},
                                  {"收入", "广告收入", 4000, 66.7}}));

  // Months ascending; a date shorter than seven characters forms its own month.
  rows().ledger("2026-9", "支出", "办公费用", 300);
  auto all = ledger({});
  std::vector<std::string> months;
  for (const auto& r : all.rows) months.push_back(r.month);
  EXPECT_EQ(months, (std::vector<std::string>{"2026-11", "2026-12", "2026-9"}));
  // Expenses are 500 + 300 = 800, and the December income now falls inside the open range.
  EXPECT_EQ(all.balanceCents, 6000 + 99999 - 800);
}

}  // namespace

// A handling time that cannot be read fails the report rather than showing 0 hours.
TEST_F(ReportTest, AFailedAverageFailsTheReport) {
  // The replacement below is written in PL/pgSQL, so the test is skipped elsewhere.
  if (!OnServer()) GTEST_SKIP() << "needs a function to fail: the server's unixepoch";
  // The order must be done, in range and have a finish time; otherwise the report might have no
  // duration to compute and the broken function would not be reached.
  rows().workOrder("已完成", "2026-11-02 09:00:00", 0, "", "水电故障", "2026-11-02 10:00:00");
  ASSERT_TRUE(rows().db().exec(
      "CREATE OR REPLACE FUNCTION unixepoch(t text) RETURNS bigint LANGUAGE plpgsql AS "
      "$$ BEGIN RAISE EXCEPTION 'broken'; END $$"));
  // Called directly, since orders() would record the expected error as a test failure.
  auto out = core::WorkOrderReportOf(store(), kNovember);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message, "broken");
}
