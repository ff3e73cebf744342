/*
 * Checks the list of houses that owe money, its pages, the export's cursor and the dunning
 * contacts, by calling the core functions directly. FeeRows writes houses, owners and fees into
 * the test store, and the test clock decides how many days each fee is overdue. The plain list is
 * checked in detail first and then serves as the reference for the pages and the cursor.
 */
#include <gtest/gtest.h>

#include "core/arrears.h"
#include "core/fee_fixture.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class ArrearsTest : public StoreTest {
 protected:
  // Built on first use and then kept, so a whole test writes through one helper.
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  // A failed query is reported with its message and gives an empty list, so the test can go on
  // without touching a missing result.
  std::vector<core::ArrearRow> list(const core::Query& q = {}) {
    auto r = core::ListArrears(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? *r : std::vector<core::ArrearRow>{};
  }
  std::unique_ptr<FeeRows> rows_;
};

TEST_F(ArrearsTest, HouseRowAddsItsItemsWithDaysLevelAndStoredAmounts) {
  clock_->set(At(2027, 1, 30, 10, 0));
  int64_t h = rows().house("3", "2", "1801", 89.5);
  // The family member is registered first on purpose: the row must still show the principal owner.
  rows().owner(h, "家属甲", "13900000001", "家庭成员");
  rows().owner(h, "王主", "13800000002");
  // A monthly fee falls due on the last day of its month and a yearly one on December 31. From
  // October 31 to January 30 is 91 days, from December 31 it is 30.
  int64_t late = rows().fee(h, 1, "2026-10", 22375);                       // 91 days
  int64_t recent = rows().fee(h, 2, "2026-12", 3000, 1000, "2026-12-20");  // 30 days
  int64_t future = rows().fee(h, 3, "2027", 12000, 2000, "2027-01-05");    // not yet due
  rows().fee(h, 4, "2026-11", 30000, 30000, "2026-11-20");                 // settled: left out

  auto rows = list();
  ASSERT_EQ(rows.size(), 1u);
  const auto& r = rows[0];
  EXPECT_EQ(r.houseId, h);
  EXPECT_EQ(r.roomText, "3栋2单元1801");
  EXPECT_EQ(r.ownerName, "王主");
  EXPECT_EQ(r.phone, "13800000002");
  // Only what is still open counts: the full first fee, 3000 - 1000 and 12000 - 2000. The level
  // follows the oldest debt, the payment date the latest payment.
  EXPECT_EQ(r.arrearsCents, 22375 + 2000 + 10000);
  EXPECT_EQ(r.maxDays, 91);
  EXPECT_EQ(r.level, "重度");
  EXPECT_EQ(r.lastPayDate, "2027-01-05");
  ASSERT_EQ(r.items.size(), 3u);
  struct Want {
    int64_t feeId, outstanding, days;
    const char* status;
    int64_t receivable, received;
  } want[] = {{late, 22375, 91, "逾期", 22375, 0},
              {recent, 2000, 30, "逾期", 3000, 1000},
              {future, 10000, 0, "未到期", 12000, 2000}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& it = r.items[i];
    EXPECT_EQ(it.feeId, want[i].feeId) << i;
    EXPECT_EQ(it.outstandingCents, want[i].outstanding) << i;
    EXPECT_EQ(it.days, want[i].days) << i;
    EXPECT_EQ(it.status, want[i].status) << i;
    EXPECT_EQ(it.receivableCents, want[i].receivable) << i;
    EXPECT_EQ(it.receivedCents, want[i].received) << i;
  }
  EXPECT_EQ(r.items[0].itemName, "物业服务费");
  EXPECT_EQ(r.items[0].period, "2026-10");
}

