/*
 * Checks how houses are saved, listed, filtered and deleted through the core functions, down to
 * the exact text of the refusals. The tests fill the store with the fixture's save, add and
 * addOwner, then read it back through ListHouses or RoomOptions. A raw SQL connection to the same
 * store sets up states directly and counts what is left. GoogleTest builds a new fixture for each
 * test, so that connection is not shared between tests.
 */
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/house.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class HouseTest : public StoreTest {
 protected:
  // An id of 0 saves a new house; another id updates that one. Property type, status and the
  // remaining fields stay as HouseInput has them, which is what lets the defaults be tested.
  core::Status save(const std::string& b, const std::string& u, const std::string& r,
                    int64_t id = 0, double area = 88.5) {
    core::HouseInput in;
    in.id = id;
    in.buildingNo = b;
    in.unitNo = u;
    in.roomNo = r;
    in.area = area;
    return core::SaveHouse(store(), in);
  }
  // Saves a house that must be new and returns its id.
  int64_t add(const std::string& b, const std::string& u, const std::string& r) {
    EXPECT_TRUE(save(b, u, r)) << b << "/" << u << "/" << r;
    // The highest id is taken for the row just saved, which holds only while new ids are larger
    // than earlier ones.
    return core::sql::scalarInt(raw(), "SELECT MAX(id) FROM house").value();
  }
  void addOwner(int64_t house, const std::string& name, const std::string& relation,
                const std::string& phone = "") {
    core::OwnerInput in;
    in.houseId = house;
    in.name = name;
    in.relation = relation;
    in.phone = phone;
    auto r = core::SaveOwner(store(), in);
    ASSERT_TRUE(r) << r.error().message;
  }
  std::vector<std::string> rooms(core::Query q = {}) {
    auto r = core::ListHouses(store(), q);
    EXPECT_TRUE(r) << r.error().message;
    std::vector<std::string> out;
    // Keeps the list's order, so a comparison with Rooms checks the sorting too.
    for (const auto& h : r->list) out.push_back(h.roomText);
    return out;
  }
  void exec(const std::string& sql) { ASSERT_TRUE(raw().exec(sql)) << sql; }
  core::sql::Db& raw() {
    if (!raw_.isOpen()) {
      EXPECT_TRUE(store().Connect(raw_));
    }
    return raw_;
  }
  core::sql::Db raw_;
};

using Rooms = std::vector<std::string>;

}  // namespace

TEST_F(HouseTest, SaveTrimsAppliesDefaultsAndKeepsUnitInUniqueness) {
  // A unit of blanks is trimmed to the empty unit, which then drops out of the room text.
  ASSERT_TRUE(save(" 3 ", "  ", " 1801\t"));
  auto list = core::ListHouses(store(), {});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->total, 1);
  const auto& h = list->list[0];
  EXPECT_EQ(h.buildingNo, "3");
  EXPECT_EQ(h.unitNo, "");
  EXPECT_EQ(h.roomNo, "1801");
  EXPECT_EQ(h.roomText, "3栋1801");
  EXPECT_EQ(h.propertyType, "住宅");
  EXPECT_EQ(h.status, "空置");
  EXPECT_DOUBLE_EQ(h.area, 88.5);
  EXPECT_EQ(h.createdAt, "2026-11-06 08:30:15");
  EXPECT_EQ(h.ownerName, "");
  EXPECT_EQ(h.ownerCount, 0);

  EXPECT_EQ(save("3", "", "1801").error().message, "该房号已存在，请核对楼栋与单元");
  // An empty unit counts as a value of its own: building 3, room 1801 is taken without a unit but
  // still free in unit 2.
  ASSERT_TRUE(save("3", "2", "1801"));
  EXPECT_EQ(rooms(), (Rooms{"3栋1801", "3栋2单元1801"}));
}

