// Notice operations through App::call: the publisher, the log rows and the export.
#include <gtest/gtest.h>

#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// The setup signs in the administrator whose display name, 系统管理员, the tests expect as publisher.
class NoticeApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    app_->setDialogs(dialogs_);
  }
};

TEST_F(NoticeApiTest, PublishedBySignedInUserWithItsLogRows) {
  // The sent publisher must be ignored in favour of the signed-in user, and an empty type becomes
  // 通知.
  ok("SaveNotice", {{{"title", " 停水通知 "},
                     {"content", "<b>明日</b>停水"},
                     {"publisher", "冒名"},
                     {"ntype", ""}}});
  auto n = ok("ListNotices", {{{"page", 1}, {"size", 10}}})["list"][0];
  EXPECT_EQ(n["publisher"], "系统管理员");
  EXPECT_EQ(n["ntype"], "通知");
  EXPECT_EQ(n["status"], "有效");
  EXPECT_EQ(n["content"], "<b>明日</b>停水");  // stored as typed; the page shows it as text
  // The listed notice is sent back whole with a new title; the id it carries makes this an edit
  // instead of a second notice.
  n["title"] = "停水通知（更新）";
  ok("SaveNotice", json::array({n}));
  // A body of blanks counts as empty.
  EXPECT_EQ(err("SaveNotice", {{{"title", "x"}, {"content", " "}}}), "请填写公告正文");
  ok("DeleteNotice", json::array({n["id"]}));
  auto rows = logRows();
  // The first row, from before the test's calls, is skipped. The publish row keeps the title as
  // sent, blanks included, and the refused save has no row.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
            (std::vector<std::string>{
                "发布公告| 停水通知 ||admin|管理员|成功",
                "修改公告|停水通知（更新）||admin|管理员|成功",
                "删除公告|公告 ID 1||admin|管理员|成功",
            }));
}

TEST_F(NoticeApiTest, ExportHoldsEveryFilteredNotice) {
  ok("SaveNotice", {{{"title", "停水"},
                     {"content", "a"},
                     {"ntype", "停水停电"},
                     {"startDate", "2026-11-01"},
                     {"endDate", "2026-11-05"}}});
  ok("SaveNotice", {{{"title", "缴费"}, {"content", "b"}, {"ntype", "缴费提醒"}}});
  ok("SaveNotice",
     {{{"title", "停电"}, {"content", "c"}, {"ntype", "停水停电"}, {"startDate", "2026-12-01"}}});
  // The status filter also takes a notice type: 停水停电 picks the first and third notices. Page and
  // size are ignored, so both are exported.
  auto wb =
      workbook("ExportNotices", {{{"page", 2}, {"size", 1}, {"status", "停水停电"}}}, "n.xlsx");
  EXPECT_EQ(dialogs_->suggested, "公告通知.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"公告通知"}));
  EXPECT_EQ(wb["rows"][0], json::parse(R"x([["标题","s"],["类型","s"],["正文","s"],
      ["生效日期","s"],["失效日期","s"],["发布人","s"],["发布时间","s"],["状态","s"]])x"));
  ASSERT_EQ(wb["rows"].size(), 3u);
  // The notice saved last comes first. Its start date is after the test's today, 2026-11-06, so it
  // reads 未生效, and the missing end date is an empty cell.
  EXPECT_EQ(wb["rows"][1], json::parse(R"x([["停电","s"],["停水停电","s"],["c","s"],
      ["2026-12-01","d"],[null,"n"],["系统管理员","s"],["2026-11-06 08:30:15","d"],["未生效","s"]])x"));
  // This notice ended on 2026-11-05, one day before today, so it has expired.
  EXPECT_EQ(wb["rows"][2][7][0], "已失效");
}

}  // namespace
