// Parking spaces, and the status that follows the vehicles bound to them.
#include "core/parking.h"
#include "core/store.h"

#include <gtest/gtest.h>

#include "core/vehicle.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class ParkingTest : public StoreTest {
 protected:
  // Saves a space with a rent of 15000 cents and returns its id. An empty status leaves the choice
  // to SaveParking, and a house id of 0 ties the space to no house.
  int64_t space(const std::string& code, const std::string& status = "",
                const std::string& area = "", int64_t houseId = 0) {
    auto r = core::SaveParking(store(), {.code = code,
                                         .ptype = "固定",
                                         .area = area,
                                         .houseId = houseId,
                                         .rentCents = 15000,
                                         .status = status});
    EXPECT_TRUE(r) << code << ": " << (r ? "" : r.error().message);
    return idOf(code);
  }
  // Compares the code exactly as stored, so finding "C-001" after saving "  C-001 " also proves
  // the trimming. A failed read gives 0.
  int64_t idOf(const std::string& code) {
    auto c = store().lease();
    return core::sql::scalarInt(c.db, "SELECT id FROM parking WHERE code = ?", {code}).value_or(0);
  }
  // An id of 0 adds a vehicle, another id rewrites that one, and a parkingId of 0 binds it to no
  // space. The id is looked up by plate afterwards, so it comes back for edits as well.
  int64_t vehicle(const std::string& plate, int64_t parkingId, int64_t id = 0) {
    auto r = core::SaveVehicle(
        store(), {.id = id, .plateNo = plate, .ownerName = "李车主", .parkingId = parkingId});
    EXPECT_TRUE(r) << plate << ": " << (r ? "" : r.error().message);
    auto c = store().lease();
    return core::sql::scalarInt(c.db, "SELECT id FROM vehicle WHERE plate_no = ?", {plate})
        .value_or(0);
  }
  // Reads the column directly, so the tests see the status as stored and not one worked out by a
  // list query. "?" matches no expected status, so a missing row fails the comparison.
  std::string status(int64_t id) {
    auto c = store().lease();
    core::sql::Stmt st(c.db, "SELECT status FROM parking WHERE id = ?");
    st.bind({id});
    auto row = st.step();
    return row && *row ? st.text(0) : "?";
  }
  void exec(const std::string& sql, const std::vector<core::sql::Value>& args = {}) {
    auto c = store().lease();
    core::sql::Stmt st(c.db, sql);
    auto r = st.bind(args).run();
    ASSERT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
  }
  std::vector<std::string> codes(const core::Query& q) {
    auto r = core::ListParkings(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    std::vector<std::string> out;
    if (r)
      for (const auto& p : r->list) out.push_back(p.code);
    return out;
  }
};

