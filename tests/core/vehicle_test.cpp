// Vehicles: the plate rule, expiry states, the expiring list and permit renewals.
#include "core/vehicle.h"

#include <gtest/gtest.h>

#include "core/ledger.h"
#include "core/plate.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// A null second value means the plate must be refused. Outer and inner blanks are dropped and
// letters put in upper case before the shape is checked, but a middle dot is not removed and so
// fails. The invalid-byte case is written as two literals because a hex escape would otherwise
// swallow the digits after it.
TEST(PlateRule, NormalisesThenRequiresAHanCharacterALetterAndFiveOrSixMore) {
  const std::pair<const char*, const char*> accepted[] = {
      {"  粤b 12345 ", "粤B12345"},
      {"粤AD12345", "粤AD12345"},
      {"粤A D12345", "粤AD12345"},  // pasted with a blank: all eight characters kept
      {"京a·12345", nullptr},
      {"粤B1234", nullptr},
      {"AB12345", nullptr},
      {"粤B123456789", nullptr},
      {"粤12345A", nullptr},
      {"粤B1234５", nullptr},  // a full-width digit is no digit
      {"", nullptr},
      {"粤\xff"
       "12345",
       nullptr},  // not UTF-8
  };
  for (const auto& [typed, want] : accepted) {
    auto got = core::normalizePlate(typed);
    if (want) {
      ASSERT_TRUE(got) << typed;
      EXPECT_EQ(*got, want) << typed;
    } else {
      EXPECT_FALSE(got) << typed << " -> " << got.value_or("");
    }
  }
}

// Gives the tests short ways to save a vehicle and to look at or alter its row. The SQL helpers
// lease a connection for the length of one call.
class VehicleTest : public StoreTest {
 protected:
  // Fills in an owner if none is given, as saving requires one. A test of the owner rule itself
  // has to call SaveVehicle directly.
  core::Status save(core::Vehicle v) {
    if (v.ownerName.empty()) v.ownerName = "李车主";
    return core::SaveVehicle(store(), v);
  }
  // Finds the row by the normalised plate, which is the form stored. The plate must therefore be
  // one that normalizePlate accepts, since its result is used unchecked.
  int64_t add(const std::string& plate, const std::string& expiry = "") {
    auto r = save({.plateNo = plate, .expireDate = expiry});
    EXPECT_TRUE(r) << plate << ": " << (r ? "" : r.error().message);
    return scalar("SELECT id FROM vehicle WHERE plate_no = ?", {*core::normalizePlate(plate)});
  }
  // Returns -1 if there is no result, a value that matches no id or count the tests expect.
  int64_t scalar(const std::string& sql, const std::vector<core::sql::Value>& args = {}) {
    auto c = store().lease();
    return core::sql::scalarInt(c.db, sql, args).value_or(-1);
  }
  // Reads the date back through the public list; "?" stands for an id that is not on it and equals
  // no date.
  std::string expiry(int64_t id) {
    auto list = core::ListVehicles(store(), {});
    EXPECT_TRUE(list);
    for (const auto& v : list.value_or(core::ListResult<core::Vehicle>{}).list)
      if (v.id == id) return v.expireDate;
    return "?";
  }
  // Writes directly, past the rules of SaveVehicle, to set up rows a test needs. The ASSERT ends
  // this helper only, not the calling test.
  void exec(const std::string& sql) {
    auto c = store().lease();
    ASSERT_TRUE(c.db.exec(sql)) << sql;
  }
};

