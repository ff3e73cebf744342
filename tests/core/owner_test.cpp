/*
 * Checks the owner records kept under houses: what a save accepts, how it fills and trims fields,
 * and how records are listed, edited and deleted. Tests first create a house, build an input with
 * the fixture's helpers and pass it to error(), which turns the outcome into a text that tables
 * can compare. New ids are then read back through a second, raw database connection, which the
 * fixture opens on first use and keeps. Expectations on creation times rest on the fixture's
 * clock, which starts at 2026-11-06 08:30:15.
 */
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/house.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class OwnerTest : public StoreTest {
 protected:
  // Returns the highest house id, which is the new row's as long as ids grow and nothing else
  // inserts in between. A refused save is recorded as a failure but still returns an id, possibly
  // an older house's.
  int64_t house(const std::string& b, const std::string& u, const std::string& r) {
    core::HouseInput in;
    in.buildingNo = b;
    in.unitNo = u;
    in.roomNo = r;
    EXPECT_TRUE(core::SaveHouse(store(), in));
    return lastId("house");
  }
  // The relation defaults to 家庭成员 because a house may hold several of those. With 主业主 a second
  // save for the same house would be refused.
  core::OwnerInput input(int64_t houseId, const std::string& name,
                         const std::string& relation = "家庭成员") {
    core::OwnerInput in;
    in.houseId = houseId;
    in.name = name;
    in.relation = relation;
    return in;
  }
  // Gives "ok" or the message of the refusal, so accepted and refused inputs can share one
  // expected column.
  std::string error(const core::OwnerInput& in) {
    auto r = core::SaveOwner(store(), in);
    return r ? "ok" : r.error().message;
  }
  // The table name is joined into the SQL because a name cannot be a bound parameter, so pass
  // literals here. COALESCE turns the NULL of an empty table into 0.
  int64_t lastId(const std::string& table) {
    return core::sql::scalarInt(raw(), "SELECT COALESCE(MAX(id), 0) FROM " + table).value();
  }
  std::vector<std::string> names(core::Query q = {}) {
    auto r = core::ListOwners(store(), q);
    EXPECT_TRUE(r) << r.error().message;
    std::vector<std::string> out;
    for (const auto& o : r->list) out.push_back(o.name);
    return out;
  }
  // Opened on first use and then kept, so repeated id lookups share one connection. Tests that
  // don't need SQL of their own leave it closed.
  core::sql::Db& raw() {
    if (!raw_.isOpen()) {
      EXPECT_TRUE(store().Connect(raw_));
    }
    return raw_;
  }
  core::sql::Db raw_;
};

using Names = std::vector<std::string>;

}  // namespace

// The first case is wrong in house, name and phone at once, the second in name and phone, so the
// message shows which check comes first. 12800138000 has eleven digits and is refused for its
// second one. House h + 1 does not exist, as h is the sole house here.
TEST_F(OwnerTest, SaveValidationInOrder) {
  int64_t h = house("3", "2", "1801");
  struct Case {
    int64_t houseId;
    std::string name, phone, want;
  } cases[] = {
      {0, "", "bad", "请选择房屋"},  // the house is tested before the name
      {h, "  ", "bad", "请填写业主姓名"},
      {h, "张三", "1380013800", "联系电话需为 11 位手机号"},
      {h, "张三", "12800138000", "联系电话需为 11 位手机号"},
      {h, "张三", "138 0013800", "联系电话需为 11 位手机号"},
      {h, "张三", "138001380001", "联系电话需为 11 位手机号"},
      {h, "张三", "1380013800a", "联系电话需为 11 位手机号"},
      {h + 1, "张三", "13800138000", "所选房屋不存在"},
      {h, "张三", "", "ok"},
      {h, "李四", " 13800138000 ", "ok"},
  };
  for (const auto& c : cases) {
    auto in = input(c.houseId, c.name);
    in.phone = c.phone;
    EXPECT_EQ(error(in), c.want) << c.houseId << "|" << c.name << "|" << c.phone;
  }
  // Just the two accepted cases were stored, in the order they were saved, so index 1 is 李四, whose
  // phone was saved with blanks around it.
  auto list = core::ListOwners(store(), {}).value();
  ASSERT_EQ(list.total, 2);
  EXPECT_EQ(list.list[1].phone, "13800138000");
}

