/*
 * Fills a store with charges, payments, houses and work orders, then compares the dashboard's
 * figures with sums worked out by hand. The debtor list and the monthly trend are also held
 * against a second source, the full arrears list and direct sums over the tables, so the quick and
 * the slow way cannot drift apart. Nearly all results depend on the test clock, which stands at
 * 2026-11-06 unless a test sets it. Charges count by period in the dashboard but by creation time
 * in the trend; payments count by pay date in both.
 */
#include "core/dashboard.h"

#include <gtest/gtest.h>

#include "core/arrears.h"
#include "core/report.h"
#include "core/report_rows.h"
#include "core/schema.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class DashboardTest : public StoreTest {
 protected:
  // Built on first use, since it needs an open store, and kept for the whole test. As a member of
  // the derived fixture it is destroyed before the store it refers to.
  ReportRows& rows() {
    if (!rows_) rows_ = std::make_unique<ReportRows>(store());
    return *rows_;
  }
  core::Dashboard dashboard() { return core::ReadDashboard(store()); }
  std::unique_ptr<ReportRows> rows_;
};

TEST(OneDecimalPercent, RoundsHalvesAwayFromZeroAndGuardsTheWhole) {
  // 1 of 2000 is 0.05 percent and rounds up to 0.1, while 1 of 20000 is 0.005 and drops to 0. More
  // than 100 percent is not capped, and a whole of zero or less gives 0 instead of a division.
  struct Case {
    int64_t part, whole;
    double want;
  } cases[] = {
      {2000, 3000, 66.7}, {8746, 10000, 87.5}, {15000, 10000, 150}, {1, 8, 12.5},
      {1, 3, 33.3},       {0, 500, 0},         {500, 0, 0},         {500, -1, 0},
      {2, 3, 66.7},       {1, 2000, 0.1},      {1, 20000, 0.0},     {-50, 100, -50},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(core::oneDecimalPercent(c.part, c.whole), c.want) << c.part << "/" << c.whole;
}

TEST_F(DashboardTest, CurrentPeriodsAndThisMonthsPayments) {
  int64_t h = rows().house("3", "", "101");
  rows().fee(h, 1, "2026-11", 10000);
  rows().fee(h, 2, "2026Q4", 30000);
  rows().fee(h, 3, "2026", 120000);
  rows().fee(h, 4, "2026-10", 10000);
  rows().fee(h, 1, "2026-11-06", 5000);  // one-off: never counted
  // Payments by date, whatever the period: the 1st and the 30th count, the 31st of October not.
  int64_t h2 = rows().house("3", "", "102");
  rows().fee(h2, 1, "2025-12", 40000, 40000, "2026-11-01");
  rows().fee(h2, 2, "2026-09", 20000, 20000, "2026-11-30");
  rows().fee(h2, 3, "2026-08", 9000, 9000, "2026-10-31");

  auto d = dashboard();
  // The month, quarter and year that contain today add up: 10000 + 30000 + 120000. October and the
  // one-off charge stay out.
  EXPECT_EQ(d.monthReceivableCents, 160000);
  // 40000 + 20000, both paid in November for older periods. The rate is thus money received
  // against current charges, 60000 / 160000 = 37.5 percent, not the paid share of those charges.
  EXPECT_EQ(d.monthReceivedCents, 60000);
  EXPECT_DOUBLE_EQ(d.collectionRate, 37.5);
}

TEST_F(DashboardTest, RateIsZeroWithoutChargesOfTheCurrentPeriods) {
  int64_t h = rows().house("3", "", "101");
  rows().fee(h, 1, "2026-09", 20000, 20000, "2026-11-02");
  auto d = dashboard();
  // Money came in, but for September, so the rate would divide 20000 by zero.
  EXPECT_EQ(d.monthReceivedCents, 20000);
  EXPECT_EQ(d.monthReceivableCents, 0);
  EXPECT_DOUBLE_EQ(d.collectionRate, 0);
}

TEST_F(DashboardTest, HouseholdCountsAndANotYetDueDebtor) {
  int64_t lived = rows().house("1", "", "101");
  int64_t rented = rows().house("1", "", "102");
  int64_t empty = rows().house("1", "", "103");
  rows().houseStatus(lived, "已入住");
  rows().houseStatus(rented, "出租");                           // the third stays "空置"
  rows().fee(empty, 1, "2026-11", 25000);                       // vacant but owing, not yet due
  rows().fee(lived, 1, "2026-11", 25000, 25000, "2026-11-02");  // settled

  auto d = dashboard();
  // The occupied and the let house count as households. The vacant one does not, yet it is the one
  // debtor: the two figures cover different sets of houses.
  EXPECT_EQ(d.totalHouseholds, 2);
  EXPECT_EQ(d.arrearsHouseholds, 1);
  ASSERT_EQ(d.arrearsList.size(), 1u);
  EXPECT_EQ(d.arrearsList[0].houseId, empty);
  // An empty unit is dropped from the room text, and a house without an owner still appears, with
  // an empty name.
  EXPECT_EQ(d.arrearsList[0].roomText, "1栋103");
  EXPECT_EQ(d.arrearsList[0].ownerName, "");
  EXPECT_EQ(d.arrearsList[0].days, 0);
}

// Seven debtors with ties on the amount (overdue days decide) and on both keys (house id
// decides), and a tie at the fifth place wider than the list: the same five rows, in the same
// order, as the head of the arrears list.
TEST_F(DashboardTest, FiveBiggestDebtorsAreTheHeadOfTheArrearsList) {
  auto house = [&](const char* room, const char* owner) {
    int64_t id = rows().house("2", "1", room);
    rows().owner(id, owner, "13800000000");
    return id;
  };
  // Declarators are evaluated from left to right, so the ids rise from a to g. The last tie-break
  // relies on that.
  int64_t a = house("101", "甲"), b = house("102", "乙"), c = house("103", "丙"),
          d = house("104", "丁"), e = house("105", "戊"), f = house("106", "己"),
          g = house("107", "庚");
  rows().fee(a, 1, "2026-11", 50000);  // 50000, 0 days
  rows().fee(b, 1, "2026-09", 30000);  // 50000 over two, 36 days
  rows().fee(b, 2, "2026-11", 20000);
  rows().fee(c, 1, "2026-11", 60000);                       // biggest, whatever its days
  // Debts rank by what remains: 80000 less 30000 ties with the others at 50000.
  rows().fee(d, 1, "2026-10", 80000, 30000, "2026-10-20");  // remainder 50000, 6 days
  rows().fee(e, 1, "2026-10", 50000);                       // 50000, 6 days: after d
  rows().fee(f, 1, "2026-11", 50000);                       // 50000, 0 days: after a
  rows().fee(g, 1, "2026-11", 1000);
  rows().fee(g, 2, "2026-08", 70000, 70000, "2026-08-10");  // settled: not owing

  auto top = core::BiggestDebtors(store(), 5);
  ASSERT_TRUE(top) << top.error().message;
  // The count covers all debtors, not just the five listed; g is in it for its 1000.
  EXPECT_EQ(top->owingHouses, 7);
  std::vector<int64_t> ids;
  for (const auto& r : top->list) ids.push_back(r.houseId);
  // c leads by amount, b by its older debt, then d and e by days with the lower id first. a and f
  // tie on both keys for fifth place, and a has the lower id.
  EXPECT_EQ(ids, (std::vector<int64_t>{c, b, d, e, a}));

  auto arrears = core::ListArrears(store(), {});
  ASSERT_TRUE(arrears);
  // Guards the indexing in the loop below.
  ASSERT_GE(arrears->size(), 5u);
  auto dash = dashboard();
  ASSERT_EQ(dash.arrearsList.size(), 5u);
  EXPECT_EQ(dash.arrearsHouseholds, 7);
  for (size_t i = 0; i < 5; ++i) {
    const auto& want = (*arrears)[i];
    const auto& got = dash.arrearsList[i];
    EXPECT_EQ(got.houseId, want.houseId) << i;
    EXPECT_EQ(got.roomText, want.roomText) << i;
    EXPECT_EQ(got.ownerName, want.ownerName) << i;
    EXPECT_EQ(got.amountCents, want.arrearsCents) << i;
    EXPECT_EQ(got.days, want.maxDays) << i;
  }
}

// Forty houses owing the same amount (one month's fee everywhere): overdue days, then house
// id, pick the five, as in the arrears list.
TEST_F(DashboardTest, AWideTieIsSettledLikeTheArrearsList) {
  // (i * 7) % 5 runs through 0, 2, 4, 1, 3, so each period gets eight houses, spread over the ids.
  // Eight share "2025", the oldest period, which is more than the list holds, so the house id has
  // to pick the five.
  const char* periods[] = {"2026-11", "2026-10", "2026-08", "2026Q3", "2025"};
  for (int i = 0; i < 40; ++i) {
    int64_t h = rows().house("5", "1", std::to_string(101 + i));
    rows().fee(h, 1, periods[(i * 7) % 5], 25000);
  }
  auto top = core::BiggestDebtors(store(), 5);
  ASSERT_TRUE(top) << top.error().message;
  auto arrears = core::ListArrears(store(), {});
  ASSERT_TRUE(arrears);
  ASSERT_EQ(top->list.size(), 5u);
  EXPECT_EQ(top->owingHouses, 40);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(top->list[i].houseId, (*arrears)[i].houseId) << i;
    EXPECT_EQ(top->list[i].days, (*arrears)[i].maxDays) << i;
  }
}