TEST_F(ArrearsTest, SortsByDebtThenDaysThenHouseId) {
  // On this day an October fee is 76 days overdue and a December fee 15. h4 owes the most, 60000,
  // and leads although it is not yet due. h1, h2 and h3 owe 50000 each: h3 comes first by its
  // days, then h1 before h2 by id.
  clock_->set(At(2027, 1, 15));
  auto& r = rows();
  int64_t h1 = r.house("1", "", "101"), h2 = r.house("1", "", "102");
  int64_t h3 = r.house("1", "", "103"), h4 = r.house("1", "", "104");
  int64_t h5 = r.house("1", "", "105");
  // Records of h2 come before those of h1, so only the house id can order the tie.
  r.fee(h2, 2, "2026-12", 50000);
  r.fee(h1, 2, "2026-12", 30000);
  r.fee(h1, 3, "2026-12", 20000);
  r.fee(h3, 2, "2026-10", 50000);
  r.fee(h4, 2, "2027", 60000);
  r.fee(h5, 2, "2026-12", 100, 0);
  // Owners follow their own house through the sort.
  r.owner(h3, "丙", "13300000003");
  r.owner(h4, "丁", "13400000004");

  std::vector<int64_t> order;
  for (const auto& row : list()) order.push_back(row.houseId);
  EXPECT_EQ(order, (std::vector<int64_t>{h4, h3, h1, h2, h5}));
  auto all = list();
  EXPECT_EQ(all[0].level, "未到期");
  EXPECT_EQ(all[1].level, "中度");
  EXPECT_EQ(all[2].level, "轻度");
  EXPECT_EQ(all[0].lastPayDate, "");
  // Owners must be matched by house and not by position, since sorting moved h4 from fourth place
  // to first.
  EXPECT_EQ(all[0].ownerName, "丁");
  EXPECT_EQ(all[0].phone, "13400000004");
  EXPECT_EQ(all[1].ownerName, "丙");
  EXPECT_EQ(all[1].phone, "13300000003");
  EXPECT_EQ(all[2].ownerName, "");
  EXPECT_EQ(all[2].phone, "");
}

// Past a few dozen owing houses the owners are read in one walk instead of one probe each:
// the principal owner wins over a family member registered before, a house without owners
// stays empty, and an owner of a house that owes nothing changes nothing.
TEST_F(ArrearsTest, ManyHousesGetTheirPrincipalOwner) {
  auto& r = rows();
  struct Want {
    int64_t house;
    std::string name, phone;
  };
  std::vector<Want> want;
  // Every tenth house has no owner, and the other even ones get a family member before the
  // principal owner, so a reader that takes the first owner found would fail.
  for (int i = 0; i < 100; ++i) {
    int64_t h = r.house("2", "", std::to_string(101 + i));
    r.fee(h, 2, "2026-11", 1000 + i);  // distinct debts: the list comes back by house, reversed
    std::string n = std::to_string(i);
    if (i % 10 == 3) {
      want.push_back({h, "", ""});
      continue;
    }
    if (i % 2 == 0) r.owner(h, "家属" + n, "1390000" + std::to_string(1000 + i), "家庭成员");
    r.owner(h, "主" + n, "1380000" + std::to_string(1000 + i));
    want.push_back({h, "主" + n, "1380000" + std::to_string(1000 + i)});
  }
  r.owner(r.house("9", "", "101"), "不欠费", "13700000000");

  auto all = list();
  ASSERT_EQ(all.size(), want.size());
  for (size_t i = 0; i < all.size(); ++i) {
    // The debts grow with i and the largest comes first, so the list runs backwards through the
    // expected rows.
    const Want& w = want[want.size() - 1 - i];
    EXPECT_EQ(all[i].houseId, w.house) << i;
    EXPECT_EQ(all[i].ownerName, w.name) << i;
    EXPECT_EQ(all[i].phone, w.phone) << i;
  }
}

