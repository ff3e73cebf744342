// Meters: the reading rules, the batch that stores all rows or none, replacement and the sheet.
#include "core/meter.h"

#include <gtest/gtest.h>

#include "core/fee_fixture.h"
#include "core/house.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Use is the reading less the previous one. With a rollover the full turn of the dial is added:
// 1,000,000 - 999,990 + 8 = 18 on six digits, 10,000 - 9,950 + 30 = 80 on four. A rollover is
// accepted only when the reading is below the previous one.
TEST(ReadingRules, UseOverThePreviousReading) {
  struct Case {
    const char* name;
    int64_t prev, reading;
    bool rollover;
    int64_t digits;
    int64_t use;  // -1: refused
  } cases[] = {
      {"first reading over the start", 120, 135, false, 6, 15},
      {"normal", 1000, 1042, false, 6, 42},
      {"no use", 1000, 1000, false, 6, 0},
      {"rollover past 999999", 999990, 8, true, 6, 18},
      {"rollover of a 4-digit meter", 9950, 30, true, 4, 80},
      {"below previous refused", 1000, 999, false, 6, -1},
      {"rollover marked but reading not below", 1000, 1000, true, 6, -1},
  };
  for (const auto& c : cases) {
    auto use = core::ReadingUse(c.prev, c.reading, c.rollover, c.digits);
    if (c.use < 0) {
      EXPECT_FALSE(use) << c.name;
    } else {
      ASSERT_TRUE(use) << c.name << ": " << use.error().message;
      EXPECT_EQ(*use, c.use) << c.name;
    }
  }
  // The message repeats both readings and tells the clerk to tick the rollover box if the dial has
  // gone round.
  auto below = core::ReadingUse(1000, 999, false, 6);
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error().message, "读数 999 小于上期读数 1000；如表码已走满一圈，请勾选表码翻转");
}

// Use is flagged when it is above three times the average of the recent periods, or above the
// meter's own bound. The six values add up to 60, so their average is 10 and 31 is just over the
// line. A bound of 0 means none: 500 without history passes.
TEST(ReadingRules, AbnormalAboveThreeTimesTheAverageOrTheBound) {
  struct Case {
    int64_t use;
    std::vector<int64_t> recent;
    int64_t bound;
    bool flagged;
  } cases[] = {
      {30, {10, 10, 10}, 0, false},           // exactly three times: not above
      {31, {10, 10, 10}, 0, true},            // just above
      {31, {10, 11, 9, 10, 12, 8}, 0, true},  // average 10 over six periods
      {500, {}, 0, false},                    // no history: nothing to compare with
      {500, {}, 400, true},                   // the bound applies alone
      {400, {}, 400, false},
      {1, {0, 0}, 0, true},  // a meter that stood still
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::AbnormalUse(c.use, c.recent, c.bound), c.flagged) << c.use << "/" << c.bound;
}

class MeterTest : public StoreTest {
 protected:
  // The fee fixture is built on first use and then shared by the whole test, so all its houses go
  // into the same store.
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  // Returns the new meter's id, or 0 after a recorded failure. The defaults give a six-digit water
  // meter that starts at 0 and has no bound of its own.
  int64_t meter(int64_t house, const std::string& no, int64_t start = 0, int64_t digits = 6,
                const std::string& kind = "水表", int64_t bound = 0) {
    auto id = core::SaveMeter(store(), {.houseId = house,
                                        .kind = kind,
                                        .meterNo = no,
                                        .startReading = start,
                                        .maxDigits = digits,
                                        .alertUse = bound});
    EXPECT_TRUE(id) << no << ": " << (id ? "" : id.error().message);
    return id.value_or(0);
  }
  // Hands the result back unchecked, so that a test can look at a refusal as well as at a success.
  core::Result<core::ReadingBatchResult> save(const std::string& period,
                                              std::vector<core::ReadingInput> in) {
    return core::SaveReadings(store(), {.period = period, .rows = std::move(in)}, "张抄表");
  }
  // Saves a batch of one row that is expected to pass. Readings travel as text, as typed on the
  // sheet, hence the conversion.
  void ok(const std::string& period, int64_t meter, int64_t reading, bool rollover = false) {
    auto r = save(period, {{meter, std::to_string(reading), rollover}});
    EXPECT_TRUE(r) << period << ": " << (r ? "" : r.error().message);
  }
  std::string used(int64_t meter) {  // "period:use[!]" newest first
    std::string out;
    auto list = core::MeterReadings(store(), meter);
    EXPECT_TRUE(list);
    for (const auto& r : list.value_or(std::vector<core::MeterReading>{}))
      out += (out.empty() ? "" : " ") + r.period + ":" + std::to_string(r.usage) +
             (r.flagged ? "!" : "");
    return out;
  }
  std::unique_ptr<FeeRows> rows_;
};

