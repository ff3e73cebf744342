/*
 * Checks that checkMoney accepts amounts in cents up to 99,999,999.99 yuan either way and puts the
 * caller's label at the front of its message.
 */
#include "core/bounds.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(BoundsTest, MoneyBoundIsInclusiveBothWays) {
  struct Case {
    int64_t cents;
    bool ok;
  } cases[] = {{0, true},
               {9'999'999'999, true},
               {-9'999'999'999, true},
               {10'000'000'000, false},
               {-10'000'000'000, false},
               {INT64_MAX, false},
               {INT64_MIN, false}};
  // INT64_MIN has no positive counterpart, so a bound check that negates the amount first would
  // overflow.
  for (const auto& k : cases) {
    auto r = core::checkMoney(k.cents, "应收金额");
    EXPECT_EQ(bool(r), k.ok) << k.cents;
    if (!r) {
      EXPECT_EQ(r.error().message, "应收金额不能超过 99,999,999.99 元");
    }
  }
}

}  // namespace