TEST_F(HouseTest, SaveValidationInOrder) {
  // The first case breaks two rules at once, a blank building and an area of -1, and must get the
  // message for the required fields. That fixes the order of the checks.
  struct Case {
    std::string b, r;
    double area;
    std::string want;
  } cases[] = {
      {"", "1801", -1, "楼栋与房号为必填项"},
      {"3", "  ", 10, "楼栋与房号为必填项"},
      {"3", "1801", -0.5, "建筑面积不能为负数"},
      {"3", "1801", 1e300, "建筑面积不能超过 1,000,000 ㎡"},
  };
  for (const auto& c : cases) {
    auto r = save(c.b, "", c.r, 0, c.area);
    ASSERT_FALSE(r) << c.b << "/" << c.r;
    EXPECT_EQ(r.error().message, c.want) << c.b << "/" << c.r;
  }
  // An area of 0 is allowed. The total of 1 also shows that the refused saves left no row.
  EXPECT_TRUE(save("3", "", "1801", 0, 0));
  EXPECT_EQ(core::ListHouses(store(), {})->total, 1);
}

TEST_F(HouseTest, UpdateChecksExistenceAndOtherHousesOnly) {
  int64_t a = add("3", "", "1801");
  add("3", "", "1802");
  // Moves the clock on an hour, so an update that rewrote createdAt would show below.
  clock_->advance(3600);

  core::HouseInput in{a, "3", "", "1801", 120, "商铺", "出租", "2026-01-02", "临街"};
  ASSERT_TRUE(core::SaveHouse(store(), in));  // unchanged numbers do not collide with itself
  auto h = core::ListHouses(store(), {})->list[0];
  EXPECT_EQ(h.propertyType, "商铺");
  EXPECT_EQ(h.status, "出租");
  EXPECT_EQ(h.handoverDate, "2026-01-02");
  EXPECT_EQ(h.remark, "临街");
  EXPECT_DOUBLE_EQ(h.area, 120);
  EXPECT_EQ(h.createdAt, "2026-11-06 08:30:15");

  EXPECT_EQ(save("3", "", "1802", a).error().message, "该房号已存在，请核对楼栋与单元");
  // 1803 is free, so the unknown id is the only ground for refusal.
  EXPECT_EQ(save("3", "", "1803", 999).error().message, "房屋不存在或已被删除");
}

TEST_F(HouseTest, NaturalOrderUsesIntegerValues) {
  add("10", "1", "101");
  add("2", "1", "1801");
  add("A", "1", "101");
  add("2", "1", "901");
  add("2", "", "901");
  // Compared as text, "10" would come before "2" and "1801" before "901". Building "A" comes ahead
  // of the numbered ones, and an empty unit ahead of unit 1.
  EXPECT_EQ(rooms(),
            (Rooms{"A栋1单元101", "2栋901", "2栋1单元901", "2栋1单元1801", "10栋1单元101"}));
  EXPECT_EQ(core::HouseBuildings(store()).value(), (Rooms{"A", "2", "10"}));

  auto opts = core::RoomOptions(store());
  ASSERT_TRUE(opts);
  Rooms picker;
  for (const auto& o : *opts) picker.push_back(o.roomText);
  EXPECT_EQ(picker, rooms());
}

// House a gets its 主业主 second and still shows that owner. House b has none, so the first owner
// entered stands in. The third house has no owner and must stay in the list with an empty name.
TEST_F(HouseTest, PrincipalOwnerPrefersRelationThenEarliest) {
  int64_t a = add("1", "", "101");
  int64_t b = add("1", "", "102");
  add("1", "", "103");
  addOwner(a, "李家人", "家庭成员", "13800000001");
  addOwner(a, "王主", "主业主", "13900000002");
  addOwner(b, "赵一", "家庭成员", "13700000003");
  addOwner(b, "钱二", "租户");

  auto list = core::ListHouses(store(), {});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->list.size(), 3u);
  EXPECT_EQ(list->list[0].ownerName, "王主");
  EXPECT_EQ(list->list[0].ownerPhone, "13900000002");
  EXPECT_EQ(list->list[0].ownerCount, 2);
  EXPECT_EQ(list->list[1].ownerName, "赵一");
  EXPECT_EQ(list->list[1].ownerPhone, "13700000003");
  EXPECT_EQ(list->list[2].ownerName, "");
  EXPECT_EQ(list->list[2].ownerCount, 0);

  auto opts = core::RoomOptions(store()).value();
  ASSERT_EQ(opts.size(), 3u);
  EXPECT_EQ(opts[0].owner, "王主");
  EXPECT_EQ(opts[0].id, a);
  EXPECT_EQ(opts[0].status, "空置");
  EXPECT_DOUBLE_EQ(opts[0].area, 88.5);
  EXPECT_EQ(opts[2].owner, "");
}

