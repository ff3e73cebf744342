/*
 * Tests the house and owner calls from the outside: each test sends named operations with JSON
 * arguments and compares the reply, the refusal text, the log rows or the exported workbook. The
 * fixture starts the app and creates an admin, and a test may then sign in as somebody else. Log
 * checks work by difference: newLogRows remembers a position in the log, so one call discards what
 * the preparation wrote and the next shows what was added since.
 */
#include <gtest/gtest.h>

#include "excel/xlsx_reader.h"
#include "support/dialogs.h"
#include "support/fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

class HouseApiTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
  }
  // Log rows written since the last call.
  std::vector<std::string> newLogRows() {
    // Relies on the log only growing, oldest row first: with 2 rows seen and 8 in the log it
    // returns those at index 2 to 7 and moves seen_ to 8.
    auto rows = logRows();
    std::vector<std::string> out(rows.begin() + static_cast<long>(seen_), rows.end());
    seen_ = rows.size();
    return out;
  }
  // Takes the first entry without looking at the total, so exactly one house must be stored when
  // this is called.
  int64_t onlyHouseId() { return ok("ListHouses", json::array({json::object()}))["list"][0]["id"]; }
  size_t seen_ = 0;
};

using Rows = std::vector<std::string>;

}  // namespace

TEST_F(HouseApiTest, ChangesWriteTheirLogRowsWithArgumentsAsReceived) {
  newLogRows();
  ok("SaveHouse", {{{"buildingNo", " 3"}, {"unitNo", ""}, {"roomNo", "1801"}}});
  int64_t id = onlyHouseId();
  ok("SaveHouse", {{{"id", id}, {"buildingNo", "3"}, {"unitNo", "2"}, {"roomNo", "1801"}}});
  EXPECT_EQ(err("SaveHouse", {{{"buildingNo", "3"}}}), "楼栋与房号为必填项");
  ok("SaveOwner", {{{"houseId", id}, {"name", " 王五 "}}});
  int64_t owner = ok("ListOwners", json::array({json::object()}))["list"][0]["id"];
  ok("SaveOwner", {{{"id", owner}, {"houseId", id}, {"name", "王五"}}});
  EXPECT_EQ(err("SaveOwner", {{{"houseId", id}, {"name", "赵六"}}}),
            "该房屋已登记主业主，同一房屋只能有一名主业主");
  ok("DeleteOwner", {owner});
  EXPECT_EQ(err("DeleteOwner", {owner}), "业主档案不存在或已被删除");
  ok("DeleteHouse", {id});
  EXPECT_EQ(err("DeleteHouse", {id}), "房屋不存在或已被删除");

  // Starts with a bar because the field before it, which an import fills with its counts, is empty
  // in these rows; the text in front ends in a bar too, giving two in a row.
  auto who = "|admin|管理员|成功";
  std::string sid = std::to_string(id), oid = std::to_string(owner);
  // Ten calls leave six rows, as the four refused ones log nothing. Saves log the text as it was
  // sent: the space before 3 stays, and the blank unit still leaves its 单元, unlike the roomText of
  // the lists.
  EXPECT_EQ(newLogRows(), (Rows{
                              std::string("新增房屋| 3栋单元1801|") + who,
                              std::string("修改房屋|3栋2单元1801|") + who,
                              std::string("登记业主| 王五 |") + who,
                              std::string("修改业主|王五|") + who,
                              "删除业主|业主 ID " + oid + "|" + who,
                              "删除房屋|房屋 ID " + sid + "|" + who,
                          }));
}