// Every page of the paged list is its slice of the whole list, owners and items included,
// and the summary is the whole list's whatever the page.
TEST_F(ArrearsTest, EveryPageIsItsSliceWithTheWholeListsSummary) {
  auto& r = rows();
  // Odd houses owe for May, 159 days overdue on the test day, and even ones for November, not yet
  // due. Every fourth house owes another 10000 on a yearly fee. Equal debts are frequent, so a
  // page that sorted differently from the whole list would show.
  for (int i = 0; i < 9; ++i) {
    int64_t h = r.house("4", "", std::to_string(101 + i));
    if (i % 3) r.owner(h, "主" + std::to_string(i), "1380000" + std::to_string(1000 + i));
    r.fee(h, 2, i % 2 ? "2026-05" : "2026-11", 1000 + 100 * (i % 4));  // ties in debt, in days
    if (i % 4 == 0) r.fee(h, 3, "2026", 12000, 2000, "2026-03-01");
  }
  r.fee(r.house("4", "", "201"), 2, "2026-11", 500, 500, "2026-11-02");  // settled
  auto all = list();
  ASSERT_EQ(all.size(), 9u);
  int64_t cents = 0, heavy = 0;
  for (const auto& row : all) cents += row.arrearsCents, heavy += row.maxDays > 90;
  // The sizes stand for no limit, single rows, an uneven last page, an exact fit and more than
  // there is.
  for (int64_t size : {0, 1, 4, 9, 10})
    for (int64_t page = 0; page <= 4; ++page) {
      auto got = core::ListArrearsPage(store(), core::Query{.page = page, .size = size});
      ASSERT_TRUE(got);
      EXPECT_EQ(got->total, 9);
      EXPECT_EQ(got->summary.households, 9);
      EXPECT_EQ(got->summary.arrearsCents, cents);
      EXPECT_EQ(got->summary.heavy, heavy);
      // Page 0 counts as page 1, and size 0 means everything. Both ends are capped at 9: with size
      // 4, page 3 holds only the last house and page 4 is empty, while total and summary stay the
      // same.
      size_t from = size == 0 ? 0 : std::min<size_t>((std::max<int64_t>(page, 1) - 1) * size, 9);
      size_t to = size == 0 ? 9 : std::min<size_t>(from + size, 9);
      ASSERT_EQ(got->list.size(), to - from) << "page " << page << " size " << size;
      for (size_t i = from; i < to; ++i) {
        const auto& a = got->list[i - from];
        EXPECT_EQ(a.houseId, all[i].houseId) << i;
        EXPECT_EQ(a.ownerName, all[i].ownerName) << i;
        EXPECT_EQ(a.phone, all[i].phone) << i;
        EXPECT_EQ(a.items.size(), all[i].items.size()) << i;
        EXPECT_EQ(a.level, all[i].level) << i;
      }
    }
}

// The export's cursor reads the houses a batch at a time: across batches, with debts that tie,
// it yields the whole list exactly, owners and items included.
TEST_F(ArrearsTest, TheExportsCursorYieldsTheWholeListAcrossItsBatches) {
  auto& r = rows();
  // Six buildings of a hundred rooms. With only seven base amounts, many debts tie, so a batch
  // that resumed by amount alone would skip or repeat houses.
  for (int i = 0; i < 600; ++i) {
    int64_t h = r.house(std::to_string(1 + i / 100), "", std::to_string(101 + i % 100));
    if (i % 3) r.owner(h, "主" + std::to_string(i), "1380000" + std::to_string(1000 + i));
    r.fee(h, 2, i % 2 ? "2026-05" : "2026-11", 1000 + 100 * (i % 7));
    if (i % 5 == 0) r.fee(h, 3, "2026", 12000, 2000, "2026-03-01");
  }
  auto all = list();
  ASSERT_EQ(all.size(), 600u);
  auto cursor = core::OpenArrearsCursor(store(), {});
  ASSERT_TRUE(cursor);
  std::vector<core::ArrearRow> got;
  core::ArrearRow row;
  // next() can fail, which ends the test, or answer false at the end. The same row object is
  // filled each time, so it is copied out before the next call, and nothing from the previous
  // house may remain in it.
  for (;;) {
    auto more = (*cursor)->next(row);
    ASSERT_TRUE(more);
    if (!*more) break;
    got.push_back(row);
  }
  ASSERT_EQ(got.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(got[i].houseId, all[i].houseId) << i;
    EXPECT_EQ(got[i].ownerName, all[i].ownerName) << i;
    EXPECT_EQ(got[i].phone, all[i].phone) << i;
    EXPECT_EQ(got[i].arrearsCents, all[i].arrearsCents) << i;
    EXPECT_EQ(got[i].items.size(), all[i].items.size()) << i;
    EXPECT_EQ(got[i].level, all[i].level) << i;
  }
}

