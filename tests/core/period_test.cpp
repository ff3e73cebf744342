/*
 * Resolves billing periods written as text to their last day, counts the days overdue since then
 * and grades that count into a level. Each test walks a table of cases and prints the failing
 * input. The tests that deal with dates run under the fixture for its time zone, while the level
 * test is a plain mapping from a number.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/period.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// The fixture's zone without a store: TZ is what the arithmetic depends on.
class PeriodTest : public StoreTest {};

// November ends on the 30th, so 1 March 2027 gives 31 + 31 + 28 + 1 = 91, and the hour of day adds
// nothing. Text that names no period also gives 0, however late now is, so 0 alone does not show
// that the period was readable.
TEST_F(PeriodTest, OverdueDaysCountFromMidnightOfTheLastDay) {
  struct Case {
    const char* period;
    std::time_t now;
    int64_t days;
  } cases[] = {
      {"2026-11", At(2026, 11, 30, 23, 59), 0},
      {"2026-11", At(2026, 12, 1, 9, 0), 1},
      {"2026-11", At(2026, 12, 31, 0, 0), 31},
      {"2026-11", At(2027, 3, 1, 10, 0), 91},
      {"2026-12", At(2026, 11, 6, 8, 30), 0},  // before its period: never negative
      {" 2026-11 ", At(2026, 12, 1, 0, 0), 1},
      {"2026Q4", At(2027, 1, 31, 0, 0), 31},
      {"2026q4", At(2027, 1, 31, 0, 0), 31},
      {"2026", At(2027, 1, 31, 0, 0), 31},
      {"2026-11-06", At(2026, 11, 16, 8, 0), 10},
      {"2026-11-06", At(2026, 11, 6, 23, 59), 0},
      {"2026-11月", At(2030, 1, 1), 0},
      {"2026Q5", At(2030, 1, 1), 0},
      {"2026-13", At(2030, 1, 1), 0},
      {"2026-02-30", At(2030, 1, 1), 0},
      {"", At(2030, 1, 1), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::overdueDays(c.period, c.now), c.days)
        << c.period << " at " << core::formatNow(c.now);
}

TEST_F(PeriodTest, PeriodEndIsTheLastDayOfEachForm) {
  struct Case {
    const char* period;
    const char* end;
  } cases[] = {
      {"2026Q1", "2026-03-31"}, {"2026Q2", "2026-06-30"},     {"2026Q3", "2026-09-30"},
      {"2026Q4", "2026-12-31"}, {"2024-02", "2024-02-29"},    {"2026-02", "2026-02-28"},
      {"2026", "2026-12-31"},   {"2026-11-06", "2026-11-06"},
  };
  for (const auto& c : cases) {
    // The result may be empty, so it is asserted before being dereferenced; a failure here ends
    // the test.
    auto end = core::PeriodEnd(c.period);
    ASSERT_TRUE(end) << c.period;
    EXPECT_EQ(core::formatNow(*end), std::string(c.end) + " 00:00:00") << c.period;
  }
  for (const char* none : {"0000Q1", "2026Q0", "2026-00", "26-11", "2026年", "2026-1-06"})
    EXPECT_FALSE(core::PeriodEnd(none)) << none;
}

// The level changes between 0 and 1, 30 and 31, and 90 and 91 days, so both sides of each step are
// listed.
TEST(ArrearsLevel, BoundariesOfEachLevel) {
  struct Case {
    int64_t days;
    const char* level;
  } cases[] = {{0, "未到期"}, {1, "轻度"},  {30, "轻度"}, {31, "中度"},
               {90, "中度"},  {91, "重度"}, {400, "重度"}};
  for (const auto& c : cases) EXPECT_STREQ(core::arrearsLevel(c.days), c.level) << c.days;
}

}  // namespace

// A full date also passes as a period, but a month, quarter or year is no date. Unlike
// overdueDays, these checks do not trim: " 2026" is rejected.
TEST_F(PeriodTest, ValidPeriodsAndDates) {
  struct Case {
    const char* text;
    bool period, date;
  } cases[] = {
      {"2026-11", true, false},     {"2026Q4", true, false},    {"2026q1", true, false},
      {"2026", true, false},        {"2026-11-06", true, true}, {"2024-02-29", true, true},
      {"2026-13", false, false},    {"2026-00", false, false},  {"0000", false, false},
      {"+202Q1", false, false},     {"2026Q5", false, false},   {"2026Q0", false, false},
      {"2026-02-29", false, false}, {"2026-1-5", false, false}, {"26年11月6日", false, false},
      {"2026/11/06", false, false}, {"", false, false},         {" 2026", false, false},
      {"1899-12", false, false},    {"3000", false, false},     {"2026-11-06 08:00", false, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(core::validPeriod(k.text), k.period) << k.text;
    EXPECT_EQ(core::validDate(k.text), k.date) << k.text;
  }
}