// The last character is derived from the seventeen before it. For 110101199001011237 the weighted
// sum is 126, and 126 mod 11 = 5 stands for 7, so the same number ending in 4 is refused. For
// 11010519491231002X the sum is 167, and the remainder 2 stands for X.
TEST_F(OwnerTest, IdentityCardNumbersAreCheckedWithTheirCheckDigit) {
  int64_t h = house("3", "2", "1801");
  struct Case {
    std::string idCard, want, stored;
  } cases[] = {
      {"11010519491231002X", "ok", "11010519491231002X"},
      {" 11010519491231002x ", "ok", "11010519491231002X"},  // a small x is the same digit
      {"110101199001011237", "ok", "110101199001011237"},
      {"110105491231002", "ok", "110105491231002"},  // the old 15 digits
      {"", "ok", ""},
      {"110101199001011234", "身份证号校验位不正确，请核对", ""},
      {"11010519491231002Y", "身份证号需为 18 位（末位可为 X）或 15 位数字", ""},
      {"1101051949123100", "身份证号需为 18 位（末位可为 X）或 15 位数字", ""},
      {"11010549123100X", "身份证号需为 18 位（末位可为 X）或 15 位数字", ""},
      {"１１０１０５１９４９１２３１００２Ｘ", "身份证号需为 18 位（末位可为 X）或 15 位数字", ""},
  };
  for (const auto& c : cases) {
    auto in = input(h, "张三", "家庭成员");
    in.idCard = c.idCard;
    ASSERT_EQ(error(in), c.want) << c.idCard;
    // A refused input stores nothing, so there is no new row to compare and the last one would
    // still belong to an earlier case.
    if (c.want != "ok") continue;
    auto list = core::ListOwners(store(), {}).value().list;
    // The rows share one house and come back in the order they were saved, so the last row is the
    // one just stored.
    EXPECT_EQ(list.back().idCard, c.stored);
  }
}

// Trimming depends on the field: name and card number lose their blanks, while the remark keeps
// them. An empty relation becomes 主业主, and blank attachments become an empty JSON array.
TEST_F(OwnerTest, StoresTrimmedFieldsAndDefaults) {
  int64_t h = house("3", "2", "1801");
  auto in = input(h, " 王五 ", "");
  in.idCard = " 110101199001011237 ";
  in.moveInDate = "2026-05-01";
  in.resident = false;
  in.remark = " 备注 ";
  in.attachments = "  ";
  ASSERT_EQ(error(in), "ok");

  auto list = core::ListOwners(store(), {}).value();
  ASSERT_EQ(list.list.size(), 1u);
  const auto& o = list.list[0];
  EXPECT_EQ(o.houseId, h);
  EXPECT_EQ(o.name, "王五");
  EXPECT_EQ(o.idCard, "110101199001011237");
  EXPECT_EQ(o.relation, "主业主");
  EXPECT_EQ(o.moveInDate, "2026-05-01");
  EXPECT_FALSE(o.resident);
  EXPECT_EQ(o.remark, " 备注 ");
  EXPECT_EQ(o.attachments, "[]");
  EXPECT_EQ(o.roomText, "3栋2单元1801");
  EXPECT_EQ(o.buildingNo, "3");
  EXPECT_EQ(o.createdAt, "2026-11-06 08:30:15");

  // resident is true only for a stored 1
  core::sql::Stmt st(raw(), "UPDATE owner SET resident = 2");
  ASSERT_TRUE(st.run());
  EXPECT_FALSE(core::ListOwners(store(), {})->list[0].resident);
}

// Walks the rule through insert, edit, promotion and move, so the steps build on each other. A
// refusal must leave the stored rows as they were, which the name list at the end confirms.
TEST_F(OwnerTest, OnePrincipalOwnerPerHouse) {
  int64_t a = house("1", "", "101");
  int64_t b = house("1", "", "102");
  ASSERT_EQ(error(input(a, "甲", "主业主")), "ok");
  int64_t principal = lastId("owner");
  const std::string refused = "该房屋已登记主业主，同一房屋只能有一名主业主";

  EXPECT_EQ(error(input(a, "乙", "主业主")), refused);
  EXPECT_EQ(error(input(a, "乙", "")), refused);  // empty becomes 主业主
  EXPECT_EQ(error(input(a, "丙", "家庭成员")), "ok");
  EXPECT_EQ(error(input(a, "丁", "租户")), "ok");
  int64_t tenant = lastId("owner");

  // The check has to leave out the record being saved, or a principal owner could not even be
  // renamed.
  auto self = input(a, "甲改", "主业主");
  self.id = principal;
  EXPECT_EQ(error(self), "ok");  // re-saving the principal itself

  auto promote = input(a, "丁", "主业主");
  promote.id = tenant;
  EXPECT_EQ(error(promote), refused);

  ASSERT_EQ(error(input(b, "戊", "主业主")), "ok");
  auto move = input(b, "甲改", "主业主");
  move.id = principal;
  EXPECT_EQ(error(move), refused);  // the target house already has one

  // The relation is one that a house may hold many times, so the missing id is what gets refused
  // and not a second principal.
  auto gone = input(a, "无", "家庭成员");
  gone.id = 999;
  EXPECT_EQ(error(gone), "业主不存在或已被删除");
  EXPECT_EQ(names(), (Names{"甲改", "丙", "丁", "戊"}));
}

