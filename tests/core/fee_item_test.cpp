/*
 * Tests the fee items that price the records: listing with reference counts, validation and its
 * order, edits, deletion and the suggested amount for a house. Scenery such as houses and records
 * is written with FeeRows, and the core functions are then called on top of it. The expected
 * totals build on the six items a new database starts with, and ids such as 1, 2 and 6 refer to
 * those.
 */
#include <gtest/gtest.h>

#include "core/fee_fixture.h"
#include "core/fee_item.h"
#include "core/fee_rules.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class FeeItemTest : public StoreTest {
 protected:
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  // The result points into the vector passed in, so that vector must stay alive and unchanged
  // while it is used; nullptr means no such name.
  const core::FeeItem* find(const std::vector<core::FeeItem>& items, const std::string& name) {
    for (const auto& i : items)
      if (i.name == name) return &i;
    return nullptr;
  }
  std::unique_ptr<FeeRows> rows_;
};

TEST_F(FeeItemTest, ListLeavesOutDisabledItemsUnlessAllAndCountsReferences) {
  auto& r = rows();
  int64_t off = r.item("停用项目", "按户", 100, false);
  int64_t h = r.house("1", "", "101");
  // One unpaid and one paid record for item 1: both count as references, giving 2.
  r.fee(h, 1, "2026-10", 100);
  r.fee(h, 1, "2026-11", 100, 100, "2026-11-01");
  r.fee(h, off, "2026-11", 100);

  auto enabled = core::ListFeeItems(store(), false);
  auto all = core::ListFeeItems(store(), true);
  ASSERT_TRUE(enabled && all);
  EXPECT_EQ(enabled->size(), 6u);
  EXPECT_EQ(all->size(), 7u);
  EXPECT_EQ(find(*enabled, "停用项目"), nullptr);
  ASSERT_NE(find(*all, "停用项目"), nullptr);
  EXPECT_EQ(find(*all, "停用项目")->refCount, 1);
  EXPECT_FALSE(find(*all, "停用项目")->enabled);
  EXPECT_EQ(find(*enabled, "物业服务费")->refCount, 2);
  EXPECT_EQ(find(*all, "物业服务费")->refCount, 2);
  EXPECT_EQ(all->front().id, 1);
  EXPECT_EQ(all->back().id, off);
}

