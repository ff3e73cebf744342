// Visitor operations through App::call: the registrar of a visit, the log rows and the export.
#include <gtest/gtest.h>

#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Each test starts with an administrator signed in and one house, 5栋1801. These two steps account
// for the first two log rows.
class VisitorApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    app_->setDialogs(dialogs_);
    ok("SaveHouse", {{{"buildingNo", "5"}, {"roomNo", "1801"}}});
    house_ = ok("RoomOptions")[0]["id"];
  }
  // Builds the complete form as the page sends it. Id 0 registers a new visit and any other id
  // edits that one. The registrar is sent empty, so the name found later must come from the
  // session.
  json visitor(int64_t id, const std::string& name, const std::string& leave = "") {
    return {{"id", id},
            {"name", name},
            {"phone", ""},
            {"houseId", house_},
            {"hostName", "王芳"},
            {"reason", "探亲"},
            {"visitTime", "2026-11-06 08:00:00"},
            {"leaveTime", leave},
            {"registrar", ""},
            {"roomText", "5栋1801"}};
  }
  int64_t house_ = 0;
};

TEST_F(VisitorApiTest, TheRegistrarIsWhoRegisteredTheVisitEvenAfterAnotherEdits) {
  ok("SaveVisitor", json::array({visitor(0, "张三")}));
  auto v = ok("ListVisitors", {{{"page", 1}, {"size", 10}}})["list"][0];
  EXPECT_EQ(v["registrar"], "系统管理员");
  const int64_t id = v["id"];

  signInAs("clerk", "收费员");
  ok("SaveVisitor", json::array({visitor(id, "张三丰", "2026-11-06 09:00:00")}));
  // An empty time means now: the clock's 08:30:15 replaces the 09:00:00 that the edit had stored.
  ok("SetVisitorLeave", {id, ""});
  v = ok("ListVisitors", {{{"page", 1}, {"size", 10}}})["list"][0];
  EXPECT_EQ(v["name"], "张三丰");
  EXPECT_EQ(v["registrar"], "系统管理员");
  EXPECT_EQ(v["leaveTime"], "2026-11-06 08:30:15");
  ok("SaveVisitor", json::array({visitor(0, "李四")}));
  // Both visits have the same visit time, so the one registered later comes first.
  EXPECT_EQ(ok("ListVisitors", {{{"page", 1}, {"size", 1}}})["list"][0]["registrar"], "clerk名");
  ok("DeleteVisitor", {id});
  EXPECT_EQ(err("DeleteVisitor", {id}), "访客记录不存在");

  auto rows = logRows();
  // Skips the rows of the setup. The second, refused deletion adds none.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.end()),
            (std::vector<std::string>{
                "访客登记|张三|5栋1801|admin|管理员|成功",
                "新增账号|clerk|角色：收费员|admin|管理员|成功",
                "登录|系统登录||clerk|收费员|成功",
                "访客登记|张三丰|5栋1801|clerk|收费员|成功",
                "访客离开登记|访客 ID 1||clerk|收费员|成功",
                "访客登记|李四|5栋1801|clerk|收费员|成功",
                "删除访客|访客 ID 1||clerk|收费员|成功",
            }));
}

TEST_F(VisitorApiTest, ExportHoldsEveryFilteredVisitor) {
  ok("SaveVisitor", json::array({visitor(0, "张三", "2026-11-06 09:00:00")}));
  ok("SaveVisitor", json::array({visitor(0, "李四")}));
  ok("SaveVisitor", json::array({visitor(0, "王五")}));
  // The status filter applies, but the paging does not: page 2 of size 1 would hold a single
  // visitor, while the sheet has both who are still present. 张三 has a leave time and drops out.
  auto wb = workbook("ExportVisitors", {{{"page", 2}, {"size", 1}, {"status", "在场"}}}, "v.xlsx");
  EXPECT_EQ(dialogs_->suggested, "访客登记.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"访客登记"}));
  EXPECT_EQ(wb["rows"][0], json::parse(R"x([["访客姓名","s"],["联系电话","s"],["来访房号","s"],
      ["被访业主","s"],["来访事由","s"],["来访时间","s"],["离开时间","s"],["状态","s"],
      ["登记人","s"]])x"));
  ASSERT_EQ(wb["rows"].size(), 3u);
  EXPECT_EQ(wb["rows"][1][0][0], "王五");
  EXPECT_EQ(wb["rows"][2][0][0], "李四");
  EXPECT_EQ(wb["rows"][2][2][0], "5栋1801");
  EXPECT_EQ(wb["rows"][2][7][0], "在场");
  EXPECT_EQ(wb["rows"][2][8][0], "系统管理员");
}

}  // namespace