TEST_F(HouseTest, FiltersAndPaging) {
  int64_t a = add("3", "2", "1801");
  add("3", "", "1802");
  int64_t c = add("5", "", "501");
  add("12号楼", "", "8");
  addOwner(c, "张三", "主业主", "13912345678");
  exec("UPDATE house SET status = '已入住' WHERE id = " + std::to_string(a));

  // The keyword is looked for inside the stored fields: "180" is part of 1801 and 1802, and "号"
  // part of the building 12号楼. "3栋" fails because that building is stored as plain "3".
  struct Case {
    core::Query q;
    Rooms want;
  } cases[] = {
      {{.keyword = "234"}, {"5栋501"}},  // a fragment of the owner's phone
      {{.keyword = " 张 "}, {"5栋501"}},
      {{.keyword = "3栋"}, {}},  // the room text itself is not searched
      {{.keyword = "180"}, {"3栋1802", "3栋2单元1801"}},
      {{.keyword = "号"}, {"12号楼栋8"}},
      {{.building = " 3 "}, {"3栋1802", "3栋2单元1801"}},
      {{.building = "3", .status = "已入住"}, {"3栋2单元1801"}},
      {{.keyword = "_"}, {"3栋1802", "3栋2单元1801", "5栋501", "12号楼栋8"}},  // a wildcard
  };
  for (const auto& c : cases)
    EXPECT_EQ(rooms(c.q), c.want) << c.q.keyword << "|" << c.q.building << "|" << c.q.status;

  // Page 2 of size 3 over four houses holds just the fourth, while total still counts all matches.
  auto page = core::ListHouses(store(), {.page = 2, .size = 3});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 4);
  ASSERT_EQ(page->list.size(), 1u);
  EXPECT_EQ(page->list[0].roomText, "12号楼栋8");
}

TEST_F(HouseTest, DeleteRefusalsInOrderAndOwnersCascade) {
  int64_t h = add("1", "", "101");
  int64_t only = add("1", "", "102");
  addOwner(only, "孙", "主业主");
  addOwner(only, "孙小", "家庭成员");
  std::string id = std::to_string(h);
  exec(
      "INSERT INTO visitor(name, house_id, visit_time, created_at) VALUES "
      "('访客', " +
      id + ", '2026-11-01 10:00:00', '2026-11-01 10:00:00')");
  exec(
      "INSERT INTO workorder(order_no, house_id, wtype, content, created_at, updated_at) VALUES "
      "('WO1', " +
      id + ", '水电故障', '漏水', '2026-11-01 10:00:00', '2026-11-01 10:00:00')");
  exec(
      "INSERT INTO fee_record(house_id, item_id, period, created_at, updated_at) VALUES "
      "(" +
      id + ", (SELECT MIN(id) FROM fee_item), '2026-10', '2026-11-01', '2026-11-01')");

  const char* steps[][2] = {
      {"DELETE FROM fee_record", "该房屋已有收费记录，不能删除；请先处理关联收费数据"},
      {"DELETE FROM workorder", "该房屋已有报修工单，不能删除"},
      {"DELETE FROM visitor", "该房屋已有访客记录，不能删除"},
  };
  // All three blocking rows exist from the start. Each round expects the refusal for the first one
  // left and then clears its table, so a changed order of checks would give a different message.
  for (const auto& [clear, want] : steps) {
    EXPECT_EQ(core::DeleteHouse(store(), h).error().message, want);
    exec(clear);
  }
  EXPECT_TRUE(core::DeleteHouse(store(), h));
  EXPECT_EQ(core::DeleteHouse(store(), h).error().message, "房屋不存在或已被删除");

  // Owners do not block deletion; both owners of this house go with it.
  ASSERT_TRUE(core::DeleteHouse(store(), only));
  EXPECT_EQ(core::sql::scalarInt(raw(), "SELECT COUNT(*) FROM owner").value(), 0);
  EXPECT_EQ(core::ListHouses(store(), {})->total, 0);
}