// Each use is taken over the period before: 110 - 100, 122 - 110, 131 - 122. April's 200 - 131 =
// 69 is above three times their average, 31, and is flagged.
TEST_F(MeterTest, ReadingsFollowOnePeriodAfterAnotherAndFlagUnusualUse) {
  int64_t h = rows().house("1", "1", "101", 90);
  int64_t m = meter(h, "W-101", 100);
  ok("2026-01", m, 110);  // first: over the start reading
  ok("2026-02", m, 122);
  ok("2026-03", m, 131);
  ok("2026-04", m, 200);  // 69 > 3 x 10.3
  EXPECT_EQ(used(m), "2026-04:69! 2026-03:9 2026-02:12 2026-01:10");

  // Corrected in the same period: the flag follows the new use.
  ok("2026-04", m, 141);
  // Saving the same period again replaces its reading: 141 - 131 = 10 is back under the limit, so
  // the mark goes, and no second April row appears.
  EXPECT_EQ(used(m), "2026-04:10 2026-03:9 2026-02:12 2026-01:10");

  // An earlier period cannot change once a later one is read.
  auto earlier = save("2026-02", {{m, "125", false}});
  ASSERT_FALSE(earlier);
  EXPECT_EQ(earlier.error().message,
            "第 1 行：该表已有 2026-04 的读数，不能改动更早期间\n未保存任何读数，请更正后重新保存");
}

TEST_F(MeterTest, RolloverUsesTheMetersDigits) {
  int64_t h = rows().house("1", "1", "101");
  // Four digits run to 9999, so 9990 to 20 over the turn is 10,000 - 9,990 + 20 = 30, and 10000 is
  // more than the dial can show.
  int64_t m = meter(h, "E-1", 9990, 4, "电表");
  auto refused = save("2026-01", {{m, "20", false}});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("请勾选表码翻转"), std::string::npos);
  ok("2026-01", m, 20, true);
  EXPECT_EQ(used(m), "2026-01:30");
  auto tooBig = save("2026-02", {{m, "10000", false}});
  ASSERT_FALSE(tooBig);
  EXPECT_EQ(tooBig.error().message,
            "第 1 行：读数超过该表的最大读数 9999\n未保存任何读数，请更正后重新保存");
}