TEST_F(HouseApiTest, ReadsCarryEveryKeyAndWriteNoLog) {
  ok("SaveHouse", {{{"buildingNo", "A"}, {"roomNo", "101"}, {"area", 90.25}}});
  int64_t id = onlyHouseId();
  ok("SaveOwner",
     {{{"houseId", id}, {"name", "甲"}, {"phone", "13800138000"}, {"resident", true}}});
  newLogRows();

  json houses = ok("ListHouses", {{{"page", 1}, {"size", 20}}});
  EXPECT_EQ(houses["total"], 1);
  // The whole object is compared, so a key added, dropped or renamed fails here. It also fixes the
  // defaults of fields the save left out, such as 住宅 and 空置.
  EXPECT_EQ(houses["list"][0], json({{"id", id},
                                     {"buildingNo", "A"},
                                     {"unitNo", ""},
                                     {"roomNo", "101"},
                                     {"roomText", "A栋101"},
                                     {"area", 90.25},
                                     {"propertyType", "住宅"},
                                     {"status", "空置"},
                                     {"handoverDate", ""},
                                     {"remark", ""},
                                     {"ownerName", "甲"},
                                     {"ownerPhone", "13800138000"},
                                     {"ownerCount", 1},
                                     {"createdAt", "2026-11-06 08:30:15"}}));

  json owners = ok("ListOwners", json::array({json::object()}));
  EXPECT_EQ(owners["list"][0]["roomText"], "A栋101");
  EXPECT_EQ(owners["list"][0]["resident"], true);
  EXPECT_EQ(owners["list"][0]["attachments"], "[]");
  EXPECT_EQ(owners["list"][0].size(), 13u);

  EXPECT_EQ(ok("HouseBuildings"), json({"A"}));
  EXPECT_EQ(ok("RoomOptions"), json({{{"id", id},
                                      {"roomText", "A栋101"},
                                      {"area", 90.25},
                                      {"owner", "甲"},
                                      {"status", "空置"}}}));
  EXPECT_EQ(ok("ListHouses", json::array()), houses);  // a missing query is the empty one
  EXPECT_TRUE(newLogRows().empty());
}

TEST_F(HouseApiTest, GuardsPerRole) {
  const json house = json{{"buildingNo", "1"}, {"roomNo", "101"}};
  const std::string noPage = "当前账号没有该功能的访问权限";
  const std::string readOnly = "当前账号仅有查询权限，不能修改数据";
  // read and write are the expected errors, empty where the call must succeed. Cashier and
  // engineer have no perms entry yet can read, so their role alone gives that; 普通员工 depends on the
  // pages listed.
  struct Case {
    std::string user, role, perms, read, write;
  } cases[] = {
      {"cashier", "收费员", "", "", ""},
      {"engineer", "工程维修", "", "", readOnly},
      {"viewer", "普通员工", "houses", "", readOnly},
      {"clerk", "普通员工", "fees", noPage, noPage},
  };
  for (const auto& c : cases) {
    signInAs(c.user, c.role, c.perms);
    auto r = call("ListOwners", "[{}]");
    EXPECT_EQ(r.error, c.read) << c.user;
    r = call("SaveHouse", json::array({house}).dump());
    EXPECT_EQ(r.error, c.write) << c.user;
    // Removing the house again keeps the table empty, which onlyHouseId needs and which lets the
    // next user send the same house.
    if (r.ok) ok("DeleteHouse", {onlyHouseId()});
    EXPECT_TRUE(call("RoomOptions").ok) << c.user;  // any signed-in user
  }
  ok("Logout");
  EXPECT_EQ(err("RoomOptions"), "登录状态已失效，请重新登录");
  // No house is left at this point, so the answer shows that the session is checked before the
  // house.
  EXPECT_EQ(err("SaveOwner", {{{"houseId", 1}, {"name", "甲"}}}), "登录状态已失效，请重新登录");
}

