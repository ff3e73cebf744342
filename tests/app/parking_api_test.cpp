// Parking and vehicle operations through App::call: the log rows, the renewal's handler and
// the two exports read back.
#include <gtest/gtest.h>

#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Dates in these tests are judged against the fixture's today, 2026-11-06, on which the expiry
// states and renewal results depend.
class ParkingApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    app_->setDialogs(dialogs_);
  }
  // Drops the row that is there before a test makes its own calls.
  std::vector<std::string> changes() {
    auto all = logRows();
    return std::vector<std::string>(all.begin() + 1, all.end());
  }
};

TEST_F(ParkingApiTest, ChangesLogWhatWasSentAndFailuresLogNothing) {
  ok("SaveParking", {{{"code", " A-001 "}, {"ptype", "固定"}, {"rentCents", 15000}}});
  // The code was sent with blanks around it and is stored trimmed, so the bare A-001 is a
  // duplicate.
  EXPECT_EQ(err("SaveParking", {{{"code", "A-001"}}}), "车位编号已存在");
  auto space = ok("ListParkings", {{{"page", 1}, {"size", 10}}})["list"][0];
  EXPECT_EQ(space["code"], "A-001");
  EXPECT_EQ(space["status"], "空闲");

  ok("SaveVehicle", {{{"plateNo", "粤b 12345"},
                      {"ownerName", "李四"},
                      {"parkingId", space["id"]},
                      {"expireDate", "2026-10-01"}}});
  auto car = ok("ListVehicles", {{{"page", 1}, {"size", 10}}})["list"][0];
  // The plate is stored in upper case and without the blank, while the log further down keeps it
  // as typed.
  EXPECT_EQ(car["plateNo"], "粤B12345");
  EXPECT_EQ(car["parkingCode"], "A-001");
  EXPECT_EQ(car["expireState"], "已到期");
  // From 2026-10-01 to 2026-11-06 is 36 days, negative because the date has passed.
  EXPECT_EQ(car["daysLeft"], -36);

  EXPECT_EQ(err("RenewVehicle", {car["id"], 0, 100}), "续费月数需在 1 至 36 个月之间");
  // An expired vehicle is renewed from today, not from its old date: twelve months give
  // 2027-11-06, where counting from 2026-10-01 would give 2027-10-01.
  EXPECT_EQ(ok("RenewVehicle", {car["id"], 12, 15000}), "2027-11-06");
  // The renewal also books its fee as a ledger entry, handled by the signed-in user.
  auto income = ok("ListLedger", {{{"page", 1}, {"size", 10}}});
  ASSERT_EQ(income["total"], 1);
  EXPECT_EQ(income["list"][0]["handler"], "系统管理员");
  EXPECT_EQ(ok("ExpiringVehicles").size(), 0u);

  // A space can't go while a vehicle is bound to it, so the vehicle has to be deleted first.
  EXPECT_EQ(err("DeleteParking", json::array({space["id"]})), "该车位已绑定车辆，不能删除");
  ok("DeleteVehicle", json::array({car["id"]}));
  ok("DeleteParking", json::array({space["id"]}));
  const std::string id = std::to_string(space["id"].get<int64_t>());
  const std::string carId = std::to_string(car["id"].get<int64_t>());
  // Five changes give five rows. The duplicate code, the renewal by 0 months and the blocked
  // delete left none, and the ledger entry of the renewal has no row of its own.
  EXPECT_EQ(changes(),
            (std::vector<std::string>{
                "保存车位| A-001 ||admin|管理员|成功",
                "保存车辆|粤b 12345||admin|管理员|成功",
                "停车续费|车辆 ID " + carId + "|12 个月，至 2027-11-06|admin|管理员|成功",
                "删除车辆|车辆 ID " + carId + "||admin|管理员|成功",
                "删除车位|车位 ID " + id + "||admin|管理员|成功",
            }));
}