TEST_F(FeeItemTest, SaveRefusesInvalidItemsInOrder) {
  auto item = [](std::string name, std::string method, std::string cycle, int64_t price) {
    return core::FeeItem{0, name, method, price, cycle, true, "", 0};
  };
  // Early cases break several fields at once, so the message shows which check comes first. The
  // method is compared untrimmed, hence the trailing space fails. 10,000,000,000 cents is one cent
  // over the bound of 99,999,999.99. The last case renames item 2 to a name already held.
  struct Case {
    core::FeeItem in;
    const char* message;
  } cases[] = {
      {item("  ", "x", "x", -1), "请填写收费项目名称"},
      {item("新项目", "按面积 ", "x", -1), "请选择有效的计费方式"},
      {item("新项目", "按户", "半年", -1), "请选择有效的收费周期"},
      {item("新项目", "按户", "月", -1), "单价不能为负数"},
      {item("新项目", "按户", "月", 10'000'000'000), "单价不能超过 99,999,999.99 元"},
      {item(" 物业服务费 ", "按户", "月", 0), "收费项目名称已存在"},
      {core::FeeItem{2, "物业服务费", "按户", 0, "月", true, "", 0}, "收费项目名称已存在"},
  };
  for (const auto& c : cases) {
    auto r = core::SaveFeeItem(store(), c.in);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_EQ(core::ListFeeItems(store(), true)->size(), 6u);
}

TEST_F(FeeItemTest, SaveTrimsTheNameAndEditsInPlace) {
  // The name loses its spaces but the remark keeps them, and a price of 0 is allowed.
  ASSERT_TRUE(core::SaveFeeItem(store(), {0, " fee ", "按车位", 0, "一次性", false, " 备注 ", 0}));
  ASSERT_TRUE(
      core::SaveFeeItem(store(), {0, "Fee", "按户", 500, "季", true, "", 0}));  // case differs
  auto items = core::ListFeeItems(store(), true);
  const auto* fee = find(*items, "fee");
  ASSERT_NE(fee, nullptr);
  EXPECT_EQ(fee->method, "按车位");
  EXPECT_EQ(fee->cycle, "一次性");
  EXPECT_EQ(fee->unitPriceCents, 0);
  EXPECT_FALSE(fee->enabled);
  EXPECT_EQ(fee->remark, " 备注 ");

  // Its own name again, with new values.
  ASSERT_TRUE(core::SaveFeeItem(store(), {fee->id, "fee", "按面积", 120, "年", true, "", 0}));
  // An item's own name is no duplicate of itself, so the edit goes through and replaces the values
  // under the same id.
  auto again = core::FeeItemByID(store(), fee->id);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->method, "按面积");
  EXPECT_EQ(again->unitPriceCents, 120);
  EXPECT_TRUE(again->enabled);
  // An edit of a missing id changes nothing and says so.
  auto ghost = core::SaveFeeItem(store(), {999, "幽灵", "按户", 1, "月", true, "", 0});
  ASSERT_FALSE(ghost);
  EXPECT_EQ(ghost.error().message, "收费项目不存在");
  // Six seeded items plus the two saved above; the refused edit did not create one.
  EXPECT_EQ(core::ListFeeItems(store(), true)->size(), 8u);
  EXPECT_EQ(core::FeeItemByID(store(), 999).error().message, core::kNoRows);
}

TEST_F(FeeItemTest, DeleteIsRefusedWhileRecordsPointToTheItem) {
  auto& r = rows();
  int64_t h = r.house("1", "", "101");
  for (const char* p : {"2026-09", "2026-10", "2026-11"}) r.fee(h, 2, p, 3000);

  auto refused = core::DeleteFeeItem(store(), 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "该收费项目已被 3 条收费记录引用，不能删除；可改为停用");
  EXPECT_EQ(core::DeleteFeeItem(store(), 999).error().message, "收费项目不存在");
  // Item 6 has no records, so it may go, leaving five of the six.
  EXPECT_TRUE(core::DeleteFeeItem(store(), 6));
  EXPECT_EQ(core::ListFeeItems(store(), true)->size(), 5u);
}

TEST_F(FeeItemTest, SuggestedReceivableRoundsAreaTimesPriceHalfAwayFromZero) {
  auto& r = rows();
  // Per-area amounts are rounded to whole cents: 100.25 x 199 = 19949.75 becomes 19950, and 50.5 x
  // 1 = 50.5 becomes 51. The other two methods take the price as it is, whatever the area.
  struct Case {
    double area;
    const char* method;
    int64_t price, cents;
  } cases[] = {
      {89.5, "按面积", 250, 22375}, {100.25, "按面积", 199, 19950}, {50.5, "按面积", 1, 51},
      {0, "按面积", 250, 0},        {120, "按户", 3000, 3000},      {120, "按车位", 8000, 8000},
      {75, "按面积", 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    int64_t h = r.house("9", "", std::to_string(++n), c.area);
    // Odd-numbered items are disabled, which must not change the suggestion.
    int64_t i = r.item("项目" + std::to_string(n), c.method, c.price, n % 2 == 0);
    auto cents = core::SuggestedReceivable(store(), h, i);
    ASSERT_TRUE(cents) << n;
    EXPECT_EQ(*cents, c.cents) << c.area << " x " << c.price;
  }
  // An area stored before areas were bounded gives a refusal, not a wrapped amount.
  int64_t huge = r.house("9", "", "huge", 1e300);
  int64_t perArea = r.item("大面积", "按面积", 250);
  EXPECT_EQ(core::SuggestedReceivable(store(), huge, perArea).error().message,
            "应收金额不能超过 99,999,999.99 元");
  // With both ids unknown the house is reported first.
  EXPECT_EQ(core::SuggestedReceivable(store(), 999, 999).error().message, "房屋不存在");
  EXPECT_EQ(core::SuggestedReceivable(store(), 1, 999).error().message, "收费项目不存在");
}

}  // namespace