TEST_F(DashboardTest, WorkOrderCountersAndTheFiveOldestOpenOrders) {
  int64_t h = rows().house("3", "2", "1801");
  rows().workOrder("已完成", "2026-11-01 09:00:00", h);
  // No house, just a place in words, which then serves as the room text.
  int64_t first = rows().workOrder("维修中", "2026-11-02 09:00:00", 0, "3栋大堂");
  rows().workOrder("待派单", "2026-11-05 23:59:59", h);
  rows().workOrder("驳回", "2026-11-06 00:00:00", h);  // today, closed
  rows().workOrder("待派单", "2026-11-06 08:00:00", h);
  rows().workOrder("维修中", "2026-11-06 23:59:59", h);
  rows().workOrder("待派单", "2026-11-07 00:00:00", h);
  int64_t sixth = rows().workOrder("待派单", "2026-11-07 10:00:00", h);

  auto d = dashboard();
  // Orders created on 2026-11-06 count whatever their status: the rejected one at 00:00:00, the
  // one at 08:00 and the one at 23:59:59. Those a second before and after the day do not.
  EXPECT_EQ(d.todayWorkorders, 3);
  // All but the completed and the rejected order are open, including the two dated tomorrow.
  EXPECT_EQ(d.pendingWorkorders, 6);
  ASSERT_EQ(d.workOrderList.size(), 5u);
  EXPECT_EQ(d.workOrderList[0].id, first);
  EXPECT_EQ(d.workOrderList[0].roomText, "3栋大堂");
  EXPECT_EQ(d.workOrderList[0].status, "维修中");
  EXPECT_EQ(d.workOrderList[0].createdAt, "2026-11-02 09:00:00");
  EXPECT_EQ(d.workOrderList[1].roomText, "3栋2单元1801");
  // Number and content belong to the third order inserted, which is the second oldest still open.
  EXPECT_EQ(d.workOrderList[1].orderNo, "WX-2026-1003");
  EXPECT_EQ(d.workOrderList[1].content, "报修内容3");
  for (const auto& w : d.workOrderList) EXPECT_NE(w.id, sixth);
}