// Checking goes on after the first bad row, so one message lists them all, numbered from 1 with
// blank rows counted. Meter a repeats row 1 in row 5, while b, left blank in row 2, is faulted in
// row 4 for its text and not as a repeat.
TEST_F(MeterTest, ABatchWithOneBadRowStoresNothingAndNamesEveryBadRow) {
  int64_t a = meter(rows().house("2", "1", "101"), "A", 50);
  int64_t b = meter(rows().house("2", "1", "102"), "B", 50);
  int64_t c = meter(rows().house("2", "1", "103"), "C", 50);
  auto r = save("2026-05", {{a, "60", false},
                            {b, "", false},  // not read this time
                            {c, "40", false},
                            {b, "12a", false},
                            {a, "70", false},
                            {999, "1", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "第 3 行：读数 40 小于上期读数 50；如表码已走满一圈，请勾选表码翻转\n"
            "第 4 行：读数应为不小于 0 的整数\n第 5 行：该表在本次录入中重复\n"
            "第 6 行：表计不存在\n未保存任何读数，请更正后重新保存");
  // Counted in the table itself: even row 1, which had nothing wrong with it, was not stored.
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM meter_reading"), 0);

  // The blank row is counted apart from the saved ones and stores nothing. The full-width ５５ is
  // read as 55, which is 5 over the start of 50.
  auto fixed = save("2026-05", {{a, "60", false}, {b, "", false}, {c, "５５", false}});
  ASSERT_TRUE(fixed) << fixed.error().message;
  EXPECT_EQ(fixed->saved, 2);
  EXPECT_EQ(fixed->blank, 1);
  EXPECT_EQ(used(c), "2026-05:5");  // a full-width reading is taken as typed
}

TEST_F(MeterTest, ReplacementClosesTheOldMeterAndTheNewOneStartsAtItsOwnReading) {
  int64_t h = rows().house("3", "1", "101");
  int64_t old = meter(h, "W-OLD", 0);
  ok("2026-01", old, 9000);
  // The final reading is stored as the old meter's reading for the period, 9020 - 9000 = 20, and
  // the call returns the id of the new meter.
  auto fresh = core::ReplaceMeter(store(),
                                  {.meterId = old,
                                   .period = "2026-02",
                                   .finalReading = 9020,
                                   .newMeterNo = "W-NEW",
                                   .newStartReading = 3,
                                   .newMaxDigits = 6},
                                  "张抄表");
  ASSERT_TRUE(fresh) << fresh.error().message;
  // Both meters now have a February row, and each use is measured on its own dial: 8 - 3 = 5 for
  // the new one.
  ok("2026-02", *fresh, 8);  // below the old meter's 9020, over its own 3
  EXPECT_EQ(used(old), "2026-02:20 2026-01:9000");
  EXPECT_EQ(used(*fresh), "2026-02:5");

  auto closed = save("2026-03", {{old, "9100", false}});
  ASSERT_FALSE(closed);
  EXPECT_NE(closed.error().message.find("该表已换下，不能再录入读数"), std::string::npos);
  // The new meter's first period is that of the replacement, so January is refused even though 4
  // is above its start of 3.
  auto early = save("2026-01", {{*fresh, "4", false}});
  ASSERT_FALSE(early);
  EXPECT_NE(early.error().message.find("该表 2026-02 起用"), std::string::npos);

  // The sheet for March lists the new meter only, continuing from its February reading.
  auto sheet = core::ReadingSheet(store(), "3", "", "2026-03");
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->size(), 1u);
  EXPECT_EQ((*sheet)[0].meterNo, "W-NEW");
  EXPECT_EQ((*sheet)[0].prevReading, 8);
  EXPECT_EQ((*sheet)[0].prevPeriod, "2026-02");
  // An empty text marks a meter not yet read in the period; a 0 would look like a real reading.
  EXPECT_EQ((*sheet)[0].reading, "");
  EXPECT_EQ(rows().text("SELECT status FROM meter WHERE id = ?", {old}), "已换表");
}

TEST_F(MeterTest, MeterChecks) {
  int64_t h = rows().house("1", "1", "101");
  meter(h, "W-1");
  // Each case breaks one rule. The number is trimmed before it is compared, so " W-1 " clashes
  // with the meter saved above, and three digits allow a start of at most 999.
  struct Case {
    core::Meter m;
    const char* message;
  } cases[] = {
      {{.houseId = h, .kind = "水表", .meterNo = " W-1 ", .maxDigits = 6}, "同类表计中已有该表号"},
      {{.houseId = h, .kind = "热水表", .meterNo = "X", .maxDigits = 6}, "请选择有效的表计类型"},
      {{.houseId = h, .kind = "水表", .meterNo = "X", .maxDigits = 0}, "表码位数应为 1 到 12 位"},
      {{.houseId = h, .kind = "水表", .meterNo = "X", .startReading = 1000, .maxDigits = 3},
       "起始读数应在 0 到 999 之间"},
      {{.houseId = 999, .kind = "水表", .meterNo = "X", .maxDigits = 6}, "房屋不存在"},
      {{.houseId = h, .kind = "水表", .meterNo = "  ", .maxDigits = 6}, "请填写表号"},
  };
  for (const auto& c : cases) {
    auto r = core::SaveMeter(store(), c.m);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  // The same number under another kind is another meter.
  meter(h, "W-1", 0, 6, "电表");
  // The house keeps its meters' history: it is not deleted while it has any.
  EXPECT_EQ(core::DeleteHouse(store(), h).error().message, "该房屋已登记表计，不能删除");
}

// Only meter a has a bound, 5, and its use of 8 is above it. The other two have neither bound nor
// history to be measured against, so one row in the batch is flagged.
TEST_F(MeterTest, ListsAndTotalsByBuilding) {
  int64_t a = meter(rows().house("1", "1", "101"), "A", 0, 6, "水表", 5);
  int64_t b = meter(rows().house("1", "1", "102"), "B");
  int64_t c = meter(rows().house("2", "1", "101"), "C");
  auto r = save("2026-06", {{a, "8", false}, {b, "3", false}, {c, "4", false}});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->flagged, 1);

  // The period and the other conditions apply together: first only flagged rows, then only those
  // of building 2.
  auto flagged = core::ListReadings(store(), {.period = "2026-06", .flaggedOnly = true});
  ASSERT_TRUE(flagged);
  ASSERT_EQ(flagged->total, 1);
  EXPECT_EQ(flagged->list[0].roomText, "1栋1单元101");
  auto second = core::ListReadings(store(), {.period = "2026-06", .buildingNo = "2"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->total, 1);

  auto totals = core::UsageTotals(store(), "2026-06");
  ASSERT_TRUE(totals);
  // One row per building, in order of building number: 8 + 3 = 11 for building 1 with its one
  // flagged reading, 4 for building 2.
  ASSERT_EQ(totals->size(), 2u);
  EXPECT_EQ((*totals)[0].buildingNo, "1");
  EXPECT_EQ((*totals)[0].usage, 11);
  EXPECT_EQ((*totals)[0].flagged, 1);
  EXPECT_EQ((*totals)[1].usage, 4);
}

}  // namespace