TEST_F(ParkingApiTest, ExportsHoldTheFilteredListsInTheirOrder) {
  ok("SaveHouse", {{{"buildingNo", "3"}, {"unitNo", "2"}, {"roomNo", "1801"}}});
  ok("SaveParking",
     {{{"code", "B-001"}, {"ptype", "临时"}, {"area", "地下"}, {"rentCents", 12345}}});
  ok("SaveParking", {{{"code", "A-001"},
                      {"ptype", "固定"},
                      {"area", "地下"},
                      {"houseId", 1},
                      {"remark", "近电梯"}}});
  ok("SaveParking", {{{"code", "C-001"}, {"area", "地面"}}});
  // The ids are literal and follow from the order of the saves: the house is 1 and A-001, the
  // second space saved, is 2.
  ok("SaveVehicle", {{{"plateNo", "粤B12345"},
                      {"color", "白色"},
                      {"vtype", "小型车"},
                      {"ownerName", "李四"},
                      {"phone", "13800000001"},
                      {"parkingId", 2},
                      {"houseId", 1},
                      {"expireDate", "2026-11-09"},
                      {"remark", "访客车"}}});
  ok("SaveVehicle", {{{"plateNo", "粤A54321"}, {"ownerName", "王五"}}});

  // The keyword matches the area, which leaves out C-001 in 地面.
  auto spaces =
      workbook("ExportParkings", {{{"page", 2}, {"size", 1}, {"keyword", "地下"}}}, "spaces.xlsx");
  EXPECT_EQ(dialogs_->suggested, "车位档案.xlsx");
  EXPECT_EQ(spaces["sheets"], json::array({"车位档案"}));
  auto rows = spaces["rows"];
  ASSERT_EQ(rows.size(), 3u);  // header and both underground spaces, whatever the page
  EXPECT_EQ(rows[0], json::parse(R"x([["车位编号","s"],["车位类型","s"],["区域","s"],
      ["绑定房号","s"],["月租金(元)","s"],["状态","s"],["绑定车辆数","s"],["备注","s"]])x"));
  // Spaces are ordered by code, so A-001 precedes B-001 although it was saved later. Its rent was
  // never sent and reads 0, and the bound vehicle is counted.
  EXPECT_EQ(rows[1], json::parse(R"x([["A-001","s"],["固定","s"],["地下","s"],["3栋2单元1801","s"],
      [0,"n"],["在用","s"],[1,"n"],["近电梯","s"]])x"));
  EXPECT_EQ(rows[2][4], json::parse(R"x([123.45,"n"])x"));
  EXPECT_EQ(rows[2][6], json::parse(R"x([0,"n"])x"));

  // Only the owner 李四 matches the keyword, which leaves the header and one row. Its expiry is
  // three days after today, hence 即将到期.
  auto cars = workbook("ExportVehicles", {{{"keyword", "李"}}}, "cars.xlsx");
  EXPECT_EQ(dialogs_->suggested, "车辆登记.xlsx");
  EXPECT_EQ(cars["sheets"], json::array({"车辆登记"}));
  ASSERT_EQ(cars["rows"].size(), 2u);
  EXPECT_EQ(cars["rows"][0][7], json::parse(R"x(["停车到期日","s"])x"));
  EXPECT_EQ(cars["rows"][1], json::parse(R"x([["粤B12345","s"],["白色","s"],["小型车","s"],
      ["李四","s"],["13800000001","s"],["A-001","s"],["3栋2单元1801","s"],["2026-11-09","d"],
      ["即将到期","s"],["访客车","s"]])x"));
  // Exports write no log row.
  EXPECT_EQ(changes().size(), 6u);  // the house and five saves
}

TEST_F(ParkingApiTest, StaffWithParkingOnlyReadsButCannotChange) {
  ok("SaveParking", {{{"code", "A-001"}}});
  // The space has to be saved before this switch, because the clerk can't create one.
  signInAs("clerk", "普通员工", "parking");
  EXPECT_EQ(ok("ListParkings", {{{"page", 1}, {"size", 10}}})["total"], 1);
  EXPECT_EQ(ok("ParkingOptions").size(), 1u);
  ok("ExpiringVehicles");
  ok("ListDict", json::array({"车位类型"}));
  ok("RoomOptions");
  EXPECT_EQ(err("SaveParking", {{{"code", "A-002"}}}), "当前账号仅有查询权限，不能修改数据");
  // No vehicle is stored here, yet the answer is about the permission: the right to change is
  // checked before the record is looked up.
  EXPECT_EQ(err("RenewVehicle", {1, 12, 0}), "当前账号仅有查询权限，不能修改数据");
}

}  // namespace