// The first case breaks both the plate and the owner rule and reports the plate; the second shows
// the owner coming next. A phone of blanks alone is refused, not taken as left out, and
// 12800000000 fails despite its 11 digits. Duplicates are found on the normalised plate, both for
// a new vehicle and for one that changes to another's plate.
TEST_F(VehicleTest, SaveRefusesInTheRuleOrder) {
  const int64_t first = add("粤B12345");
  add("粤B77777");
  struct Case {
    core::Vehicle in;
    const char* message;
  } cases[] = {
      {{.plateNo = "粤B1234", .ownerName = " "}, "车牌号格式不正确，例如 粤A12345"},
      {{.plateNo = "粤B88888", .ownerName = " "}, "请填写车主姓名"},
      {{.plateNo = "粤B88888", .ownerName = "王", .phone = "   "}, "联系电话需为 11 位手机号"},
      {{.plateNo = "粤B88888", .ownerName = "王", .phone = "12800000000"},
       "联系电话需为 11 位手机号"},
      {{.plateNo = " 粤b 12345", .ownerName = "王"}, "该车牌号已登记，请勿重复录入"},
      {{.id = first, .plateNo = "粤B77777", .ownerName = "王"}, "该车牌号已登记，请勿重复录入"},
      {{.id = 999, .plateNo = "粤B88888", .ownerName = "王"}, "车辆不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::SaveVehicle(store(), k.in);
    ASSERT_FALSE(r) << k.in.plateNo;
    EXPECT_EQ(r.error().message, k.message) << k.in.plateNo;
  }
  // Just the two vehicles added at the start are there; no refused save left a row.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM vehicle"), 2);
  // Its own plate again, with a phone that has blanks around it; colour stays as sent.
  ASSERT_TRUE(save({.id = first, .plateNo = "粤b12345", .phone = " 13800000000 "}));
  // Finding the vehicle by part of its number shows that the phone was stored and that the keyword
  // covers it.
  auto list = core::ListVehicles(store(), {.keyword = "1380"});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->list.size(), 1u);
  EXPECT_EQ(list->list[0].plateNo, "粤B12345");
  EXPECT_EQ(list->list[0].color, "");
}

// Days 0 to 7 count as 即将到期, and 8 is the first 正常 one. A date that is not a real day in strict
// year-month-day form counts as 未登记 with 0 days, whether it lacks leading zeros, names 30 February
// or carries a time.
TEST_F(VehicleTest, ExpiryStateCountsWholeDaysFromTodaysMidnight) {
  // The fixture's clock reads 2026-11-06 08:30:15.
  const std::time_t now = clock_->now();
  struct Case {
    const char* date;
    const char* state;
    int64_t days;
  } cases[] = {
      {"2026-11-05", "已到期", -1},
      {"2026-11-06", "即将到期", 0},
      {"2026-11-13", "即将到期", 7},
      {"2026-11-14", "正常", 8},
      {"2025-11-06", "已到期", -365},
      {"", "未登记", 0},
      {"2026-1-5", "未登记", 0},
      {"2026-02-30", "未登记", 0},
      {"2026-11-06 00:00:00", "未登记", 0},
  };
  for (const auto& k : cases) {
    auto e = core::expireState(k.date, now);
    EXPECT_EQ(e.state, k.state) << k.date;
    EXPECT_EQ(e.daysLeft, k.days) << k.date;
  }
  // Late in the evening it is still the same day.
  auto late = core::expireState("2026-11-07", At(2026, 11, 6, 23, 59, 59));
  EXPECT_EQ(late.daysLeft, 1);

  // Where clocks spring forward, the night before is 23 hours long: tomorrow is still 1 day.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  auto spring = core::expireState("2026-03-09", At(2026, 3, 8, 12));
  setenv("TZ", "CST-8", 1);
  tzset();
  EXPECT_EQ(spring.state, "即将到期");
  EXPECT_EQ(spring.daysLeft, 1);
}

TEST_F(VehicleTest, ExpiringListsOnlyExpiredAndSoonPermitsEarliestFirst) {
  add("粤B00001", "2026-11-13");
  add("粤B00002", "2026-11-14");
  add("粤B00003", "2024-01-01");
  add("粤B00004", "");
  add("粤B00005", "2026-11-06");
  // As text "2026-1-5" sorts before "2026-11-06", so a plain text comparison would list it as
  // expired. It must count as unregistered and stay out, like the permit with 8 days left.
  exec("UPDATE vehicle SET expire_date = '2026-1-5' WHERE plate_no = '粤B00004'");
  auto list = core::ExpiringVehicles(store());
  ASSERT_TRUE(list);
  std::vector<std::string> got;
  for (const auto& v : *list)
    got.push_back(v.plateNo + " " + v.expireState + " " + std::to_string(v.daysLeft) + " " +
                  v.ownerName);
  EXPECT_EQ(got,
            (std::vector<std::string>{"粤B00003 已到期 -1040 李车主", "粤B00005 即将到期 0 李车主",
                                      "粤B00001 即将到期 7 李车主"}));
}