TEST_F(ArrearsTest, FiltersOfTheFeeListApply) {
  auto& r = rows();
  int64_t a = r.house("3", "", "101"), b = r.house("5", "", "101");
  r.owner(b, "李四", "13600000000");
  r.fee(a, 2, "2026-11", 3000);
  r.fee(b, 2, "2026-11", 3000, 1000, "2026-11-02");
  // Makes a query with a single filter set, so each check below tests that filter alone.
  auto q = [](auto set) {
    core::Query x;
    set(x);
    return x;
  };
  EXPECT_EQ(list(q([](auto& x) { x.building = "3"; })).size(), 1u);
  EXPECT_EQ(list(q([](auto& x) { x.keyword = "李"; }))[0].houseId, b);
  // Settled fees owe nothing, so asking for them gives an empty list here, not the settled
  // records.
  EXPECT_EQ(list(q([](auto& x) { x.status = "已结清"; })).size(), 0u);
  EXPECT_EQ(list(q([](auto& x) { x.status = "部分缴纳"; })).size(), 1u);
  EXPECT_EQ(list().size(), 2u);
}

TEST_F(ArrearsTest, DunningChecksAndStoredTexts) {
  int64_t h = rows().house("1", "", "101");
  int64_t owing = rows().fee(h, 2, "2026-11", 3000, 1000, "2026-11-02");
  int64_t settled = rows().fee(h, 3, "2026", 12000, 12000, "2026-11-02");
  struct Case {
    int64_t fee;
    const char* message;
  } refused[] = {{0, "请选择要催缴的收费记录"},
                 {999, "收费记录不存在"},
                 {settled, "该笔费用已结清，无需催缴"}};
  for (const auto& c : refused) {
    auto r = core::AddUrge(store(), c.fee, "电话", "", "张三");
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }

  // A blank method falls back to 电话 and the reply is trimmed. A method that is not blank keeps its
  // leading space, as the second contact shows.
  ASSERT_TRUE(core::AddUrge(store(), owing, "  ", "  下周交  ", "张三"));
  // An hour between the two contacts gives them different times, so the newest-first order is
  // certain.
  clock_->advance(3600);
  ASSERT_TRUE(core::AddUrge(store(), owing, " 短信", "", "李四"));
  auto urges = core::ListUrges(store(), owing);
  ASSERT_TRUE(urges);
  ASSERT_EQ(urges->size(), 2u);
  const auto& newest = (*urges)[0];
  EXPECT_EQ(newest.method, " 短信");
  EXPECT_EQ(newest.operatorName, "李四");
  EXPECT_EQ(newest.urgeTime, "2026-11-06 09:30:15");
  EXPECT_EQ(newest.roomText, "1栋101");
  EXPECT_EQ(newest.itemName, "公共能耗分摊");
  EXPECT_EQ(newest.period, "2026-11");
  EXPECT_EQ(newest.outstandingCents, 2000);
  EXPECT_EQ((*urges)[1].method, "电话");
  EXPECT_EQ((*urges)[1].reply, "下周交");

  // Contacts stay with the record once it is settled.
  rows().exec("UPDATE fee_record SET received_cents = receivable_cents WHERE id = ?", {owing});
  urges = core::ListUrges(store(), owing);
  ASSERT_EQ(urges->size(), 2u);
  EXPECT_EQ((*urges)[0].outstandingCents, 0);
  // An unknown fee has no contacts, which is not an error here, unlike when adding one.
  EXPECT_TRUE(core::ListUrges(store(), 999)->empty());
  EXPECT_TRUE(list().empty());
}

// "重度欠费" counts the houses more than 90 days overdue: exactly 90 is not among them.
TEST_F(ArrearsTest, HeavyCountStartsAfterNinetyDays) {
  auto& r = rows();
  // Both debts are equal, so the days decide: the second house comes first with 91 days although
  // its id is higher. A level of 重度 and the heavy count must start at the same day.
  r.fee(r.house("5", "", "101"), 6, "2026-08-08", 5000);  // 90 days on 2026-11-06
  r.fee(r.house("5", "", "102"), 6, "2026-08-07", 5000);  // 91 days
  auto got = core::ListArrearsPage(store(), core::Query{.page = 1, .size = 10});
  ASSERT_TRUE(got);
  ASSERT_EQ(got->list.size(), 2u);
  EXPECT_EQ(got->list[0].maxDays, 91);
  EXPECT_EQ(got->list[0].level, "重度");
  EXPECT_EQ(got->list[1].maxDays, 90);
  EXPECT_EQ(got->list[1].level, "中度");
  EXPECT_EQ(got->summary.heavy, 1);
}

}  // namespace