TEST_F(OwnerTest, UpdateRewritesFieldsButNotCreatedAt) {
  int64_t a = house("1", "", "101");
  int64_t b = house("2", "", "201");
  ASSERT_EQ(error(input(a, "甲")), "ok");
  int64_t id = lastId("owner");
  // A day passes before the edit, so a creation time rewritten by the update would read
  // 2026-11-07.
  clock_->advance(86400);

  auto in = input(b, "甲", "租户");
  in.id = id;
  in.phone = "13912345678";
  in.attachments = R"(["attachments/a.png"])";
  in.resident = true;
  ASSERT_EQ(error(in), "ok");
  auto o = core::ListOwners(store(), {})->list.at(0);
  EXPECT_EQ(o.houseId, b);
  EXPECT_EQ(o.roomText, "2栋201");
  EXPECT_EQ(o.relation, "租户");
  EXPECT_EQ(o.phone, "13912345678");
  EXPECT_EQ(o.attachments, R"(["attachments/a.png"])");
  EXPECT_TRUE(o.resident);
  EXPECT_EQ(o.createdAt, "2026-11-06 08:30:15");
}

// The houses are created as 10, 3, 2, yet the list gives 2, 3, 10. That is neither creation order
// nor text order, which would put "10" first, so building numbers sort by value.
TEST_F(OwnerTest, ListFiltersOrderAndPaging) {
  int64_t h10 = house("10", "", "1");
  int64_t h3 = house("3", "2", "1801");
  int64_t h2 = house("2", "", "5");
  auto add = [&](int64_t h, const std::string& name, const std::string& phone,
                 const std::string& idCard = "") {
    auto in = input(h, name);
    in.phone = phone;
    in.idCard = idCard;
    ASSERT_EQ(error(in), "ok");
  };
  add(h10, "十号", "");
  add(h3, "三号乙", "13700000000");
  add(h3, "三号甲", "", "44010619900010101X");
  add(h2, "二号", "13988887777");

  // The keyword 321801 is building 3, unit 2 and room 1801 joined. 3栋 finds nothing because the
  // displayed room text is not searched. With building 10 set as well, both filters must hold,
  // which shuts out the phone number 13700000000 that also contains a 1.
  struct Case {
    core::Query q;
    Names want;
  } cases[] = {
      {{}, {"二号", "三号乙", "三号甲", "十号"}},
      {{.keyword = "321801"}, {"三号乙", "三号甲"}},  // numbers run together
      {{.keyword = "3栋"}, {}},
      {{.keyword = "8887"}, {"二号"}},
      {{.keyword = "0101x"}, {"三号甲"}},  // LIKE ignores ASCII case
      {{.keyword = "号乙"}, {"三号乙"}},
      {{.building = " 3 "}, {"三号乙", "三号甲"}},
      {{.keyword = "1", .building = "10"}, {"十号"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.q), c.want) << c.q.keyword << "|" << c.q.building;

  // Four owners at three to a page leave one on page 2, while the total still counts the four.
  auto page = core::ListOwners(store(), {.page = 2, .size = 3}).value();
  EXPECT_EQ(page.total, 4);
  EXPECT_EQ(page.list.size(), 1u);
}

TEST_F(OwnerTest, DeleteAndHouseCascade) {
  int64_t h = house("1", "", "101");
  ASSERT_EQ(error(input(h, "甲")), "ok");
  int64_t id = lastId("owner");
  ASSERT_TRUE(core::DeleteOwner(store(), id));
  EXPECT_EQ(core::DeleteOwner(store(), id).error().message, "业主档案不存在或已被删除");
  auto upd = input(h, "甲");
  upd.id = id;
  EXPECT_EQ(error(upd), "业主不存在或已被删除");

  ASSERT_EQ(error(input(h, "乙")), "ok");
  // The house still has 乙 registered, so deleting it has to succeed and take the owner along.
  ASSERT_TRUE(core::DeleteHouse(store(), h));
  EXPECT_EQ(core::ListOwners(store(), {})->total, 0);
}
