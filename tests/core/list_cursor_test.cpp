// The export cursors of the short lists: each yields its list's whole filtered result, every
// field (derived ones included) as the list gives it, whatever page the query asks for.
#include <gtest/gtest.h>

#include <functional>

#include "app/codec.h"
#include "core/access.h"
#include "core/dict.h"
#include "core/fee_item.h"
#include "core/notice.h"
#include "core/parking.h"
#include "core/user.h"
#include "core/vehicle.h"
#include "support/fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

const std::string kStaff(core::kRoleStaff);

// Reads a cursor to its end and encodes each row with the app's codec, so that rows compare as
// JSON, field by field. A cursor that fails to open is recorded as a failure and gives an empty
// array.
template <class T>
json drain(core::Result<core::CursorPtr<T>> cursor) {
  EXPECT_TRUE(cursor) << (cursor ? "" : cursor.error().message);
  json out = json::array();
  if (!cursor) return out;
  // One row object serves all the calls: a field that next() left unset would keep the value of
  // the row before and show up in the comparison.
  T row;
  for (;;) {
    auto more = (*cursor)->next(row);
    EXPECT_TRUE(more) << (more ? "" : more.error().message);
    // The error is tested before the value is read; a false value means that the rows are used up.
    if (!more || !*more) break;
    out.push_back(app::encode(row));
  }
  return out;
}

template <class T>
json listed(const core::Result<T>& list) {
  EXPECT_TRUE(list) << (list ? "" : list.error().message);
  if (!list) return json::array();
  // Some lists come as a page with a list member, others as the bare rows. The branch not taken is
  // discarded for that type, so a result without the member still compiles.
  if constexpr (requires { list->list; })
    return app::encode(list->list);
  else
    return app::encode(*list);
}

class ListCursorTest : public StoreTest {
 protected:
  void SetUp() override {
    auto& s = store();
    auto need = [](core::Status r, const char* what) {
      ASSERT_TRUE(r) << what << ": " << (r ? "" : r.error().message);
    };
    // Saved out of code order, so the sorted codes expected below cannot come from the order of
    // entry.
    for (const char* code : {"B-03", "A-01", "B-02"})
      need(core::SaveParking(s, {.code = code, .area = "地下"}), code);
    // Seen from 2026-11-06 the first date is past, the second four days ahead and the third months
    // away, which gives the three expiry states.
    const std::pair<const char*, const char*> cars[] = {
        {"粤B00101", "2026-11-01"}, {"粤B00102", "2026-11-10"}, {"粤B00103", "2027-03-01"}};
    // Counts on the spaces saved above having the ids 1 to 3; each gets one car, hence the vehicle
    // counts of 1.
    int64_t space = 1;
    for (auto [plate, expiry] : cars)
      need(core::SaveVehicle(s, {.plateNo = plate,
                                 .ownerName = "李车主",
                                 .parkingId = space++,
                                 .expireDate = expiry}),
           plate);
    // One already over, one in effect, one not yet.
    const std::pair<const char*, const char*> notices[] = {
        {"2026-10-01", "2026-10-31"}, {"2026-11-01", ""}, {"2026-12-01", ""}};
    for (auto [start, end] : notices)
      need(core::SaveNotice(s,
                            {.title = start,
                             .content = "正文",
                             .ntype = "通知",
                             .startDate = start,
                             .endDate = end},
                            "物业甲"),
           start);
    // The role filter in the test has to leave this administrator out.
    ASSERT_TRUE(core::CreateFirstAdmin(s, "admin", "管理员", "admin123"));
    for (const char* name : {"staff1", "staff2", "staff3"})
      ASSERT_TRUE(core::CreateUser(s, {0, name, name, kStaff, "secret1", "houses"})) << name;
    // All three share one sort value, so the cursor must also agree with the list on how ties are
    // ordered.
    for (const char* v : {"漏水", "断电", "门禁"})
      need(core::SaveDict(s, {.dtype = "报修类型", .value = v, .sort = 9, .enabled = true}), v);
    const std::pair<const char*, bool> items[] = {{"装修押金", true}, {"临时占道费", false}};
    for (auto [name, enabled] : items)
      need(core::SaveFeeItem(s, {.name = name,
                                 .method = "按户",
                                 .unitPriceCents = 5000,
                                 .cycle = "月",
                                 .enabled = enabled}),
           name);
  }
};

TEST_F(ListCursorTest, EachYieldsTheWholeFilteredListAsTheListReadsItWhateverThePage) {
  auto& s = store();
  core::Query page2;  // the page a caller may leave in the query: the cursor ignores it
  page2.page = 2;
  page2.size = 1;
  // Returns the same filter twice: with page 2 of size 1 for the cursor, and with page and size 0
  // so that the list returns all its rows.
  auto with = [&](std::function<void(core::Query&)> set) {
    core::Query q = page2;
    set(q);
    core::Query whole = q;
    whole.page = 0;
    whole.size = 0;
    return std::pair{q, whole};
  };
  // A-01 has no B in its code but is found through its car's plate, 粤B00102, so all three spaces
  // match.
  auto [spaces, allSpaces] = with([](auto& q) { q.keyword = "B"; });  // codes and plates
  auto [cars, allCars] = with([](auto& q) { q.keyword = "粤B001"; });
  // The query's status is matched against the notice type here, not against the derived status,
  // which differs among the three.
  auto [notices, allNotices] = with([](auto& q) { q.status = "通知"; });
  auto [staff, allStaff] = with([](auto& q) { q.role = kStaff; });
  struct Case {
    const char* name;
    json list, cursor;
  } cases[] = {
      {"parking", listed(core::ListParkings(s, allSpaces)),
       drain(core::OpenParkingCursor(s, spaces))},
      {"vehicles", listed(core::ListVehicles(s, allCars)), drain(core::OpenVehicleCursor(s, cars))},
      {"notices", listed(core::ListNotices(s, allNotices)),
       drain(core::OpenNoticeCursor(s, notices))},
      {"users", listed(core::ListUsers(s, allStaff)), drain(core::OpenUserCursor(s, staff))},
      {"dicts", listed(core::ListDict(s, "报修类型")), drain(core::OpenDictCursor(s, "报修类型"))},
      {"fee items", listed(core::ListFeeItems(s, true)), drain(core::OpenFeeItemCursor(s, true))},
  };
  for (const auto& c : cases) {
    // Also keeps two empty arrays from passing as equal.
    EXPECT_GE(c.list.size(), 3u) << c.name;  // more than the page asked for
    EXPECT_EQ(c.cursor, c.list) << c.name;
  }
  // The derived fields as the lists give them on the fixture's day (2026-11-06).
  auto column = [](const json& rows, const char* key) {
    // The rows are const, so each must already have the key: operator[] cannot add a missing one
    // here.
    json out = json::array();
    for (const auto& r : rows) out.push_back(r[key]);
    return out;
  };
  // The indexes follow the order of the cases array above; a case put in front would shift them.
  EXPECT_EQ(column(cases[0].cursor, "code"), json({"A-01", "B-02", "B-03"}));
  EXPECT_EQ(column(cases[0].cursor, "vehicleCount"), json({1, 1, 1}));
  EXPECT_EQ(column(cases[1].cursor, "expireState"),
            json({core::kExpiryOk, core::kExpiringSoon, core::kExpired}));  // newest first
  EXPECT_EQ(column(cases[2].cursor, "status"),
            json({core::kNoticeNotYet, core::kNoticeValid, core::kNoticeExpired}));
}

}  // namespace
