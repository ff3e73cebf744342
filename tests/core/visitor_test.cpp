// Visitors: the save rules, the registrar an edit keeps or names, leave times and the list filters.
#include "core/visitor.h"

#include <gtest/gtest.h>

#include "core/house.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Every test starts with two rooms in the store, their ids in h5 and h12. The expected times rest
// on the fixture's clock reading 2026-11-06 08:30:15.
class VisitorTest : public StoreTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::SaveHouse(store(), {.buildingNo = "5", .unitNo = "2", .roomNo = "1801"}));
    ASSERT_TRUE(core::SaveHouse(store(), {.buildingNo = "12", .roomNo = "302"}));
    auto rooms = core::RoomOptions(store());
    // The saves above are checked only for success, so the ids are looked up by room text. Any
    // text other than the first lands in h12, so a third house saved here could overwrite it
    // unnoticed.
    for (const auto& r : *rooms) (r.roomText == "5栋2单元1801" ? h5 : h12) = r.id;
  }
  // ASSERT_TRUE returns from this helper only: after a refused save the calling test goes on, with
  // the failure recorded.
  void add(const std::string& name, int64_t house, const std::string& visit,
           const std::string& leave = "", const std::string& phone = "") {
    auto r = core::SaveVisitor(store(), {.name = name,
                                         .phone = phone,
                                         .houseId = house,
                                         .hostName = "王芳",
                                         .reason = "探亲访友",
                                         .visitTime = visit,
                                         .leaveTime = leave,
                                         .registrar = "门岗甲"});
    ASSERT_TRUE(r) << name << ": " << (r ? "" : r.error().message);
  }
  // A fatal assertion needs a void function, so a refused query is recorded with EXPECT and yields
  // an empty result, on which the tests' at(0) throws.
  core::ListResult<core::Visitor> list(const core::Query& q) {
    auto r = core::ListVisitors(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r.value_or(core::ListResult<core::Visitor>{});
  }
  // Joins the names in list order, so one string comparison checks both which rows came back and
  // their order.
  std::string names(const core::Query& q) {
    std::string out;
    for (const auto& v : list(q).list) out += (out.empty() ? "" : " ") + v.name;
    return out;
  }
  int64_t h5 = 0, h12 = 0;
};

