/*
 * Pins the Chinese financial wording of amounts given in cents, with exact results first and then
 * the two ends of the integer range.
 */
#include "core/amount_words.h"

#include <gtest/gtest.h>

#include "core/bounds.h"

namespace {

TEST(AmountWordsTest, FinancialWritingRules) {
  // Gaps read as one 零: 10001 cents lack the 角, giving 壹佰元零壹分. 整 closes whole yuan only.
  struct Case {
    int64_t cents;
    const char* words;
  } cases[] = {
      {0, "零元整"},
      {5, "伍分"},
      {50, "伍角"},
      {55, "伍角伍分"},
      {100, "壹元整"},
      {105, "壹元零伍分"},
      {1000, "壹拾元整"},
      {1050, "壹拾元伍角"},
      {10001, "壹佰元零壹分"},
      {12345, "壹佰贰拾叁元肆角伍分"},
      {100100, "壹仟零壹元整"},
      {101000, "壹仟零壹拾元整"},
      {1000000, "壹万元整"},
      {1001000, "壹万零壹拾元整"},
      {1100000000, "壹仟壹佰万元整"},
      {10000005, "壹拾万元零伍分"},
      {10000000000, "壹亿元整"},
      {10000000500, "壹亿零伍元整"},
      {10005000000, "壹亿零伍万元整"},
      {core::kMaxMoneyCents, "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      {-1050, "负壹拾元伍角"},
  };
  for (const auto& k : cases) EXPECT_EQ(core::amountInWords(k.cents), k.words) << k.cents;
}

TEST(AmountWordsTest, ExtremesDoNotOverflow) {
  // INT64_MIN has no positive int64_t counterpart. 负 takes three bytes in UTF-8.
  EXPECT_EQ(core::amountInWords(INT64_MIN).substr(0, 3), "负");
  EXPECT_FALSE(core::amountInWords(INT64_MAX).empty());
}

}  // namespace