TEST_F(HouseApiTest, ExportsWriteEveryMatchingRowInListOrder) {
  auto dialogs = std::make_shared<ScriptedDialogs>();
  app_->setDialogs(dialogs);
  // 10, 2, A is both the order of saving and the plain text order, so the expected A, 2, 10 can
  // come from neither.
  for (const char* b : {"10", "2", "A"})
    ok("SaveHouse", {{{"buildingNo", b},
                      {"unitNo", "1"},
                      {"roomNo", "101"},
                      {"area", 88.5},
                      {"status", "已入住"},
                      {"remark", "备"}}});
  ok("SaveHouse", {{{"buildingNo", "2"}, {"roomNo", "9"}, {"status", "出租"}}});
  // The list order decides who gets which house: entry 0 is A栋1单元101 and entry 1 is 2栋9, whose
  // blank unit sorts ahead of unit 1.
  auto list = ok("ListHouses", json::array({json::object()}))["list"];
  ok("SaveOwner", {{{"houseId", list[0]["id"]},
                    {"name", "甲"},
                    {"phone", "13800138000"},
                    {"idCard", "11010519491231002X"},
                    {"moveInDate", "2026-01-01"},
                    {"remark", "r"},
                    {"resident", true}}});
  ok("SaveOwner",
     {{{"houseId", list[1]["id"]}, {"name", "乙"}, {"relation", "租户"}, {"resident", false}}});
  newLogRows();

  // a paged, filtered query: the export keeps the filter and drops the paging
  const json query = json::array({{{"page", 3}, {"size", 1}, {"status", "已入住"}}});
  EXPECT_EQ(ok("ExportHouses", query), "");  // cancelled
  EXPECT_EQ(dialogs->suggested, "房屋档案.xlsx");

  dialogs->answer = (dir_.path() / "houses").string();
  std::string path = ok("ExportHouses", query);
  EXPECT_EQ(path, dialogs->answer + ".xlsx");
  json wb = ReadXlsx(path);
  EXPECT_EQ(wb["sheets"], json({"房屋档案"}));
  // Header plus the three occupied houses. Page 3 of size 1 would have left a single row, and the
  // rented 2栋9 is filtered out.
  ASSERT_EQ(wb["rows"].size(), 4u);
  // Each cell is a pair of value and type, of which this takes the value. It holds wb by
  // reference, so once wb is reassigned below it reads the owner workbook.
  auto value = [&](size_t r, size_t col) { return wb["rows"][r][col][0]; };
  json header = json::array();
  for (const auto& cell : wb["rows"][0]) header.push_back(cell[0]);
  EXPECT_EQ(header, json({"楼栋", "单元", "房号", "建筑面积(㎡)", "房屋性质", "房屋状态", "主业主",
                          "联系电话", "交付日期", "备注"}));
  EXPECT_EQ(value(1, 0), "A");
  EXPECT_EQ(value(2, 0), "2");
  EXPECT_EQ(value(3, 0), "10");
  EXPECT_EQ(wb["rows"][1][3], json({88.5, "n"}));
  EXPECT_EQ(value(1, 5), "已入住");
  EXPECT_EQ(value(1, 6), "甲");
  EXPECT_EQ(value(1, 7), "13800138000");
  EXPECT_EQ(value(1, 9), "备");

  dialogs->answer = (dir_.path() / "owners.xlsx").string();
  path = ok("ExportOwners", json::array({{{"page", 2}, {"size", 1}}}));
  EXPECT_EQ(dialogs->suggested, "业主档案.xlsx");
  wb = ReadXlsx(path);
  EXPECT_EQ(wb["sheets"], json({"业主档案"}));
  ASSERT_EQ(wb["rows"].size(), 3u);
  header = json::array();
  for (const auto& cell : wb["rows"][0]) header.push_back(cell[0]);
  EXPECT_EQ(header, json({"房号", "姓名", "联系电话", "身份证号", "与业主关系", "入住日期",
                          "是否常住", "备注", "登记时间"}));
  EXPECT_EQ(value(1, 0), "A栋1单元101");
  EXPECT_EQ(value(1, 1), "甲");
  EXPECT_EQ(value(1, 3), "11010519491231002X");
  EXPECT_EQ(value(1, 4), "主业主");
  EXPECT_EQ(value(1, 5), "2026-01-01");
  EXPECT_EQ(value(1, 6), "是");
  EXPECT_EQ(value(1, 8), "2026-11-06 08:30:15");
  EXPECT_EQ(value(2, 0), "2栋9");
  EXPECT_EQ(value(2, 6), "否");

  EXPECT_TRUE(newLogRows().empty());  // these exports write no log row, saved or cancelled
}
