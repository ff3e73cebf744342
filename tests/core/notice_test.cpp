// Notices: the derived status around today, the save rules, publisher kept by an edit, and
// the list filters.
#include "core/notice.h"

#include <gtest/gtest.h>

#include "support/fixture.h"

using namespace testing_support;

namespace {

class NoticeTest : public StoreTest {
 protected:
  // A failed ASSERT in here returns from this helper alone, and the calling test carries on. The
  // title is printed to tell which notice was refused.
  void add(const std::string& title, const std::string& type, const std::string& start,
           const std::string& end = "", const std::string& publisher = "物业甲") {
    auto r = core::SaveNotice(
        store(),
        {.title = title, .content = "正文", .ntype = type, .startDate = start, .endDate = end},
        publisher);
    ASSERT_TRUE(r) << title << ": " << (r ? "" : r.error().message);
  }
  // On an error the failure is recorded and an empty list is returned, so callers can loop over
  // it. A following at(0) would then throw instead of reading past the end.
  core::ListResult<core::Notice> list(const core::Query& q) {
    auto r = core::ListNotices(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r.value_or(core::ListResult<core::Notice>{});
  }
  // Joins the titles in list order with single spaces, so one string comparison checks both which
  // notices match and how they are sorted.
  std::string titles(const core::Query& q) {
    std::string out;
    for (const auto& n : list(q).list) out += (out.empty() ? "" : " ") + n.title;
    return out;
  }
};

// Both dates are inclusive: a notice that starts and ends on 11-06 is in force on 11-06, and one
// that ended on 11-05 has expired. An empty end date leaves it open-ended.
TEST_F(NoticeTest, StatusAroundToday) {
  // Today is 2026-11-06.
  struct Case {
    const char* start;
    const char* end;
    const char* status;
  } cases[] = {
      {"2026-11-07", "", "未生效"},           {"2026-11-06", "2026-11-06", "有效"},
      {"2026-11-05", "2026-11-05", "已失效"}, {"2026-10-27", "", "有效"},
      {"2026-11-05", "2026-11-07", "有效"},   {"2026-11-07", "2026-11-08", "未生效"},
  };
  for (const auto& k : cases) {
    add(std::string(k.start) + "~" + k.end, "通知", k.start, k.end);
    // Index 0 is the notice just saved, because the list puts the latest saved first, whatever the
    // start dates: the 10-27 notice comes ahead of those starting on 11-07.
    EXPECT_EQ(list({}).list.at(0).status, k.status) << k.start << " " << k.end;
  }
  // The same notices a day later.
  clock_->advance(86400);
  // Nothing is saved again after the clock moves, so a changed status shows that it is worked out
  // on reading. With six notices in reverse order, row i belongs to case 5 - i.
  auto rows = list({}).list;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].status, "有效");    // 11-07 .. 11-08
  EXPECT_EQ(rows[4].status, "已失效");  // 11-06 .. 11-06
  EXPECT_EQ(rows[5].status, "有效");    // 11-07 open-ended
}

TEST_F(NoticeTest, SaveRulesAndEditsKeepThePublisher) {
  // The case with an end date of 2026-11-05 and no start date is refused because an empty start
  // becomes today, 2026-11-06, before the two are compared.
  struct Case {
    core::Notice in;
    const char* message;
  } cases[] = {
      {{.title = " ", .content = "x"}, "请填写公告标题"},
      {{.title = "停水", .content = " \n "}, "请填写公告正文"},
      {{.title = "停水", .content = "x", .endDate = "2026-11-05"}, "失效日期不能早于生效日期"},
      {{.title = "停水", .content = "x", .startDate = "2026-11-10", .endDate = "2026-11-09"},
       "失效日期不能早于生效日期"},
      {{.id = 5, .title = "停水", .content = "x"}, "公告不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::SaveNotice(store(), k.in, "物业甲");
    ASSERT_FALSE(r) << k.message;
    EXPECT_EQ(r.error().message, k.message);
  }
  // A refused save leaves no row behind. The edit of id 5 was not turned into an insert either.
  EXPECT_EQ(list({}).total, 0);

  // Surrounding blanks go but the line break inside the text stays. The fields left out are filled
  // in: type 通知, today as the start, and the publisher from the argument.
  ASSERT_TRUE(core::SaveNotice(store(), {.title = " 停水通知 ", .content = " 明日停水\n请储水 "},
                               "物业甲"));
  auto n = list({}).list.at(0);
  EXPECT_EQ(n.title, "停水通知");
  EXPECT_EQ(n.content, "明日停水\n请储水");
  EXPECT_EQ(n.ntype, "通知");
  EXPECT_EQ(n.startDate, "2026-11-06");
  EXPECT_EQ(n.endDate, "");
  EXPECT_EQ(n.publisher, "物业甲");
  EXPECT_EQ(n.publishedAt, "2026-11-06 08:30:15");

  // Moves the clock to 09:30:15, so a publishing time rewritten by the edit would differ from the
  // 08:30:15 expected below.
  clock_->advance(3600);
  n.ntype = "停水停电";
  n.endDate = "2026-11-06";
  // The edit offers two other publishers, 乙 in the notice and 物业乙 as the argument, and a false
  // time. None of them may replace what the first save stored.
  n.publisher = "乙";
  n.publishedAt = "x";
  ASSERT_TRUE(core::SaveNotice(store(), n, "物业乙"));
  auto e = list({}).list.at(0);
  EXPECT_EQ(e.ntype, "停水停电");
  EXPECT_EQ(e.endDate, "2026-11-06");
  EXPECT_EQ(e.publisher, "物业甲");
  EXPECT_EQ(e.publishedAt, "2026-11-06 08:30:15");

  ASSERT_TRUE(core::DeleteNotice(store(), e.id));
  EXPECT_EQ(core::DeleteNotice(store(), e.id).error().message, "公告不存在");
}

// The keyword reaches the publisher too: 财务 appears in no title and finds 缴费 through 财务乙. The date
// range is compared with the start date, and page 2 of size 2 holds the third notice.
TEST_F(NoticeTest, FiltersOnTypeKeywordAndEffectiveDate) {
  add("停水", "停水停电", "2026-10-01", "2026-12-31");
  add("缴费", "缴费提醒", "2026-11-01", "", "财务乙");
  add("活动", "社区活动", "2026-11-20");
  struct Case {
    core::Query q;
    const char* titles;
  } cases[] = {
      {{}, "活动 缴费 停水"},
      {{.status = "停水停电"}, "停水"},
      {{.status = "有效"}, ""},  // the field carries the type, not the derived status
      {{.keyword = "财务"}, "缴费"},
      {{.from = "2026-11-01", .to = "2026-11-30"}, "活动 缴费"},  // in force, but effective earlier
      {{.page = 2, .size = 2}, "停水"},
  };
  for (const auto& k : cases) EXPECT_EQ(titles(k.q), k.titles) << k.q.status << k.q.keyword;
}

}  // namespace