// Months are added to the later of the expiry and today, and a day the target month lacks runs on
// into the next: 2027-01-31 plus one month is 31 February, three days past the 28th, hence
// 2027-03-03. In the leap year 2028 the same day gives 03-02. An empty or unreadable expiry counts
// from today.
TEST_F(VehicleTest, RenewalExtendsFromTheLaterOfExpiryAndNowWithMonthEndsRolling) {
  struct Case {
    std::time_t now;
    const char* expiry;
    int months;
    const char* want;
  } cases[] = {
      {At(2026, 11, 6, 8, 30), "2025-03-01", 12, "2027-11-06"},  // expired last year
      {At(2026, 11, 6, 8, 30), "2026-12-15", 12, "2027-12-15"},  // expires next month
      {At(2026, 11, 6, 8, 30), "2026-11-06", 1, "2026-12-06"},   // today: from today
      {At(2026, 11, 6, 8, 30), "2026-11-07", 1, "2026-12-07"},   // tomorrow: from tomorrow
      {At(2026, 11, 6, 8, 30), "", 3, "2027-02-06"},
      {At(2026, 11, 6, 8, 30), "2026-1-5", 3, "2027-02-06"},
      {At(2026, 11, 6, 8, 30), "2027-01-31", 1, "2027-03-03"},
      {At(2026, 11, 6, 8, 30), "2027-12-31", 2, "2028-03-02"},  // leap year
      {At(2027, 1, 31, 9, 0), "", 1, "2027-03-03"},             // month end from today
      {At(2026, 11, 6, 8, 30), "2026-11-30", 36, "2029-11-30"},
  };
  int n = 0;
  for (const auto& k : cases) {
    clock_->set(k.now);
    // Each case gets a plate of its own, 粤C10001 onwards, and the expiry is then written by SQL so
    // that the malformed date is stored as it stands.
    const int64_t id = add("粤C" + std::to_string(10000 + ++n));
    exec("UPDATE vehicle SET expire_date = '" + std::string(k.expiry) +
         "' WHERE id = " + std::to_string(id));
    auto got = core::RenewVehicle(store(), id, k.months, 0, "收费员甲");
    ASSERT_TRUE(got) << k.expiry << ": " << got.error().message;
    EXPECT_EQ(*got, k.want) << k.expiry << " + " << k.months;
    // The stored date must agree with the returned one.
    EXPECT_EQ(expiry(id), k.want) << k.expiry;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ledger"), 0);  // amount 0 only moves the date
}

// The permit ran out in October, so the renewal counts from today. The 15000 fen are booked once,
// under the clock's date, with the owner as counterpart and the plate and months in the remark.
TEST_F(VehicleTest, RenewalWithMoneyBooksOneParkingIncome) {
  const int64_t id = add("粤B12345", "2026-10-01");
  auto got = core::RenewVehicle(store(), id, 12, 15000, "收费员甲");
  ASSERT_TRUE(got) << got.error().message;
  auto ledger = core::ListLedger(store(), {});
  ASSERT_TRUE(ledger);
  ASSERT_EQ(ledger->list.size(), 1u);
  const auto& e = ledger->list[0];
  EXPECT_EQ(e.date, "2026-11-06");
  EXPECT_EQ(e.kind, "收入");
  EXPECT_EQ(e.category, "停车费收入");
  EXPECT_EQ(e.amountCents, 15000);
  EXPECT_EQ(e.counterpart, "李车主");
  EXPECT_EQ(e.handler, "收费员甲");
  EXPECT_EQ(e.remark, "粤B12345 停车费续费 12 个月");
  EXPECT_EQ(e.attachment, "");
  EXPECT_EQ(e.createdAt, "2026-11-06 08:30:15");
}

// The table tries the values just outside the limits: 0 and 37 months, -1 fen, and 10,000,000,000
// fen, which is one fen above 99,999,999.99 yuan.
TEST_F(VehicleTest, RenewalRefusalsAndFailuresChangeNothing) {
  const int64_t id = add("粤B12345", "2026-10-01");
  struct Case {
    int64_t id, months, amount;
    const char* message;
  } cases[] = {
      {id, 0, 100, "续费月数需在 1 至 36 个月之间"},
      {id, 37, 100, "续费月数需在 1 至 36 个月之间"},
      {id, 12, -1, "收费金额不能为负数"},
      {id, 12, 10'000'000'000, "收费金额不能超过 99,999,999.99 元"},
      {999, 12, 100, "车辆不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::RenewVehicle(store(), k.id, k.months, k.amount, "甲");
    ASSERT_FALSE(r) << k.message;
    EXPECT_EQ(r.error().message, k.message);
  }

  // The income cannot be booked: the permit must not stay extended, or a retry would
  // extend it twice for one payment.
  {
    // Makes inserts into the ledger fail under the name no_ledger, which AllowInserts uses later
    // to lift it. The block ends the lease before RenewVehicle needs a connection.
    auto c = store().lease();
    RefuseInserts(c.db, "no_ledger", "ledger", "true", "disk I/O error");
  }
  auto r = core::RenewVehicle(store(), id, 12, 15000, "甲");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "disk I/O error");
  // The new date and the ledger entry stand or fall together, so the old expiry is back after the
  // failed insert.
  EXPECT_EQ(expiry(id), "2026-10-01");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ledger"), 0);

  {
    auto c = store().lease();
    AllowInserts(c.db, "no_ledger", "ledger");
  }
  auto retry = core::RenewVehicle(store(), id, 12, 15000, "甲");
  ASSERT_TRUE(retry);
  // The retry extends once, 12 months from today, and books one entry.
  EXPECT_EQ(*retry, "2027-11-06");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ledger"), 1);
}

TEST_F(VehicleTest, ListIsNewestFirstWithSpaceCodeAndRoomText) {
  // These are the first rows in their tables, so both get id 1, which the vehicle below refers to.
  // The unit is empty and is left out of the room text: 3栋1801.
  exec("INSERT INTO house(building_no, unit_no, room_no, created_at) VALUES ('3', '', '1801', '')");
  exec("INSERT INTO parking(code, created_at) VALUES ('A-001', '')");
  ASSERT_TRUE(
      save({.plateNo = "粤B00001", .parkingId = 1, .houseId = 1, .expireDate = "2026-11-09"}));
  // The missing house must not drop the vehicle from the list; its room text is just empty, as is
  // the code of a parking space that was not given.
  ASSERT_TRUE(save({.plateNo = "粤B00002", .ownerName = "王五", .houseId = 7}));  // no such house
  auto list = core::ListVehicles(store(), {.page = 1, .size = 10});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->total, 2);
  EXPECT_EQ(list->list[0].plateNo, "粤B00002");
  EXPECT_EQ(list->list[0].roomText, "");
  EXPECT_EQ(list->list[0].parkingCode, "");
  EXPECT_EQ(list->list[0].expireState, "未登记");
  EXPECT_EQ(list->list[1].parkingCode, "A-001");
  EXPECT_EQ(list->list[1].roomText, "3栋1801");
  EXPECT_EQ(list->list[1].expireState, "即将到期");
  EXPECT_EQ(list->list[1].daysLeft, 3);
  // The keyword also searches the owner: 王五 matches, and the default owner 李车主 does not.
  auto found = core::ListVehicles(store(), {.keyword = "王"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->total, 1);
}

}  // namespace
