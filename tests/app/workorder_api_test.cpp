// Work-order operations through App::call: the log rows of a repair's whole road, deletion
// by role, and the export read back against the filtered list.
#include <gtest/gtest.h>

#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Each test starts with an administrator signed in and one house, whose id comes from the room
// options. The dialogs are needed by the export test.
class WorkOrderApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    app_->setDialogs(dialogs_);
    ok("SaveHouse", {{{"buildingNo", "5"}, {"unitNo", "2"}, {"roomNo", "1801"}}});
    house_ = ok("RoomOptions")[0]["id"];
  }
  // Log rows after the setup's first administrator and house.
  std::vector<std::string> changes() {
    auto all = logRows();
    return std::vector<std::string>(all.begin() + 2, all.end());
  }
  // Saves an order and returns its id. Without an id in the form a new order is registered; with
  // one, that order is changed.
  int64_t order(const json& in) { return ok("SaveWorkOrder", json::array({in})).get<int64_t>(); }
  int64_t house_ = 0;
};

TEST_F(WorkOrderApiTest, ARepairsRoadWritesOneRowPerStepAndFailuresNone) {
  int64_t a = order({{"houseId", house_}, {"wtype", "水电故障"}, {"content", "漏水"}});
  int64_t b = order({{"location", "3栋大堂"}, {"wtype", "公共设施"}, {"content", "灯不亮"}});
  // The edit keeps the order's number, WX-2026-0001, and is logged as a change instead of a new
  // registration.
  order({{"id", a}, {"houseId", house_}, {"wtype", "门窗损坏"}, {"content", "窗户关不上"}});
  // A name of blanks alone counts as no worker.
  EXPECT_EQ(err("DispatchWorkOrder", {a, " "}), "请选择维修人员");
  ok("DispatchWorkOrder", {a, " 李师傅 "});
  // Order b was never dispatched: starting it names the worker and skips that step.
  ok("StartWorkOrder", {b, "张师傅"});
  // The day before registration is refused. The message shows the registration time without its
  // seconds.
  EXPECT_EQ(err("FinishWorkOrder", {a, "已修复", "", "2026-11-05 10:00:00"}),
            "完工时间不能早于登记时间（2026-11-06 08:30）");
  // An empty finish time means now, so the order gets the clock's 08:30:15.
  ok("FinishWorkOrder", {a, "更换合页", "合页 2 个", ""});
  // An order already in repair can still be rejected, and a rejected one can then be deleted.
  ok("RejectWorkOrder", {b, " 业主取消报修，无需上门维修 "});
  auto got = ok("GetWorkOrder", {a});
  EXPECT_EQ(got["status"], "已完成");
  EXPECT_EQ(got["roomText"], "5栋2单元1801");
  EXPECT_EQ(got["finishTime"], "2026-11-06 08:30:15");
  ok("DeleteWorkOrder", {b});
  EXPECT_EQ(err("GetWorkOrder", {b}), "工单不存在");
  // Eight rows for the eight changes that succeeded; the refused calls and the lookups add none.
  // The worker's name and the reason are logged as they were passed, blanks included. Saving names
  // the order by number and place, the later steps only by id.
  EXPECT_EQ(changes(), (std::vector<std::string>{
                           "登记报修工单|WX-2026-0001 5栋2单元1801||admin|管理员|成功",
                           "登记报修工单|WX-2026-0002 3栋大堂||admin|管理员|成功",
                           "修改报修工单|WX-2026-0001 5栋2单元1801||admin|管理员|成功",
                           "工单派单|工单 ID 1|维修人： 李师傅 |admin|管理员|成功",
                           "工单接单|工单 ID 2|维修人：张师傅|admin|管理员|成功",
                           "工单完工|工单 ID 1||admin|管理员|成功",
                           "工单驳回|工单 ID 2| 业主取消报修，无需上门维修 |admin|管理员|成功",
                           "删除工单|工单 ID 2||admin|管理员|成功",
                       }));
}

TEST_F(WorkOrderApiTest, OnlyAnAdministratorDeletesACompletedOrder) {
  int64_t done = order({{"location", "大堂"}, {"wtype", "其他"}, {"content", "x"}});
  ok("DispatchWorkOrder", {done, "李师傅"});
  ok("FinishWorkOrder", {done, "已修复", "", ""});
  int64_t open = order({{"location", "大堂"}, {"wtype", "其他"}, {"content", "y"}});
  signInAs("worker", "工程维修");
  // The refusal depends on both role and status: the same worker may delete the open order right
  // after it, and the administrator may delete the finished one.
  EXPECT_EQ(err("DeleteWorkOrder", {done}), "已完成工单不允许删除，请联系管理员处理");
  ok("DeleteWorkOrder", {open});
  ok("Login", {"admin", "admin123"});
  ok("DeleteWorkOrder", {done});
  EXPECT_EQ(ok("ListWorkOrders", {{{"page", 1}, {"size", 10}}})["total"], 0);
}

TEST_F(WorkOrderApiTest, ExportHoldsEveryFilteredOrderInListOrder) {
  int64_t a = order({{"houseId", house_},
                     {"wtype", "水电故障"},
                     {"content", "漏水"},
                     {"urgent", "紧急"},
                     {"phone", "13800001111"}});
  order({{"location", "3栋大堂"}, {"wtype", "公共设施"}, {"content", "灯不亮"}});
  order({{"location", "地库"}, {"wtype", "其他"}, {"content", "积水 100%"}});
  ok("DispatchWorkOrder", {a, "李师傅"});
  // The paging must be ignored, since page 2 of a single match would be empty. The house order
  // does not match, although its displayed room, 5栋2单元1801, contains 栋 too.
  json filter = {{"page", 2}, {"size", 1}, {"keyword", "栋"}};
  auto wb = workbook("ExportWorkOrders", json::array({filter}), "wo.xlsx");
  EXPECT_EQ(dialogs_->suggested, "报修工单.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"工单"}));
  ASSERT_EQ(wb["rows"].size(), 2u);  // the keyword matches the public-area location only
  std::vector<std::string> headers;
  for (const auto& cell : wb["rows"][0]) headers.push_back(cell[0]);
  EXPECT_EQ(headers,
            (std::vector<std::string>{"工单号", "房号/位置", "报修类型", "报修内容", "紧急程度",
                                      "联系电话", "状态", "维修人员", "派单时间", "维修结果",
                                      "使用材料", "完工时间", "驳回原因", "登记时间"}));
  EXPECT_EQ(wb["rows"][1][0][0], "WX-2026-0002");
  EXPECT_EQ(wb["rows"][1][1][0], "3栋大堂");

  // A size of 0 asks for the whole list, so sheet and list can be compared row by row, order
  // included.
  wb = workbook("ExportWorkOrders", {{{"size", 0}}}, "wo.xlsx");
  auto list = ok("ListWorkOrders", {{{"size", 0}}})["list"];
  ASSERT_EQ(wb["rows"].size(), list.size() + 1);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(wb["rows"][i + 1][0][0], list[i]["orderNo"]);
    EXPECT_EQ(wb["rows"][i + 1][6][0], list[i]["status"]);
  }
  EXPECT_EQ(wb["rows"][1][0][0], "WX-2026-0003");  // 待派单 before 维修中
  // The dispatched order comes last although it is urgent: status decides the order before urgency
  // does.
  EXPECT_EQ(wb["rows"][3][7][0], "李师傅");
  EXPECT_EQ(wb["rows"][3][4][0], "紧急");
  // The administrator, the house, three orders and one dispatch make six.
  EXPECT_EQ(logRows().size(), 6u);  // exports write no row
}

}  // namespace
