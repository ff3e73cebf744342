/*
 * Exercises the operation log: its filters, order, paging and the choices offered for filtering.
 * Entries are written through AddLog, which takes its time from the fixture's clock, so the clock
 * is set before each entry. Most checks read the log back as a list of targets, which stand for
 * the rows and let a whole result, order included, be compared at once.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "support/fixture.h"

using namespace testing_support;

class LogTest : public StoreTest {
 protected:
  void at(int y, int mo, int d, int h, int mi, int s, const std::string& user,
          const std::string& action, const std::string& target, const std::string& remark = "") {
    clock_->set(At(y, mo, d, h, mi, s));
    core::AddLog(store(), user, "管理员", action, target, "成功", remark);
  }
  std::vector<std::string> targets(core::Query q) {
    std::vector<std::string> out;
    auto rows = core::ListLogs(store(), q).value();
    for (const auto& l : rows.list) out.push_back(l.target);
    return out;
  }
};

TEST_F(LogTest, FiltersAndNewestFirst) {
  at(2026, 1, 31, 23, 59, 59, "admin", "导出日志", "操作日志");
  at(2026, 2, 1, 0, 0, 0, "clerk", "收费登记", "金额 12.00 元", "导出备注");
  at(2026, 2, 2, 9, 0, 0, "admin", "登录", "系统登录");

  core::Query q;
  EXPECT_EQ(targets(q), (std::vector<std::string>{"系统登录", "金额 12.00 元", "操作日志"}));
  q.from = "2026-01-01";
  // The end date covers its whole day: 23:59:59 on January 31 is in, midnight one second later is
  // out.
  q.to = "2026-01-31";
  EXPECT_EQ(targets(q), std::vector<std::string>{"操作日志"});

  core::Query kw;
  kw.keyword = " 导出 ";  // action and remark are searched
  // One entry matches by its action 导出日志, the other by its remark 导出备注.
  EXPECT_EQ(targets(kw).size(), 2u);
  kw.keyword = "成功";  // result is not
  EXPECT_TRUE(targets(kw).empty());

  core::Query exact;
  exact.username = "admin";
  exact.action = "登录";
  EXPECT_EQ(targets(exact), std::vector<std::string>{"系统登录"});

  core::Query paged;
  paged.page = 2;
  paged.size = 2;
  auto page = core::ListLogs(store(), paged).value();
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.list.size(), 1u);
  EXPECT_EQ(page.list[0].logTime, "2026-01-31 23:59:59");
}

// A late page is read from the oldest end; every page is still its slice of the whole list.
TEST_F(LogTest, EveryPageIsItsSliceFromWhicheverEndItIsRead) {
  for (int i = 0; i < 7; ++i)
    at(2026, 2, 1, 8, 0, i, i % 2 ? "clerk" : "admin", "登录", "t" + std::to_string(i));
  // Both values match all seven entries, so paging runs with and without a condition on the
  // action.
  for (const std::string action : {"", "登录"}) {
    core::Query whole;
    whole.action = action;
    auto all = targets(whole);
    ASSERT_EQ(all.size(), 7u);
    for (int64_t size = 1; size <= 4; ++size)
      for (int64_t page = 1; page <= 8; ++page) {
        core::Query q = whole;
        q.page = page;
        q.size = size;
        // Page 3 of size 3 is the slice 6 to 7, a single row; pages past the end are clamped to 7
        // and must come back empty.
        size_t from = std::min<size_t>((page - 1) * size, 7), to = std::min<size_t>(from + size, 7);
        EXPECT_EQ(targets(q), std::vector<std::string>(all.begin() + from, all.begin() + to))
            << "page " << page << " size " << size;
      }
  }
}

TEST_F(LogTest, FilterOptionsAreDistinctAndSorted) {
  EXPECT_TRUE(core::GetLogFilterOptions(store())->actions.empty());
  at(2026, 2, 1, 0, 0, 0, "zed", "登录", "a");
  at(2026, 2, 1, 0, 0, 1, "Amy", "登录", "b");
  at(2026, 2, 1, 0, 0, 2, "amy", "修改密码", "c");
  at(2026, 2, 1, 0, 0, 3, "", "登录", "d");  // a refused sign-in names nobody
  at(2026, 2, 1, 0, 0, 4, "zed", "修改密码", "e");
  auto o = core::GetLogFilterOptions(store()).value();
  // Names differing only in case stay apart, and capitals sort before small letters.
  EXPECT_EQ(o.users, (std::vector<std::string>{"", "Amy", "amy", "zed"}));
  EXPECT_EQ(o.actions, (std::vector<std::string>{"修改密码", "登录"}));
}
