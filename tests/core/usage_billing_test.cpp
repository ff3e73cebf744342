// Billing by use: the "按用量" item's price in tenths of a fen, the amounts rounded half up to
// the fen, and the batch that bills each house its meters' use and lists the houses it skips.
#include <gtest/gtest.h>

#include "core/fee.h"
#include "core/fee_fixture.h"
#include "core/fee_item.h"
#include "core/fee_rules.h"
#include "core/meter.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// The product of use and price is in tenths of a fen, so the amount is that product divided by
// ten, with a half going up: 7 x 3455 = 24185 tenths gives 2419 fen, while 123 x 568 = 69864 gives
// 6986.
TEST(UseAmount, PriceInTenthsOfAFenRoundedHalfUpToTheFen) {
  struct Case {
    int64_t use, milli, cents;
  } cases[] = {
      {10, 3450, 3450},  // 10 t at 3.450 yuan: 34.50
      {7, 3455, 2419},   // 24.185 -> 24.19 (half up)
      {3, 3455, 1037},   // 10.365 -> 10.37
      {1, 5, 1},         // 0.005 -> 0.01
      {1, 4, 0},         // 0.004 -> 0.00
      {123, 568, 6986},  // 0.568 yuan/kWh: 69.864 -> 69.86
      {0, 3450, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(core::useAmountCents(c.use, c.milli), c.cents) << c.use;
  // This product does not fit in 64 bits, so the call must give no amount instead of a wrapped
  // one.
  EXPECT_FALSE(core::useAmountCents(INT64_MAX / 2, 1000));
}

// Each helper saves through the core calls and reports a failure without ending the test, so a
// broken set-up shows at the helper and again in the later checks.
class UsageBillingTest : public StoreTest {
 protected:
  // Built on first use and then kept, so every helper in a test shares one FeeRows on the test's
  // store.
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  // The new id is read back by name, because the save is only checked for success here.
  int64_t waterItem(int64_t milli) {
    EXPECT_TRUE(core::SaveFeeItem(store(), {.name = "水费",
                                            .method = "按用量",
                                            .cycle = "月",
                                            .enabled = true,
                                            .meterKind = "水表",
                                            .unitPriceMilli = milli}));
    return rows().scalar("SELECT id FROM fee_item WHERE name = '水费'");
  }
  // Returns 0 if the save failed; the EXPECT has already recorded the message by then.
  int64_t meter(int64_t house, const std::string& no, const std::string& kind = "水表") {
    auto id =
        core::SaveMeter(store(), {.houseId = house, .kind = kind, .meterNo = no, .maxDigits = 6});
    EXPECT_TRUE(id) << (id ? "" : id.error().message);
    return id.value_or(0);
  }
  // Saves all the given rows as one batch for the period. Each row holds a meter id, the reading
  // as text and a flag.
  void read(const std::string& period, std::vector<core::ReadingInput> in) {
    auto r = core::SaveReadings(store(), {.period = period, .rows = std::move(in)}, "张");
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
  }
  std::unique_ptr<FeeRows> rows_;
};

TEST_F(UsageBillingTest, TheItemKeepsItsExactPriceAndMeterKind) {
  int64_t id = waterItem(3455);
  auto item = core::FeeItemByID(store(), id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->unitPriceMilli, 3455);
  // 3455 tenths are 345.5 fen, which rounds up to 346; billing from this field would lose the half
  // fen.
  EXPECT_EQ(item->unitPriceCents, 346);  // shown in fen where only fen fit
  EXPECT_EQ(item->meterKind, "水表");
  // A metered item has to name a known kind of meter, so "热水表" is refused.
  EXPECT_EQ(core::SaveFeeItem(
                store(), {.name = "电费", .method = "按用量", .cycle = "月", .meterKind = "热水表"})
                .error()
                .message,
            "请选择按用量计费的表计类型");
  // Another method drops the metered price.
  ASSERT_TRUE(core::SaveFeeItem(
      store(), {.id = id, .name = "水费", .method = "按户", .unitPriceCents = 500, .cycle = "月"}));
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_item_usage"), 0);
}

// Houses 101 and 102 can be billed; each of the other five fails for a cause of its own or a near
// variant. C and D2 get no reading, E reads 0, and house 107 has only an electricity meter, whose
// 50 must not count as water.
TEST_F(UsageBillingTest, EachHouseIsBilledItsUseAndTheRestAreListedWithTheirReason) {
  int64_t item = waterItem(3455);
  int64_t billed = rows().house("1", "1", "101");
  int64_t twoMeters = rows().house("1", "1", "102");
  int64_t unread = rows().house("1", "1", "103");
  int64_t halfRead = rows().house("1", "1", "104");
  int64_t still = rows().house("1", "1", "105");
  rows().house("1", "1", "106");  // no water meter at all
  int64_t electric = rows().house("1", "1", "107");
  int64_t a = meter(billed, "A"), b1 = meter(twoMeters, "B1"), b2 = meter(twoMeters, "B2");
  meter(unread, "C");
  int64_t d1 = meter(halfRead, "D1");
  meter(halfRead, "D2");
  int64_t e = meter(still, "E"), f = meter(electric, "F", "电表");
  read("2026-11", {{a, "7", false},
                   {b1, "2", false},
                   {b2, "1", false},
                   {d1, "4", false},
                   {e, "0", false},
                   {f, "50", false}});

  auto r = core::GenerateReceivables(store(), {item, "2026-11", "1"});
  ASSERT_TRUE(r) << r.error().message;
  // The total covers the houses looked at, billed or not: 2 + 5 = 7.
  EXPECT_EQ(r->created, 2);
  EXPECT_EQ(r->skipped, 5);
  EXPECT_EQ(r->total, 7);
  EXPECT_EQ(rows().scalar("SELECT receivable_cents FROM fee_record WHERE house_id = ?", {billed}),
            2419);  // 7 t x 3.455 = 24.185
  EXPECT_EQ(
      rows().scalar("SELECT receivable_cents FROM fee_record WHERE house_id = ?", {twoMeters}),
      1037);  // both meters: 3 t
  // Room and reason are joined so that one comparison checks the texts, the pairing and the order
  // of the list.
  std::vector<std::string> skipped;
  for (const auto& h : r->skippedHouses) skipped.push_back(h.roomText + " " + h.reason);
  EXPECT_EQ(skipped,
            (std::vector<std::string>{"1栋1单元103 本期未抄表", "1栋1单元104 本期有 1 块表未抄",
                                      "1栋1单元105 本期用量为 0", "1栋1单元106 未登记水表",
                                      "1栋1单元107 未登记水表"}));

  // A second run must not bill anyone twice: houses already billed for the period now join the
  // skipped list with that reason.
  auto again = core::GenerateReceivables(store(), {item, "2026-11", ""});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->created, 0);
  EXPECT_EQ(again->skippedHouses[0].reason, "本期已生成");
  // Readings are saved by month, so a quarter is refused for a metered item.
  EXPECT_EQ(core::GenerateReceivables(store(), {item, "2026Q4", ""}).error().message,
            "按用量计费的期间应为年-月，例如 2026-11");
}

TEST_F(UsageBillingTest, AReplacedMeterAndItsSuccessorBillTogether) {
  int64_t item = waterItem(2000);
  int64_t h = rows().house("2", "1", "101");
  int64_t old = meter(h, "OLD");
  // October's 100 is the base for the old meter's last month.
  read("2026-10", {{old, "100", false}});
  // The old meter closes at 104, so it adds 104 - 100 = 4 t to November; the call returns the new
  // meter's id, which the next reading needs.
  auto fresh = core::ReplaceMeter(store(),
                                  {.meterId = old,
                                   .period = "2026-11",
                                   .finalReading = 104,
                                   .newMeterNo = "NEW",
                                   .newMaxDigits = 6},
                                  "张");
  ASSERT_TRUE(fresh) << fresh.error().message;
  read("2026-11", {{*fresh, "6", false}});
  auto r = core::GenerateReceivables(store(), {item, "2026-11", ""});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->created, 1);
  // One record carries both meters: 10 t x 2000 tenths = 20000 tenths, or 2000 fen. The query
  // needs no house filter, as just one record was created.
  EXPECT_EQ(rows().scalar("SELECT receivable_cents FROM fee_record"), 2000);  // 4 + 6 t at 2 yuan
}

}  // namespace