// A figure whose table cannot be read stays 0; the others are still computed.
TEST_F(DashboardTest, AFailingQueryLeavesOnlyItsFigureEmpty) {
  int64_t h = rows().house("3", "", "101");
  rows().houseStatus(h, "已入住");
  rows().fee(h, 1, "2026-11", 10000);
  rows().workOrder("待派单", "2026-11-06 08:00:00", h);
  // Dropped after an order was stored, so the zeros below come from the failed query and not from
  // an empty table.
  rows().exec("DROP TABLE workorder");

  auto d = dashboard();
  EXPECT_EQ(d.totalHouseholds, 1);
  EXPECT_EQ(d.todayWorkorders, 0);
  EXPECT_EQ(d.pendingWorkorders, 0);
  EXPECT_TRUE(d.workOrderList.empty());
  EXPECT_EQ(d.monthReceivableCents, 10000);
  EXPECT_EQ(d.arrearsList.size(), 1u);
}

TEST_F(DashboardTest, TrendCoversTwelveMonthsAcrossTheYearBoundary) {
  // February 2027 makes the twelve months run from March 2026, with the year changing between
  // index 9 and 10.
  clock_->set(At(2027, 2, 10, 9, 0));
  int64_t h = rows().house("3", "", "101");
  rows().feeAt("2026-02-28 23:59:59", h, 1, "2026-02", 11100);  // thirteen months back: out
  rows().feeAt("2026-03-01 00:00:00", h, 1, "2026-03", 20000, 20000, "2026-12-31");
  rows().feeAt("2026-12-15 10:00:00", h, 2, "2026-12", 30000, 5000, "2027-01-01");
  rows().feeAt("2027-02-10 08:00:00", h, 3, "2027-02", 40000, 40000, "2027-02-10");
  rows().feeAt("2026-06-01 08:00:00", h, 4, "2026-05", 7000, 7000, "2026-02-27");  // paid out

  auto trend = core::CollectionTrend(store());
  ASSERT_TRUE(trend) << trend.error().message;
  ASSERT_EQ(trend->size(), 12u);
  EXPECT_EQ(trend->front().month, "2026-03");
  EXPECT_EQ(trend->back().month, "2027-02");
  EXPECT_EQ((*trend)[9].month, "2026-12");
  EXPECT_EQ((*trend)[10].month, "2027-01");
  std::vector<std::pair<int64_t, int64_t>> got;
  for (const auto& m : *trend) got.push_back({m.receivableCents, m.receivedCents});
  // Months without any rows must still be present, as zeros.
  std::vector<std::pair<int64_t, int64_t>> want(12, {0, 0});
  // A charge and its payment can fall in different months. The 20000 charged in March was paid on
  // 31 December and shows up at index 9; the 5000 paid on 1 January belongs to December's 30000.
  want[0] = {20000, 0};
  // Charged for May but created in June, so it lands in June. Its payment is dated before the
  // window and appears nowhere.
  want[3] = {7000, 0};
  want[9] = {30000, 20000};
  want[10] = {0, 5000};
  want[11] = {40000, 40000};
  EXPECT_EQ(got, want);
  // The current month's received amount is the dashboard's.
  EXPECT_EQ(trend->back().receivedCents, dashboard().monthReceivedCents);
}

