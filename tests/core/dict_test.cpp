/*
 * Checks the settings and the dictionary of choice values against a real store: seeding,
 * validation, trimming, duplicate rules and deletion while in use. Tests go through the core
 * functions and use sqlExec to plant rows or states those functions would not write. Resetting
 * store_ and calling store() again stands for a restart, which is when missing seed rows are put
 * in, so a change must be made before the reset for seeding to meet it.
 */
#include <gtest/gtest.h>

#include "core/db.h"
#include "core/dict.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

class SettingsTest : public StoreTest {
 protected:
  // Opens a connection of its own for each call. An ASSERT that fails in here leaves only this
  // helper; the test that called it runs on.
  void sqlExec(const std::string& sql) {
    core::sql::Db db;
    ASSERT_TRUE(store().Connect(db));
    ASSERT_TRUE(db.exec(sql)) << sql;
  }
};

TEST_F(SettingsTest, SeedValuesAndTheyAreNeverOverwritten) {
  auto s = core::GetSettings(store()).value();
  EXPECT_EQ(s.communityName, "我的小区");
  EXPECT_EQ(s.companyName, "");
  EXPECT_EQ(s.urgeDays, 7);
  EXPECT_EQ(s.defaultCycle, "月");
  EXPECT_EQ(s.receiptTitle, "");
  EXPECT_EQ(s.receiptPrefix, "SF");

  s.communityName = "阳光花园";
  ASSERT_TRUE(core::SaveSettings(store(), s));
  store_.reset();
  clock_->advance(5);
  EXPECT_EQ(core::GetSettings(store())->communityName, "阳光花园");

  auto items = core::ListDict(store(), "").value();
  EXPECT_EQ(items.size(), 27u);
  EXPECT_EQ(items.front().dtype, "公告类型");  // ordered by type, then sort
  EXPECT_EQ(items.front().value, "通知");
  EXPECT_EQ(items.front().sort, 1);
  EXPECT_TRUE(items.front().enabled);
}

TEST_F(SettingsTest, UrgeDaysRange) {
  // Values from 0 to 90 survive a save and a read; for the others the read gives the default 7,
  // while the save still succeeds.
  struct Case {
    int64_t in, want;
  } cases[] = {{120, 7}, {-1, 7}, {0, 0}, {90, 90}, {91, 7}, {30, 30}};
  for (const auto& c : cases) {
    core::Settings s;
    s.urgeDays = c.in;
    ASSERT_TRUE(core::SaveSettings(store(), s));
    EXPECT_EQ(core::GetSettings(store())->urgeDays, c.want) << c.in;
  }
  // Plants text that is no number, which SaveSettings could not write from an integer field;
  // reading falls back to 7.
  sqlExec("UPDATE config SET value = 'abc' WHERE key = 'urge_days'");
  EXPECT_EQ(core::GetSettings(store())->urgeDays, 7);
}

TEST_F(SettingsTest, DictionaryRules) {
  auto& s = store();
  EXPECT_EQ(core::SaveDict(s, {0, "", "x", 1, true}).error().message, "字典类型不能为空");
  EXPECT_EQ(core::SaveDict(s, {0, " \t ", "x", 1, true}).error().message, "字典类型不能为空");
  EXPECT_EQ(core::SaveDict(s, {0, "报修类型", "  ", 1, true}).error().message, "字典值不能为空");
  EXPECT_EQ(core::SaveDict(s, {0, "报修类型", " 其他 ", 1, true}).error().message,
            "同一类型下已存在该值");
  // Id 0 asks for a new row. Sort 7 puts it behind the six seeded ones, so back() is the new
  // entry.
  ASSERT_TRUE(core::SaveDict(s, {0, "报修类型", " 漏水 ", 7, false}));
  auto list = core::ListDict(s, "报修类型").value();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list.back().value, "漏水");
  EXPECT_FALSE(list.back().enabled);

  int64_t id = list.back().id;
  EXPECT_EQ(core::SaveDict(s, {id, "报修类型", "其他", 7, true}).error().message,
            "同一类型下已存在该值");
  ASSERT_TRUE(core::SaveDict(s, {id, "报修类型", "渗水", 8, true}));
  // A value new to the type gets past the duplicate check, leaving the unknown id as the reason.
  EXPECT_EQ(core::SaveDict(s, {9999, "报修类型", "新值", 1, true}).error().message, "字典项不存在");
  EXPECT_EQ(core::ListDict(s, " 报修类型")->size(), 0u);  // an untrimmed type matches exactly
  EXPECT_EQ(core::ListDict(s, "  ")->size(), 28u);        // blank lists everything

  ASSERT_TRUE(core::DeleteDict(s, id));
  EXPECT_EQ(core::DeleteDict(s, id).error().message, "字典项不存在");
}

TEST_F(SettingsTest, DeleteRefusedWhileReferenced) {
  auto& s = store();
  sqlExec(
      "INSERT INTO parking(code, ptype, created_at) VALUES ('A-1', '固定', 'x');"
      "INSERT INTO ledger(date, kind, category, created_at) "
      "VALUES ('2026-11-01', '支出', '其他', 'x'), ('2026-11-02', '支出', '其他', 'x');"
      "INSERT INTO dict(dtype, value, created_at) VALUES ('收入分类', '其他', 'x')");
  // The typed zero gives both returns one type, which a lambda with a deduced return type needs.
  auto idOf = [&](const std::string& dtype, const std::string& value) {
    auto rows = core::ListDict(s, dtype).value();
    for (const auto& d : rows)
      if (d.value == value) return d.id;
    return int64_t{0};
  };
  EXPECT_EQ(core::DeleteDict(s, idOf("车位类型", "固定")).error().message,
            "该字典项已被 1 条业务数据引用，不能删除；可改为停用");
  // income and expense share one count over ledger.category
  EXPECT_EQ(core::DeleteDict(s, idOf("收入分类", "其他")).error().message,
            "该字典项已被 2 条业务数据引用，不能删除；可改为停用");
  EXPECT_TRUE(core::DeleteDict(s, idOf("车位类型", "临时")));
  ASSERT_TRUE(core::SaveDict(s, {0, "自定义", "固定", 1, true}));
  EXPECT_TRUE(core::DeleteDict(s, idOf("自定义", "固定")));  // other types are never checked
}

TEST_F(SettingsTest, EmptiedTablesAreSeededAgain) {
  sqlExec("DELETE FROM dict; DELETE FROM fee_item;");
  store_.reset();
  clock_->advance(1);
  EXPECT_EQ(core::ListDict(store(), "")->size(), 27u);
}

// A database made before the meter kinds gets them once; removed later, they stay removed.
TEST_F(SettingsTest, MeterKindsAreSeededOnceIntoAnOlderDatabase) {
  // Removes the kinds together with their marker, the state of an older database. The second
  // removal leaves the marker, so the next opening adds nothing.
  sqlExec(
      "DELETE FROM dict WHERE dtype = '表计类型'; DELETE FROM config WHERE key = "
      "'meter_kinds_seeded';");
  store_.reset();
  clock_->advance(1);
  EXPECT_EQ(core::ListDict(store(), "表计类型")->size(), 3u);
  sqlExec("DELETE FROM dict WHERE dtype = '表计类型'");
  store_.reset();
  clock_->advance(1);
  EXPECT_EQ(core::ListDict(store(), "表计类型")->size(), 0u);
}
