/*
 * Tests the generation of receivables for many houses at once: which requests are refused, which
 * houses are skipped, and that a batch is stored whole or not at all. Tests plant houses, and
 * items where needed, through rows(), run generate() and then read fee_record directly. Results
 * are compared as created/skipped/total text from str(), so 1/1/2 means one new record and one
 * skipped house out of two.
 */
#include <gtest/gtest.h>

#include "core/fee.h"
#include "core/fee_fixture.h"
#include "core/period.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class FeeBatchTest : public StoreTest {
 protected:
  // Built on first use, since FeeRows connects to the store as it is constructed.
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  core::Result<core::GenerateResult> generate(int64_t item, const std::string& period,
                                              const std::string& building = "") {
    return core::GenerateReceivables(store(), {item, period, building});
  }
  static std::string str(const core::GenerateResult& r) {
    return std::to_string(r.created) + "/" + std::to_string(r.skipped) + "/" +
           std::to_string(r.total);
  }
  std::unique_ptr<FeeRows> rows_;
};

TEST_F(FeeBatchTest, RefusesBeforeWritingAnything) {
  // With a house in place, a request that got past the checks could write a record, so the zero
  // count at the end proves something.
  rows().house("1", "", "101", 80);
  int64_t off = rows().item("停用", "按户", 100, false);
  struct Case {
    int64_t item;
    const char* period;
    const char* message;
  } cases[] = {
      {0, "2026-11", "请选择收费项目"},   {1, "   ", "请填写费用期间"},
      {999, "2026-11", "收费项目不存在"}, {off, "2026-11", "该收费项目已停用，不能生成应收"},
      {1, "2026-13", core::kBadPeriod},   {1, "+202Q1", core::kBadPeriod},
  };
  for (const auto& c : cases) {
    auto r = generate(c.item, c.period);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record"), 0);
}

TEST_F(FeeBatchTest, SecondRunOverTheCommunitySkipsEveryHouseAndKeepsAmounts) {
  // Areas run from 81 to 200 over buildings 1 to 4, so the amounts differ from house to house.
  for (int i = 1; i <= 120; ++i)
    rows().house(std::to_string(1 + i % 4), "", std::to_string(i), 80 + i);
  auto first = generate(1, " 2026-11 ");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(str(*first), "120/0/120");
  int64_t sum = rows().scalar("SELECT SUM(receivable_cents) FROM fee_record");

  // Price and areas change before the repeat: had it recomputed the stored records, the sum would
  // no longer match.
  rows().exec("UPDATE fee_item SET unit_price_cents = 999 WHERE id = 1");
  rows().exec("UPDATE house SET area = 1");
  clock_->advance(60);
  auto second = generate(1, "2026-11");
  ASSERT_TRUE(second);
  EXPECT_EQ(str(*second), "0/120/120");
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record"), 120);
  EXPECT_EQ(rows().scalar("SELECT SUM(receivable_cents) FROM fee_record"), sum);
  // One batch, one time stamp; unpaid rows with the trimmed period.
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record WHERE period = '2026-11' AND "
                          "status = '未缴纳' AND received_cents = 0 AND created_at = "
                          "'2026-11-06 08:30:15' AND updated_at = created_at AND cashier = '' "
                          "AND receipt_no = '' AND pay_date = ''"),
            120);

  // The new price and areas apply to a new period only.
  auto next = generate(1, "2026-12");
  ASSERT_TRUE(next);
  EXPECT_EQ(str(*next), "120/0/120");
  EXPECT_EQ(rows().scalar("SELECT SUM(receivable_cents) FROM fee_record WHERE period = '2026-12'"),
            120 * 999);
}

TEST_F(FeeBatchTest, AmountsPerMethodAndBuildingSelection) {
  // No area gives an amount of 0 under a per-area item, and such a house is skipped without a
  // record. The other one owes 89.5 x 250 = 22375 cents.
  int64_t zero = rows().house("3", "", "101", 0);
  int64_t big = rows().house("3", "1", "102", 89.5);
  rows().house("4", "", "101", 120);
  auto area = generate(1, "2026-11", " 3 ");
  ASSERT_TRUE(area);
  EXPECT_EQ(str(*area), "1/1/2");
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record WHERE house_id = ?", {zero}), 0);
  EXPECT_EQ(rows().scalar("SELECT receivable_cents FROM fee_record WHERE house_id = ?", {big}),
            22375);

  int64_t free = rows().item("免费项目", "按户", 0);
  EXPECT_EQ(str(*generate(free, "2026-11")), "0/3/3");
  // A building without houses is a success with nothing done, not an error.
  EXPECT_EQ(str(*generate(2, "2026-11", "99")), "0/0/0");
  // The period is not checked against the item's cycle.
  EXPECT_EQ(str(*generate(2, "2026")), "3/0/3");
}

TEST_F(FeeBatchTest, AFailedInsertLeavesNoRecordOfTheBatch) {
  for (int i = 1; i <= 5; ++i) rows().house("1", "", std::to_string(i), 80);
  // Ids count up from 1 in the fresh database, so the refusal hits one house while the other four
  // are acceptable; their records must go too.
  RefuseInserts(rows().db(), "refuse", "fee_record", "NEW.house_id = 4", "disk full");
  auto r = generate(2, "2026-11");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "disk full");
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record"), 0);
}

}  // namespace

TEST_F(FeeBatchTest, AnAmountBeyondTheBoundFailsTheWholeBatch) {
  rows().house("1", "", "101", 80);
  rows().house("1", "", "102", 1e300);  // stored before areas were bounded
  // 80 x 250 = 20000 cents is fine for the first house, but the second one's amount breaks the
  // bound and takes the valid record down with it.
  int64_t area = rows().item("按面积计", "按面积", 250);
  auto r = generate(area, "2026-11");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "按面积计算的应收金额超过 99,999,999.99 元，请核对房屋面积与单价");
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record"), 0);
}