// The trend reads sums kept by month; every kind of write to payments and records keeps them
// equal to the sums over the rows themselves (the trend's own date ranges).
TEST_F(DashboardTest, TheKeptMonthlySumsFollowEveryWriteToPaymentsAndRecords) {
  clock_->set(At(2027, 2, 10, 9, 0));
  auto& r = rows();
  int64_t h = r.house("3", "", "101");
  int64_t a = r.feeAt("2026-12-15 10:00:00", h, 1, "2026-12", 30000, 30000, "2026-12-31");
  int64_t b = r.feeAt("2027-01-03 10:00:00", h, 2, "2027-01", 8000, 8000, "2027-01-02");
  int64_t c = r.feeAt("2027-02-01 10:00:00", h, 3, "2027-02", 5000);
  auto paymentOf = [&](int64_t fee) {
    return r.scalar("SELECT payment_id FROM payment_line WHERE fee_id = ?", {fee});
  };
  // Recomputes each month of the trend straight from the rows; the step name tells which write
  // broke the kept sums.
  auto expectInStep = [&](const char* step) {
    auto trend = core::CollectionTrend(store());
    ASSERT_TRUE(trend) << step;
    for (const auto& m : *trend) {
      // Dates are compared as text, so "-31" works as the upper end of shorter months too:
      // "2027-02-28" sorts before "2027-02-31".
      EXPECT_EQ(m.receivedCents,
                r.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM payment WHERE voided = 0 "
                         "AND pay_date >= ? AND pay_date <= ?",
                         {m.month + "-01", m.month + "-31"}))
          << step << " " << m.month;
      EXPECT_EQ(m.receivableCents,
                r.scalar("SELECT COALESCE(SUM(receivable_cents), 0) FROM fee_record WHERE "
                         "created_at >= ? AND created_at <= ?",
                         {m.month + "-01 00:00:00", m.month + "-31 23:59:59"}))
          << step << " " << m.month;
    }
  };
  expectInStep("as filled");
  r.exec("UPDATE payment SET voided = 1 WHERE id = ?", {paymentOf(a)});
  expectInStep("voided");
  // The old 8000 must leave January and the new 7000 enter November; adjusting by the difference
  // within one month would get both wrong.
  r.exec("UPDATE payment SET pay_date = '2026-11-30', amount_cents = 7000 WHERE id = ?",
         {paymentOf(b)});
  expectInStep("moved to another month, amount changed");
  // As text, "2027-01", "2027-01-00" and the empty date sort before "2027-01-01" and count
  // nowhere. "2027-01-15 10:00" falls inside January and counts. The counter gives each row its
  // own receipt number.
  int n = 0;
  for (const char* odd : {"2027-01", "2027-01-00", "2027-01-15 10:00", "", "2027-02-10"})
    r.exec(
        "INSERT INTO payment(house_id, receipt_no, pay_date, amount_cents, created_at) "
        "VALUES (?, ?, ?, 100, '2027-02-10 08:00:00')",
        {h, "T" + std::to_string(++n), odd});
  expectInStep("pay dates in other forms count only as the ranges count them");
  // The new creation time is the first second of December, the inclusive lower end of its range.
  r.exec(
      "UPDATE fee_record SET receivable_cents = 6000, created_at = '2026-12-01 00:00:00' "
      "WHERE id = ?",
      {c});
  expectInStep("a record's amount and month changed");
  r.exec("DELETE FROM fee_record WHERE id = ?", {c});
  // Of the odd dates this removes just the well-formed one, so February's sum has to go down
  // again.
  r.exec("DELETE FROM payment WHERE pay_date = '2027-02-10'");
  expectInStep("deleted");
  // The migration's fill counts every row as the triggers do.
  for (const auto& m : core::Migrations())
    if (m.version == 4)
      for (auto stmt : m.statements) r.exec(std::string(stmt));
  // Version 4's statements have run a second time over filled tables, so the fill must replace the
  // kept sums. Adding to them would double each month.
  expectInStep("filled again by the migration");
}

}  // namespace