// The first row breaks the name, time and house rules together and the second the last two, which
// pins the order name, visit time, house. A phone of blanks is refused, while the empty phone that
// add() sends by default is accepted.
TEST_F(VisitorTest, SaveRefusesInTheRuleOrder) {
  struct Case {
    core::Visitor in;
    const char* message;
  } cases[] = {
      {{.name = " ", .houseId = 0}, "请填写访客姓名"},
      {{.name = "张三", .houseId = 0, .visitTime = " "}, "请填写来访时间"},
      {{.name = "张三", .houseId = 0, .visitTime = "2026-11-06 08:00:00"}, "请选择来访房号"},
      {{.name = "张三", .phone = "12800001111", .houseId = 1, .visitTime = "x"},
       "访客手机号格式不正确"},
      {{.name = "张三", .phone = "   ", .houseId = 1, .visitTime = "x"}, "访客手机号格式不正确"},
      {{.id = 77, .name = "张三", .houseId = 1, .visitTime = "x"}, "访客记录不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::SaveVisitor(store(), k.in);
    ASSERT_FALSE(r) << k.message;
    EXPECT_EQ(r.error().message, k.message);
  }
  EXPECT_EQ(list({}).total, 0);
}

TEST_F(VisitorTest, AnEditKeepsTheRegistrarAndStoresTrimmedNames) {
  add(" 张三 ", h5, "2026-11-06 08:00:00", "", " 13800001111 ");
  auto v = list({}).list.at(0);
  EXPECT_EQ(v.name, "张三");
  EXPECT_EQ(v.phone, "13800001111");
  EXPECT_EQ(v.roomText, "5栋2单元1801");
  EXPECT_EQ(v.state, "在场");
  EXPECT_EQ(v.registrar, "门岗甲");
  EXPECT_EQ(v.createdAt, "2026-11-06 08:30:15");

  // v still carries the id read from the list, so saving it updates that record instead of adding
  // another.
  v.name = "张三丰";
  v.houseId = h12;
  v.hostName = " 李四 ";
  v.leaveTime = "2026-11-06 10:00:00";
  v.registrar = " ";
  ASSERT_TRUE(core::SaveVisitor(store(), v));
  auto e = list({}).list.at(0);
  EXPECT_EQ(e.name, "张三丰");
  EXPECT_EQ(e.roomText, "12栋302");
  EXPECT_EQ(e.hostName, "李四");
  // The test never writes the state: v still says 在场 when it is saved, and the leave time alone
  // turns it into 已离开.
  EXPECT_EQ(e.state, "已离开");
  EXPECT_EQ(e.registrar, "门岗甲");
}

TEST_F(VisitorTest, AnEditNamingARegistrarStoresIt) {
  add("张三", h5, "2026-11-06 08:00:00");
  struct Case {
    const char* sent;
    const char* stored;
  } cases[] = {
      {"", "门岗甲"},         {" ", "门岗甲"}, {"门岗乙", "门岗乙"},
      {" 门岗丙 ", "门岗丙"}, {"", "门岗丙"},  {"\u3000", "门岗丙"},
  };
  // The rows act on one record in sequence, so their order matters: blanks keep whatever the row
  // before left, first 门岗甲 and later 门岗丙. The last row sends U+3000, the ideographic space, which
  // counts as blank too.
  for (const auto& k : cases) {
    auto v = list({}).list.at(0);
    v.registrar = k.sent;
    ASSERT_TRUE(core::SaveVisitor(store(), v)) << k.sent;
    EXPECT_EQ(list({}).list.at(0).registrar, k.stored) << "sent \"" << k.sent << "\"";
  }
}

TEST_F(VisitorTest, LeaveOverwritesAndDefaultsToNow) {
  add("张三", h5, "2026-11-06 08:00:00");
  int64_t id = list({}).list.at(0).id;
  ASSERT_TRUE(core::SetVisitorLeave(store(), id, " "));
  EXPECT_EQ(list({}).list.at(0).leaveTime, "2026-11-06 08:30:15");
  // A second call replaces the time already stored instead of being refused.
  ASSERT_TRUE(core::SetVisitorLeave(store(), id, "2026-11-06 09:00:00"));
  EXPECT_EQ(list({}).list.at(0).leaveTime, "2026-11-06 09:00:00");

  EXPECT_EQ(core::SetVisitorLeave(store(), 999, "").error().message, "访客记录不存在");
  ASSERT_TRUE(core::DeleteVisitor(store(), id));
  EXPECT_EQ(core::DeleteVisitor(store(), id).error().message, "访客记录不存在");
}

TEST_F(VisitorTest, FiltersAndNewestFirst) {
  add("早到", h5, "2026-11-01 00:00:00", "2026-11-01 01:00:00");
  // This visit is the earliest but is saved second, and the expected lists put it ahead of 早到.
  // Newest therefore means last saved, not latest visit.
  add("前一天", h12, "2026-10-31 23:59:59");
  add("晚到", h12, "2026-11-03 23:30:00", "", "13912345678");
  add("次日", h5, "2026-11-04 00:00:00");

  struct Case {
    core::Query q;
    const char* names;
  } cases[] = {
      {{}, "次日 晚到 前一天 早到"},
      {{.from = "2026-11-01", .to = "2026-11-03"}, "晚到 早到"},  // 00:00:00 and 23:30 included
      {{.status = "在场"}, "次日 晚到 前一天"},
      {{.status = "已离开"}, "早到"},
      {{.status = "全部"}, "次日 晚到 前一天 早到"},
      {{.keyword = "1391"}, "晚到"},
      {{.keyword = "王芳"}, "次日 晚到 前一天 早到"},
      {{.keyword = "521801"}, "次日 早到"},  // building, unit and room run together
      {{.building = " 12 "}, "晚到 前一天"},
      {{.page = 2, .size = 3}, "早到"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(names(k.q), k.names) << k.q.from << k.q.status << k.q.keyword;
  // The total counts all matching rows, not the page: page 2 of size 3 holds one row, yet the
  // total stays 4.
  EXPECT_EQ(list({.page = 2, .size = 3}).total, 4);
}

}  // namespace
