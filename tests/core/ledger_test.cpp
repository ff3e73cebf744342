// The ledger: rules of a save, the list with its summary and order, the monthly summary.
#include "core/ledger.h"

#include <gtest/gtest.h>

#include "support/fixture.h"

using namespace testing_support;

namespace {

// The helpers write through SaveLedger and read through ListLedger, so what a test expects rests
// on what the core functions store and return, with no SQL of the test's own.
class LedgerTest : public StoreTest {
 protected:
  // Amounts are in cents. The handler is the same on each row, which is why a search for 会计 finds
  // all four rows in the summary test. ASSERT_TRUE leaves only this helper: after a refused save
  // the calling test is marked failed but runs on.
  void add(const std::string& date, const std::string& kind, const std::string& category,
           int64_t cents, const std::string& counterpart = "", const std::string& remark = "") {
    auto r = core::SaveLedger(store(), {.date = date,
                                        .kind = kind,
                                        .category = category,
                                        .amountCents = cents,
                                        .counterpart = counterpart,
                                        .handler = "会计乙",
                                        .remark = remark});
    ASSERT_TRUE(r) << date << ": " << (r ? "" : r.error().message);
  }
  // ASSERT macros need a function returning void, so a failed query is recorded with EXPECT and an
  // empty result goes back to the caller.
  core::LedgerListResult list(const core::Query& q) {
    auto r = core::ListLedger(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r.value_or(core::LedgerListResult{});
  }
  // Joins income, expense, balance and row count with spaces, so one string comparison covers the
  // four figures: "6000 500 5500 4" is 6000 in, 500 out, 5500 left, from 4 rows.
  std::string summary(const core::Query& q) {
    auto s = list(q).summary;
    return std::to_string(s.incomeCents) + " " + std::to_string(s.expenseCents) + " " +
           std::to_string(s.balanceCents) + " " + std::to_string(s.count);
  }
};

TEST_F(LedgerTest, SaveRefusesInTheRuleOrder) {
  // Each case gets past the checks that stopped the ones before it. The first has both a blank
  // date and an unknown kind, and its message shows that the date is looked at first.
  // 10'000'000'000 cents is 100,000,000.00, one cent over the limit.
  struct Case {
    core::Ledger in;
    const char* message;
  } cases[] = {
      {{.date = " ", .kind = "x"}, "请选择日期"},
      {{.date = "2026-11-06", .kind = " 收入"}, "请选择收入或支出"},
      {{.date = "2026-11-06", .kind = "收入", .category = " "}, "请选择收支分类"},
      {{.date = "2026-11-06", .kind = "收入", .category = "其他收入"}, "金额必须大于 0"},
      {{.date = "2026-11-06", .kind = "支出", .category = "人员工资", .amountCents = -5},
       "金额必须大于 0"},
      {{.date = "2026-11-06",
        .kind = "支出",
        .category = "人员工资",
        .amountCents = 10'000'000'000},
       "金额不能超过 99,999,999.99 元"},
      {{.id = 42, .date = "2026-11-06", .kind = "支出", .category = "人员工资", .amountCents = 1},
       "收支记录不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::SaveLedger(store(), k.in);
    ASSERT_FALSE(r) << k.message;
    EXPECT_EQ(r.error().message, k.message);
  }
  // A refused save must leave no row behind; the empty query lists the whole ledger.
  EXPECT_EQ(list({}).total, 0);
  auto r = core::DeleteLedger(store(), 42);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "收支记录不存在");
}

TEST_F(LedgerTest, SummaryCoversTheWholeFilterAndRowsAreNewestFirst) {
  add("2026-11-03", "收入", "停车费收入", 1000, "张三");
  add("2026-11-30", "收入", "广告位收入", 2000, "某传媒公司");
  add("2026-11-30", "收入", "场地租赁收入", 3000);
  add("2026-12-01", "支出", "维修材料", 500, "五金店", "更换灯泡 100%");

  // A page of two rows still gets the figures of all four: 1000 + 2000 + 3000 in, 500 out.
  EXPECT_EQ(summary({.page = 1, .size = 2}), "6000 500 5500 4");
  EXPECT_EQ(summary({.kind = "支出"}), "0 500 -500 1");
  EXPECT_EQ(summary({.kind = " 支出"}), "0 0 0 0");  // kinds are not trimmed
  // Both ends of the range count: the two rows dated 2026-11-30 are in, the one of 2026-12-01 is
  // out.
  EXPECT_EQ(summary({.from = "2026-11-01", .to = "2026-11-30"}), "6000 0 6000 3");
  // Unlike the kind, the keyword is trimmed; it matches the counterpart 某传媒公司.
  EXPECT_EQ(summary({.keyword = " 传媒 "}), "2000 0 2000 1");
  EXPECT_EQ(summary({.keyword = "会计"}), "6000 500 5500 4");  // handler
  EXPECT_EQ(summary({.keyword = "灯泡"}), "0 500 -500 1");     // remark
  EXPECT_EQ(summary({.keyword = "3000"}), "0 0 0 0");          // amounts are not searched
  EXPECT_EQ(summary({.category = "停车费收入"}), "1000 0 1000 1");

  auto page = list({.page = 1, .size = 3});
  EXPECT_EQ(page.total, 4);
  ASSERT_EQ(page.list.size(), 3u);
  EXPECT_EQ(page.list[0].date, "2026-12-01");
  EXPECT_EQ(page.list[1].category, "场地租赁收入");  // same date: the later entry first
  EXPECT_EQ(page.list[2].category, "广告位收入");
  EXPECT_EQ(page.list[0].handler, "会计乙");
  EXPECT_EQ(page.list[0].createdAt, "2026-11-06 08:30:15");
}

TEST_F(LedgerTest, EditKeepsTheCreationTimeAndTextsAsSent) {
  add("2026-11-03", "收入", "停车费收入", 1000);
  const int64_t id = list({}).list[0].id;
  // An hour later, a creation time rewritten by the edit would read 09:30:15 and fail the check
  // below.
  clock_->advance(3600);
  ASSERT_TRUE(core::SaveLedger(store(), {.id = id,
                                         .date = "2026-11-04",
                                         .kind = "支出",
                                         .category = " 办公费用 ",
                                         .amountCents = 1234,
                                         .handler = "  "}));
  auto e = list({}).list.at(0);
  EXPECT_EQ(e.kind, "支出");
  EXPECT_EQ(e.category, " 办公费用 ");
  EXPECT_EQ(e.handler, "  ");
  EXPECT_EQ(e.createdAt, "2026-11-06 08:30:15");
  ASSERT_TRUE(core::DeleteLedger(store(), id));
  EXPECT_EQ(list({}).total, 0);
}

// The month is the first seven characters of the date, and months come back in text order, so
// "2026" precedes "2026-10". November takes in 1000 + 50 and spends 300, which leaves 750.
TEST_F(LedgerTest, MonthlySummaryGroupsBySevenCharactersUnderACondition) {
  add("2026-11-03", "收入", "停车费收入", 1000);
  add("2026-11-28", "支出", "人员工资", 300);
  add("2026-11-28", "收入", "其他收入", 50);
  add("2026-10-15", "支出", "保洁耗材", 200);
  add("2026", "收入", "其他收入", 7);  // shorter than a month: a month of its own
  auto rows = core::MonthlyLedgerSummary(store(), {});
  ASSERT_TRUE(rows) << rows.error().message;
  std::vector<std::string> got;
  for (const auto& r : *rows)
    got.push_back(r.month + " " + std::to_string(r.incomeCents) + " " +
                  std::to_string(r.expenseCents) + " " + std::to_string(r.balanceCents));
  EXPECT_EQ(got,
            (std::vector<std::string>{"2026 7 0 7", "2026-10 0 200 -200", "2026-11 1050 300 750"}));

  // The two conditions must both hold. Dates compare as text, so "2026" sorts before "2026-11-01"
  // and drops out together with the October row.
  core::sql::Filter range;
  range.add("date >= ?", {"2026-11-01"});
  range.add("date <= ?", {"2026-11-30"});
  rows = core::MonthlyLedgerSummary(store(), range);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].month, "2026-11");
  EXPECT_EQ((*rows)[0].balanceCents, 750);
}

}  // namespace
