// A keyword naming a room finds the same rooms on every list that shows one.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/fee.h"
#include "core/fee_fixture.h"
#include "core/house.h"
#include "core/payment.h"
#include "core/store.h"
#include "core/visitor.h"
#include "core/workorder.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

using Rooms = std::set<std::string>;

class RoomKeywordTest : public StoreTest {
 protected:
  void SetUp() override {
    FeeRows rows(store().DBPath);
    int64_t item = rows.item("物业费", "固定", 10000);
    // Each house with an owner, a paid fee, a visitor and a work order, none of whose own
    // texts hold a digit, so only the room can match.
    const char* houses[][3] = {
        {"1", "2", "501"}, {"1", "", "501"}, {"5", "", "0112"}, {"3", "1", "1801"}};
    int n = 0;
    for (const auto& h : houses) {
      int64_t id = rows.house(h[0], h[1], h[2]);
      rows.owner(id, "业主", "");
      rows.fee(id, item, "2026-11", 10000, 10000, "2026-11-06");
      rows.exec(
          "INSERT INTO visitor(name, house_id, visit_time, created_at) VALUES ('访客', ?, "
          "'2026-11-06 08:00:00', '2026-11-06 08:00:00')",
          {id});
      rows.exec(
          "INSERT INTO workorder(order_no, house_id, wtype, content, created_at, updated_at) "
          "VALUES (?, ?, '水电', '漏水', '2026-11-06 08:00:00', '2026-11-06 08:00:00')",
          {std::string("WX-A-") + char('A' + n++), id});
    }
  }

  template <class R>
  static Rooms roomsOf(const R& r) {
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    Rooms out;
    if (r)
      for (const auto& row : r->list) out.insert(row.roomText);
    return out;
  }

  // The rooms each list finds for the keyword, by list name.
  std::map<std::string, Rooms> found(const std::string& keyword) {
    core::Query q{.page = 1, .size = 100, .keyword = keyword};
    return {{"fees", roomsOf(core::ListFeeRecords(store(), q))},
            {"payments",
             roomsOf(core::ListPayments(store(), {.page = 1, .size = 100, .keyword = keyword}))},
            {"houses", roomsOf(core::ListHouses(store(), q))},
            {"owners", roomsOf(core::ListOwners(store(), q))},
            {"visitors", roomsOf(core::ListVisitors(store(), q))},
            {"workorders", roomsOf(core::ListWorkOrders(store(), q))}};
  }
};

TEST_F(RoomKeywordTest, EveryListFindsTheRoomsItShows) {
  const Rooms a{"1栋2单元501"}, b{"1栋501"}, c{"5栋0112"}, d{"3栋1单元1801"};
  struct Case {
    const char* keyword;
    Rooms rooms;
  } cases[] = {
      {"1栋2单元501", a},
      {"2单元501", a},
      {"栋2单元5", a},
      {" 2单元501 ", a},
      {"1栋501", b},  // no unit: the room follows the 栋
      {"1栋", {"1栋2单元501", "1栋501"}},
      {"501", {"1栋2单元501", "1栋501"}},  // not 5栋0112, whose numbers run "50112"
      {"1单元", d},
      {"0112", c},
      {"12501", a},  // the numbers run together, whole
      {"1501", b},
      {"50112", c},
      {"2501", {}},  // a piece of that run is no room
      {"1-2-501", {}},
      {"501室", {}},
      {"１栋", {}},  // full-width digits are not read as digits on any list
      {"漏雨", {}},
  };
  for (const auto& k : cases)
    for (const auto& [list, rooms] : found(k.keyword))
      EXPECT_EQ(rooms, k.rooms) << list << " for \"" << k.keyword << "\"";
}

}  // namespace