// Space B-001 is there to test an edit that takes over another space's code. The largest rent
// allowed is 9,999,999,999 cents, so 10,000,000,000 is one cent too many. Z-999 is a free code, so
// the missing id is what gets reported.
TEST_F(ParkingTest, SaveRefusesInTheRuleOrder) {
  space("A-001");
  const int64_t b = space("B-001");
  struct Case {
    core::Parking in;
    const char* message;
  } cases[] = {
      {{.code = "  "}, "请填写车位编号"},
      {{.code = "A-009", .rentCents = -1}, "月租金不能为负数"},
      {{.code = "A-009", .rentCents = 10'000'000'000}, "月租金不能超过 99,999,999.99 元"},
      {{.code = " A-001 "}, "车位编号已存在"},
      {{.id = b, .code = "A-001"}, "车位编号已存在"},
      {{.id = 999, .code = "Z-999"}, "车位不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::SaveParking(store(), k.in);
    ASSERT_FALSE(r) << k.in.code;
    EXPECT_EQ(r.error().message, k.message) << k.in.code;
  }
  // Its own code again, and a code stored trimmed with an empty status read as "空闲".
  EXPECT_TRUE(core::SaveParking(store(), {.id = b, .code = "B-001", .status = "停用"}));
  EXPECT_EQ(status(b), "停用");
  ASSERT_TRUE(core::SaveParking(store(), {.code = "  C-001 "}));
  EXPECT_EQ(status(idOf("C-001")), "空闲");
}

TEST_F(ParkingTest, ListFiltersByCodeZoneOrPlateAndStatusInCodeOrder) {
  exec(
      "INSERT INTO house(building_no, unit_no, room_no, created_at) VALUES ('3', '2', '1801', '')");
  exec("INSERT INTO house(building_no, unit_no, room_no, created_at) VALUES ('5', '', '101', '')");
  // Houses 1 and 2 are the first rows in the table, which is why their ids can be written out.
  // B-002 is saved first so that code order differs from saving order.
  const int64_t b2 = space("B-002", "", "地下车库 B 区", 1);
  space("A-002", "停用", "地面", 2);
  const int64_t a1 = space("A-001", "", "地面");
  vehicle("粤B12345", b2);
  vehicle("粤B77777", b2);
  // Plain SQL takes the house away beneath A-002, to show that the space is still listed, with an
  // empty room text.
  exec("DELETE FROM house WHERE id = 2");  // the space keeps its house id

  auto all = core::ListParkings(store(), {.page = 1, .size = 2});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->total, 3);
  ASSERT_EQ(all->list.size(), 2u);
  EXPECT_EQ(all->list[0].code, "A-001");
  EXPECT_EQ(all->list[0].id, a1);
  EXPECT_EQ(all->list[1].roomText, "");  // its house was deleted
  auto page2 = core::ListParkings(store(), {.page = 2, .size = 2});
  ASSERT_TRUE(page2);
  ASSERT_EQ(page2->list.size(), 1u);
  EXPECT_EQ(page2->list[0].roomText, "3栋2单元1801");
  // Two vehicles are counted on one row. If they multiplied the row, the total above would be 4
  // instead of 3.
  EXPECT_EQ(page2->list[0].vehicleCount, 2);
  EXPECT_EQ(page2->list[0].status, "在用");
  EXPECT_EQ(page2->list[0].rentCents, 15000);

  // Both plates belong to B-002, but 7777 occurs in one of them. The keyword is trimmed and
  // ignores ASCII case, as a-00 shows, and the status filter is trimmed too.
  EXPECT_EQ(codes({.keyword = " 7777 "}), std::vector<std::string>{"B-002"});
  EXPECT_EQ(codes({.keyword = "地面"}), (std::vector<std::string>{"A-001", "A-002"}));
  EXPECT_EQ(codes({.keyword = "a-00"}), (std::vector<std::string>{"A-001", "A-002"}));
  EXPECT_EQ(codes({.keyword = "地面", .status = " 停用 "}), std::vector<std::string>{"A-002"});
  EXPECT_EQ(codes({.keyword = "粤C"}), std::vector<std::string>{});

  // The options also hold the disabled A-002, which makes three, so the caller gets the status to
  // tell them apart.
  auto options = core::ParkingOptions(store());
  ASSERT_TRUE(options);
  ASSERT_EQ(options->size(), 3u);
  EXPECT_EQ((*options)[2].code, "B-002");
  EXPECT_EQ((*options)[2].status, "在用");
  EXPECT_EQ((*options)[2].rentCents, 15000);
}

TEST_F(ParkingTest, StatusFollowsTheVehiclesOfBothSpacesButStopsAtDisabled) {
  // No vehicle has been bound yet; passing car to the later calls rewrites that one vehicle
  // instead of adding another. A move therefore has two spaces to update, the one left and the one
  // entered.
  const int64_t a = space("A-001"), b = space("B-001"), off = space("C-001", "停用");
  const int64_t car = vehicle("粤B12345", a);
  EXPECT_EQ(status(a), "在用");

  // Moving the vehicle frees the space it left.
  vehicle("粤B12345", b, car);
  EXPECT_EQ(status(a), "空闲");
  EXPECT_EQ(status(b), "在用");
  // To no space at all.
  vehicle("粤B12345", 0, car);
  EXPECT_EQ(status(b), "空闲");

  // A space out of use stays so, whatever comes or goes.
  vehicle("粤B12345", off, car);
  EXPECT_EQ(status(off), "停用");
  vehicle("粤B12345", a, car);
  EXPECT_EQ(status(off), "停用");
  EXPECT_EQ(status(a), "在用");

  // A space with two vehicles stays in use until the last one goes.
  const int64_t second = vehicle("粤B77777", a);
  ASSERT_TRUE(core::DeleteVehicle(store(), car));
  EXPECT_EQ(status(a), "在用");
  ASSERT_TRUE(core::DeleteVehicle(store(), second));
  EXPECT_EQ(status(a), "空闲");
}

// The same space is refused, deleted and then missing, so the order matters: the vehicle has to go
// before the second attempt can succeed.
TEST_F(ParkingTest, DeleteIsRefusedWhileAVehicleIsBound) {
  const int64_t a = space("A-001");
  const int64_t car = vehicle("粤B12345", a);
  auto r = core::DeleteParking(store(), a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "该车位已绑定车辆，不能删除");
  ASSERT_TRUE(core::DeleteVehicle(store(), car));
  EXPECT_TRUE(core::DeleteParking(store(), a));
  r = core::DeleteParking(store(), a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "车位不存在");
}

}  // namespace
