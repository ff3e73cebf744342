/*
 * Checks the imports of houses, owners and opening fees, and the reading of yuan amounts. Sheets
 * built in memory are wrapped by source or cellSource into a callback that pushes numbered rows
 * into the importer's sink. The importer answers with counts, notes and messages for faulty rows,
 * and stores the file only when no row is faulty. Several tests first run a sheet with faulty
 * rows, check that the tables are unchanged, then cut it with resize and import it again, so the
 * good rows must stay at the top of those sheets.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/db.h"
#include "core/fee.h"
#include "core/house.h"
#include "core/import.h"
#include "core/payment.h"
#include "core/store.h"
#include "excel/reader.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// A sheet of text cells in memory, dates derived as the workbook reader does: the first row
// is the header; "" is an empty cell. Rows are numbered from 1 like the spreadsheet's.
using Sheet = std::vector<std::vector<std::string>>;

// The returned function owns the sheet and only reads it, so it can be run more than once. The
// cells carry no number, so amounts are read from their text.
core::ImportSource source(Sheet sheet) {
  return [sheet = std::move(sheet)](const core::ImportRowSink& sink) -> core::Status {
    for (size_t i = 0; i < sheet.size(); ++i) {
      std::vector<core::ImportCell> cells;
      for (const auto& t : sheet[i])
        cells.push_back({.text = t, .date = excel::ValueDate(excel::Value(t)), .number = {}});
      // A sink that returns false wants no more rows. The read stops there and reports no failure
      // of its own.
      if (!sink(static_cast<int64_t>(i + 1), cells)) break;
    }
    return {};
  };
}

class ImportTest : public StoreTest {
 protected:
  int64_t count(const std::string& table) {
    auto c = store().lease();
    return core::sql::scalarInt(c.db, "SELECT COUNT(*) FROM " + table).value();
  }
  // Only a refusal of the whole file fails here; faulty rows come back in errors for the caller to
  // compare. After a refusal value_or gives an empty result, so the test can go on.
  core::ImportResult houses(Sheet sheet, bool checkOnly = false) {
    auto r = core::ImportHouses(store(), source(std::move(sheet)), {.checkOnly = checkOnly});
    EXPECT_TRUE(r) << r.error().message;
    return r.value_or(core::ImportResult{});
  }
  // The id of house's record of period (ids are not reused after a rollback on every engine).
  int64_t feeOf(int64_t house, const std::string& period) {
    auto c = store().lease();
    return core::sql::scalarInt(c.db, "SELECT id FROM fee_record WHERE house_id = ? AND period = ?",
                                {house, period})
        .value();
  }
  void house(const std::string& b, const std::string& u, const std::string& n) {
    ASSERT_TRUE(core::SaveHouse(store(), {.buildingNo = b, .unitNo = u, .roomNo = n}));
  }
};

const std::vector<std::string> kHouseHeader = {"楼栋",   "单元",     "房号",    "建筑面积(㎡)",
                                               "主业主", "联系电话", "交付日期"};

}  // namespace

TEST_F(ImportTest, HousesAreCheckedRowByRowAndStoredOnlyWhenAllPass) {
  house("1", "1", "101");
  // The header is row 1, so index i of this list is sheet row i + 1, the number that the messages
  // carry.
  Sheet sheet = {kHouseHeader,
                 {"1", "1", "101", "90", "", "", ""},  // present: skipped
                 {"2", "1", "201", "89.5", "张三", "13800138000", "2026-11-06"},
                 {"", "", "", "", "", "", ""},       // blank rows are passed over
                 {"2", "1", "201", "", "", "", ""},  // again in the file
                 {"2", "", "", "", "", "", ""},      // SaveHouse's own rule
                 {"2", "1", "202", "-1", "", "", ""},
                 {"2", "1", "203", "很大", "", "", ""},
                 {"2", "1", "204", "", "李四", "123", ""},  // the owner's rule
                 {"2", "1", "205", "", "", "", "昨天"}};
  auto r = houses(sheet);
  EXPECT_FALSE(r.stored);
  // Nine rows follow the header. The blank one is not counted, leaving 8: 1 skipped, 6 faulty and
  // 1 good. It still takes up sheet row 4, so the repeat after it is reported as row 5.
  EXPECT_EQ(r.rows, 8);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.errorCount, 6);
  EXPECT_EQ(r.errors, (std::vector<std::string>{
                          "第 5 行：与第 3 行重复",
                          "第 6 行：楼栋与房号为必填项",
                          "第 7 行：建筑面积不能为负数",
                          "第 8 行：建筑面积需为数字：很大",
                          "第 9 行：联系电话需为 11 位手机号",
                          "第 10 行：交付日期格式不正确，请填写如 2026-11-06 的日期",
                      }));
  EXPECT_EQ(count("house"), 1);  // nothing of the file is kept
  EXPECT_EQ(count("owner"), 0);

  // Keeps the header, the house already present and the one good row. A check-only run counts that
  // row as created but stores nothing.
  sheet.resize(3);
  auto check = houses(sheet, true);
  EXPECT_EQ(check.created, 1);
  EXPECT_FALSE(check.stored);
  EXPECT_EQ(count("house"), 1);

  auto stored = houses(sheet);
  EXPECT_TRUE(stored.stored);
  EXPECT_EQ(stored.created, 1);
  auto list = core::ListHouses(store(), {.keyword = "201"}).value().list;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].area, 89.5);
  EXPECT_EQ(list[0].handoverDate, "2026-11-06");
  EXPECT_EQ(list[0].ownerName, "张三");
  EXPECT_EQ(list[0].status, "空置");  // SaveHouse's defaults apply
}

TEST_F(ImportTest, HeaderColumnsAreFoundByTextInAnyOrder) {
  auto r = houses({{"备用", "房号", " 楼栋 "}, {"x", "1801", "3"}});
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(core::ListHouses(store(), {}).value().list.at(0).roomText, "3栋1801");

  // These refuse the file as a whole, so an error comes back instead of a result with row
  // messages: a required column absent, no header row, or a header followed by blank rows only.
  struct Case {
    Sheet sheet;
    const char* message;
  } cases[] = {
      {{{"楼栋", "单元"}, {"1", "1"}}, "导入文件缺少必需的列：房号"},
      {{}, "导入文件是空的：工作表中没有表头行"},
      {{{"楼栋", "房号"}, {"", ""}}, "导入文件中没有数据行"},
  };
  for (const auto& c : cases) {
    auto e = core::ImportHouses(store(), source(c.sheet), {.checkOnly = true});
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message, c.message);
  }
}

TEST_F(ImportTest, OneFailingRowLateInALargeFileKeepsEveryRowOut) {
  Sheet sheet = {{"楼栋", "房号"}};
  // 50,000 data rows is the most a file may have. Buildings run from 1 to 50 with i as the room,
  // so no two rows repeat each other.
  for (int i = 0; i < 50'000; ++i)
    sheet.push_back({std::to_string(i / 1000 + 1), std::to_string(i)});
  sheet[40'000][1] = "";  // sheet row 40,001
  auto r = houses(sheet);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"第 40001 行：楼栋与房号为必填项"}));
  // created counts the rows that passed, 50,000 less the faulty one, although nothing is stored.
  EXPECT_EQ(r.created, 49'999);
  EXPECT_FALSE(r.stored);
  EXPECT_EQ(count("house"), 0);

  // Two more rows make 50,002, and going over the limit refuses the whole file instead of adding a
  // row error.
  sheet.push_back({"99", "1"});
  sheet.push_back({"99", "2"});
  auto tooMany = core::ImportHouses(store(), source(sheet), {.checkOnly = true});
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().message, "导入文件最多 50,000 行数据，请分批导入");
}

TEST_F(ImportTest, OwnersNameTheirHouseByRoomTextOrByThreeColumns) {
  house("3", "2", "1801");
  house("3", "", "1802");
  // Without a 楼栋 column, 房号 holds the whole room text. Row 2 leaves the relation empty and becomes
  // 主业主, which is why row 4 clashes with it. Row 5 repeats row 2 by house and name, although its
  // phone is empty.
  Sheet byText = {{"房号", "姓名", "联系电话", "与业主关系", "是否常住", "入住日期"},
                  {"3栋2单元1801", "王五", "13800138000", "", "是", "2026-01-02"},
                  {"3栋1802", "赵六", "", "租户", "否", ""},
                  {"3栋2单元1801", "钱七", "", "主业主", "", ""},  // a second owner of record
                  {"3栋2单元1801", "王五", "", "", "", ""},
                  {"9栋1", "孙八", "", "", "", ""},
                  {"3栋1802", "周九", "", "", "有时", ""}};
  auto r = core::ImportOwners(store(), source(byText), {.checkOnly = false});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->created, 2);
  EXPECT_EQ(r->errors, (std::vector<std::string>{
                           "第 4 行：该房屋已登记主业主，同一房屋只能有一名主业主",
                           "第 5 行：与第 2 行重复",
                           "第 6 行：房屋不存在：9栋1",
                           "第 7 行：是否常住请填写“是”或“否”",
                       }));
  EXPECT_EQ(count("owner"), 0);

  byText.resize(3);
  ASSERT_TRUE(core::ImportOwners(store(), source(byText), {.checkOnly = false}));
  auto owners = core::ListOwners(store(), {}).value().list;
  ASSERT_EQ(owners.size(), 2u);
  const auto& wang = owners[0].name == "王五" ? owners[0] : owners[1];
  EXPECT_EQ(wang.relation, "主业主");
  EXPECT_TRUE(wang.resident);
  EXPECT_EQ(wang.moveInDate, "2026-01-02");

  // With a 楼栋 column, 房号 is the room number alone and three columns together find the house. An
  // unknown house is reported by the joined text, 3栋9单元1802.
  Sheet byColumns = {{"楼栋", "单元", "房号", "姓名"},
                     {"3", "2", "1801", "王五"},  // present: skipped
                     {"3", "", "1802", "吴十"},
                     {"3", "9", "1802", "郑一"}};
  auto again = core::ImportOwners(store(), source(byColumns), {.checkOnly = false});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->skipped, 1);
  EXPECT_EQ(again->errors, (std::vector<std::string>{"第 4 行：房屋不存在：3栋9单元1802"}));
}

TEST_F(ImportTest, YuanTextBecomesExactCents) {
  // A number is used ahead of the text and read to 15 significant digits: 0.1 + 0.2 becomes 0.3
  // and so 30 cents, while 1.005 keeps its third decimal and is refused, not rounded. 1e15 is
  // shown with an exponent and fails as a format. Empty text gives 0 and minus signs pass, so a
  // rule such as "greater than 0" is left to the import. The twenty-digit text does not fit an
  // int64_t and must still get the limit message.
  struct Case {
    core::ImportCell cell;
    int64_t cents;
    const char* error;
  } cases[] = {
      {{.text = "250"}, 25000, nullptr},
      {{.text = " 1,234.5 "}, 123450, nullptr},
      {{.text = "0.07"}, 7, nullptr},
      {{.text = ""}, 0, nullptr},
      {{.text = "0.30000000000000004", .number = 0.1 + 0.2}, 30, nullptr},
      {{.text = "19.99", .number = 19.99}, 1999, nullptr},
      {{.text = "250.5", .number = 250.5}, 25050, nullptr},
      {{.text = "-0.07", .number = -0.07}, -7, nullptr},
      {{.text = "1.005", .number = 1.005}, 0, "应收金额(元)最多保留两位小数：1.005"},
      {{.text = "0.125", .number = 0.125}, 0, "应收金额(元)最多保留两位小数：0.125"},
      {{.text = "123456789.12", .number = 123456789.12},
       0,
       "应收金额(元)不能超过 99,999,999.99 元"},
      {{.text = "1e+15", .number = 1e15}, 0, "应收金额(元)格式不正确：1e+15"},
      {{.text = "1.005"}, 0, "应收金额(元)最多保留两位小数：1.005"},
      {{.text = "12元"}, 0, "应收金额(元)格式不正确：12元"},
      {{.text = "."}, 0, "应收金额(元)格式不正确：."},
      {{.text = "100000000"}, 0, "应收金额(元)不能超过 99,999,999.99 元"},
      {{.text = "99999999999999999999"}, 0, "应收金额(元)不能超过 99,999,999.99 元"},
  };
  for (const auto& c : cases) {
    auto r = core::ParseYuan(c.cell, "应收金额(元)");
    // A null error marks a case that must parse; otherwise cents is not compared.
    if (c.error) {
      ASSERT_FALSE(r) << c.cell.text;
      EXPECT_EQ(r.error().message, c.error);
    } else {
      ASSERT_TRUE(r) << c.cell.text << ": " << r.error().message;
      EXPECT_EQ(*r, c.cents) << c.cell.text;
    }
  }
}

// A number cell reads exactly as its shown text (15 significant digits) does, near whole
// cents and away from them.
TEST(ImportYuan, NumberCellsReadAsTheirShownText) {
  std::vector<double> values;
  for (int64_t c = -200'000; c <= 200'000; c += 37) values.push_back(static_cast<double>(c) / 100);
  // Grows about sevenfold a step, 1, 10, 73, 514 cents and on, to amounts far past the limit, so
  // that refusals are compared too.
  for (int64_t c = 1; c < 10'000'000'000'000; c = c * 7 + 3)
    values.push_back(static_cast<double>(c) / 100);
  // Walks a copy, because push_back in the loop can reallocate values and invalidate iterators
  // into it.
  for (double base : std::vector<double>(values)) {
    double v = base;
    // The nearest doubles on either side differ from the base by no more than rounding noise,
    // whereas base + 0.001 below adds a real third decimal.
    for (int i = 0; i < 3; ++i) values.push_back(v = std::nextafter(v, 1e300));
    v = base;
    for (int i = 0; i < 3; ++i) values.push_back(v = std::nextafter(v, -1e300));
    values.push_back(base + 0.001);
    values.push_back(base * 1.0000000000001);
  }
  for (double v : values) {
    // The text is left empty here, so the amount can come only from number.
    auto asNumber = core::ParseYuan({.text = "", .date = "", .number = v}, "金额");
    auto asText = core::ParseYuan({.text = fmt::format("{:.15g}", v)}, "金额");
    // Whether both parse is settled first, since that decides if cents or messages can be
    // compared. The failure text uses 17 digits, enough to tell any two doubles apart.
    ASSERT_EQ(asNumber.has_value(), asText.has_value()) << fmt::format("{:.17g}", v);
    if (asText)
      ASSERT_EQ(*asNumber, *asText) << fmt::format("{:.17g}", v);
    else
      ASSERT_EQ(asNumber.error().message, asText.error().message) << fmt::format("{:.17g}", v);
  }
}

TEST_F(ImportTest, OpeningBalancesFollowTheFeeRules) {
  house("3", "2", "1801");
  house("3", "2", "1802");
  // House id 1 is the first house saved above, and item 1 must be 物业服务费, since row 2 of the sheet
  // is expected to meet this record.
  ASSERT_TRUE(core::SaveFeeRecord(
      store(), "admin", "SF",
      {.houseId = 1, .itemId = 1, .period = "2026-09", .receivableCents = 100}));
  // Two records are the same when house, item and period agree; the amount does not count. Row 2
  // is skipped although it says 250 and the stored record 1.00, and row 5 repeats row 3 although
  // the amounts are 1 and 250.5.
  Sheet sheet = {{"房号", "收费项目", "费用期间", "应收金额(元)", "实收金额(元)", "收费方式",
                  "收费日期", "收据号"},
                 {"3栋2单元1801", "物业服务费", "2026-09", "250", "", "", "", ""},  // present
                 {"3栋2单元1801", "物业服务费", "2026-10", "250.5", "", "", "", ""},
                 {"3栋2单元1802", "物业服务费", "2026-10", "250", "100", "微信", "2026-10-05", ""},
                 {"3栋2单元1801", "物业服务费", "2026-10", "1", "", "", "", ""},
                 {"3栋2单元1802", "清洁费", "2026-10", "1", "", "", "", ""},
                 {"3栋2单元1802", "物业服务费", "2026-11", "1", "2", "现金", "", ""},
                 {"3栋2单元1802", "物业服务费", "2026-12", "10", "5", "", "", ""},
                 {"3栋2单元1802", "物业服务费", "2026-13", "10", "", "", "", ""},
                 {"3栋2单元1802", "物业服务费", "2027-01", "0", "", "", "", ""}};
  auto r = core::ImportOpeningFees(
      store(), source(sheet), {.checkOnly = false, .cashier = "张会计", .receiptPrefix = "QC"});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->skipped, 1);
  EXPECT_EQ(r->created, 2);
  // One message for each of rows 5 to 10. Row 9, with month 13, is counted here but its text is
  // not compared.
  ASSERT_EQ(r->errors.size(), 6u);
  EXPECT_EQ(r->errors[0], "第 5 行：与第 3 行重复");
  EXPECT_EQ(r->errors[1], "第 6 行：收费项目不存在：清洁费");
  EXPECT_EQ(r->errors[2], "第 7 行：实收金额不能大于应收金额");
  EXPECT_EQ(r->errors[3], "第 8 行：请选择收费方式");
  EXPECT_EQ(r->errors[5], "第 10 行：应收金额必须大于 0");
  EXPECT_EQ(count("fee_record"), 1);

  sheet.resize(4);
  ASSERT_TRUE(core::ImportOpeningFees(
      store(), source(sheet), {.checkOnly = false, .cashier = "张会计", .receiptPrefix = "QC"}));
  auto paid = core::GetFeeRecord(store(), feeOf(2, "2026-10")).value();
  EXPECT_EQ(paid.receivableCents, 25000);
  EXPECT_EQ(paid.receivedCents, 10000);
  EXPECT_EQ(paid.status, "部分缴纳");
  EXPECT_EQ(paid.cashier, "张会计");
  // The prefix from the options is followed by the row's own payment date, 2026-10-05. The digits
  // after it are left open.
  EXPECT_EQ(paid.receiptNo.substr(0, 10), "QC20261005");
  EXPECT_EQ(core::GetFeeRecord(store(), feeOf(1, "2026-10")).value().receivableCents, 25050);
  // What was received is a payment brought over, with the row's method, date and number.
  auto payments = core::ListFeePayments(store(), feeOf(2, "2026-10"));
  ASSERT_TRUE(payments);
  ASSERT_EQ(payments->size(), 1u);
  EXPECT_TRUE(payments->front().broughtOver);
  EXPECT_EQ(payments->front().amountCents, 10000);
  EXPECT_EQ(payments->front().payMethod, "微信");
  EXPECT_EQ(payments->front().receiptNo, paid.receiptNo);
  EXPECT_TRUE(core::ListFeePayments(store(), feeOf(1, "2026-10"))->empty());
}

namespace {

using Cells = std::vector<core::ImportCell>;

core::ImportCell text(const std::string& t) {
  return {.text = t, .date = excel::ValueDate(excel::Value(t))};
}
core::ImportCell number(double v) {
  return {.text = excel::ValueText(excel::Value(v)),
          .date = excel::ValueDate(excel::Value(v)),
          .number = v};
}
// A date cell carries a number as well, so dateCell is what sets it apart from a plain number
// cell. Serial 46082, used below, is 2026-03-01.
core::ImportCell dateCell(double serial) {
  excel::Value v{excel::Date{serial}};
  return {
      .text = excel::ValueText(v), .date = excel::ValueDate(v), .number = serial, .dateCell = true};
}
// There is no text, so the flag is the only difference from an empty cell.
core::ImportCell noResult() {
  return {.noResult = true};
}

// Works as source does, but takes finished cells, so one row can mix cell types. Each row is
// handed over as a copy, leaving the captured rows as they were.
core::ImportSource cellSource(std::vector<Cells> rows) {
  return [rows = std::move(rows)](const core::ImportRowSink& sink) -> core::Status {
    for (size_t i = 0; i < rows.size(); ++i) {
      Cells copy = rows[i];
      if (!sink(static_cast<int64_t>(i + 1), copy)) break;
    }
    return {};
  };
}

}  // namespace

TEST_F(ImportTest, HeadersMatchAfterNormalisingAndWithTheirSynonyms) {
  // area and date are header texts, not values. Blanks, full-width brackets and synonyms lead to
  // the same column. ＡＲＥＡ matches none, so its 89.5 is dropped and the stored area is 0.
  struct Case {
    std::string area, date;
    double storedArea;
  } cases[] = {
      {"建筑面积(㎡)", "交付日期", 89.5}, {"建筑面积（㎡）", "交付时间", 89.5},
      {"建筑面积", "交房日期", 89.5},     {" 建筑 面积 （ ㎡ ） ", "交付日期", 89.5},
      {"面积(平方米)", "交付日期", 89.5}, {"ＡＲＥＡ", "交付日期", 0},
  };
  int building = 0;
  for (const auto& c : cases) {
    // A new building for each case keeps its row from being taken as already present.
    std::string b = std::to_string(++building);
    auto r = houses({{"楼号", "房间号", c.area, c.date}, {b, "101", "89.5", "2026-11-06"}});
    EXPECT_EQ(r.created, 1) << c.area;
    auto list = core::ListHouses(store(), {.building = b}).value().list;
    ASSERT_EQ(list.size(), 1u) << c.area;
    EXPECT_EQ(list[0].area, c.storedArea) << c.area;
    EXPECT_EQ(list[0].handoverDate, "2026-11-06") << c.date;
    if (c.storedArea == 0) {
      // The note on the header row comes first, as the titled sheet below shows, so the column's
      // note is at index 1.
      EXPECT_EQ(r.notes.at(1), "未识别的列：ＡＲＥＡ（已忽略）");
    }
  }

  // A title above the header is passed over; the header row and every unread column are said.
  auto titled = houses({{"2026 年房屋登记表"},
                        {"楼栋", "房号", "车位", "房号", "备注"},
                        {"9", "1", "A-1", "2", "x"}});
  EXPECT_EQ(titled.rows, 1);
  EXPECT_EQ(titled.notes, (std::vector<std::string>{"表头：第 2 行", "未识别的列：车位（已忽略）",
                                                    "重复的列：房号（已忽略）"}));
  // Ten rows of other text push the header down to row 11, too far for it to be found, so the file
  // is refused for a missing column.
  Sheet late(10, std::vector<std::string>{"说明"});
  late.push_back({"楼栋", "房号"});
  late.push_back({"9", "2"});
  auto tooLate = core::ImportHouses(store(), source(late), {.checkOnly = true});
  ASSERT_FALSE(tooLate);
  EXPECT_EQ(tooLate.error().message, "导入文件缺少必需的列：楼栋");

  // 实收金额（元） is the amount received: the balance is paid, not owing.
  house("3", "", "1801");
  auto fees = core::ImportOpeningFees(
      store(),
      source({{"房号", "收费项目", "费用期间", "应收金额（元）", "实收金额（元）", "支付方式",
               "缴费日期"},
              {"3栋1801", "物业服务费", "2026-10", "250", "250", "现金", "2026-10-05"}}),
      {.checkOnly = false, .cashier = "张会计"});
  ASSERT_TRUE(fees) << fees.error().message;
  EXPECT_EQ(fees->errors, std::vector<std::string>{});
  auto paid = core::GetFeeRecord(store(), 1).value();
  EXPECT_EQ(paid.receivedCents, 25000);
  EXPECT_EQ(paid.status, "已结清");
  EXPECT_EQ(paid.payDate, "2026-10-05");
}

// Each text column's cell as the spreadsheet program typed it: stored as typed, or the
// row's error saying what arrived.
TEST_F(ImportTest, TextColumnsAreReadAsTypedWhateverTheCellType) {
  house("1", "1", "101");
  // The cell replaces the named column in an otherwise valid row. An empty query means that want
  // is the row's error. Numbers become their digits, so 202612 gives period 2026-12, and serial
  // 46327 is 2026-11-01, so period 2026-11. 1e17 has more digits than a double can be relied on to
  // keep. An identity number typed as a number is refused even at 15 digits, which a double still
  // holds exactly.
  struct Case {
    const char* kind;  // houses, owners, fees
    std::string column;
    core::ImportCell cell;
    const char* query;  // the stored value
    const char* want;   // the stored value or the row's error
  } cases[] = {
      {"houses", "房号", number(101), "SELECT room_no FROM house WHERE building_no = '5'", "101"},
      {"houses", "房号", text("０１０２"), "SELECT room_no FROM house WHERE building_no = '5'",
       "0102"},
      {"houses", "单元", number(2), "SELECT unit_no FROM house WHERE building_no = '5'", "2"},
      {"houses", "房号", dateCell(46082), "",
       "第 2 行：房号为日期格式，请将该列设为文本后重新填写"},
      {"houses", "房号", number(1e17), "",
       "第 2 行：房号被表格软件转为数字，已丢失末位，请将该列设为文本"},
      {"houses", "房号", noResult(), "",
       "第 2 行：房号 为公式且没有计算结果，请在表格软件中保存后再导入"},
      {"houses", "建筑面积(㎡)", noResult(), "",
       "第 2 行：建筑面积(㎡) 为公式且没有计算结果，请在表格软件中保存后再导入"},
      {"owners", "身份证号", number(110101199003078515.0), "",
       "第 2 行：身份证号被表格软件转为数字，已丢失末位，请将该列设为文本"},
      {"owners", "身份证号", number(110105491231002.0), "",
       "第 2 行：身份证号被表格软件转为数字，已丢失末位，请将该列设为文本"},
      {"owners", "身份证号", text("１１０１０５１９４９１２３１００２ｘ"),
       "SELECT id_card FROM owner WHERE name = '甲'", "11010519491231002X"},
      {"owners", "身份证号", text("110101199001011234"), "",
       "第 2 行：身份证号校验位不正确，请核对"},
      {"owners", "联系电话", number(13800138000), "SELECT phone FROM owner WHERE name = '甲'",
       "13800138000"},
      {"owners", "联系电话", dateCell(46082), "",
       "第 2 行：联系电话为日期格式，请将该列设为文本后重新填写"},
      {"fees", "费用期间", number(202612),
       "SELECT period FROM fee_record WHERE receivable_cents = 100", "2026-12"},
      {"fees", "费用期间", number(2026),
       "SELECT period FROM fee_record WHERE receivable_cents = 100", "2026"},
      {"fees", "费用期间", dateCell(46327),
       "SELECT period FROM fee_record WHERE receivable_cents = 100", "2026-11"},
      {"fees", "收据号", number(20261005001),
       "SELECT receipt_no FROM fee_record WHERE receivable_cents = 100", "20261005001"},
      {"fees", "收据号", dateCell(46082), "",
       "第 2 行：收据号为日期格式，请将该列设为文本后重新填写"},
  };
  for (const auto& c : cases) {
    std::string kind = c.kind;
    std::vector<std::pair<std::string, core::ImportCell>> row;
    if (kind == "houses")
      row = {{"楼栋", text("5")},
             {"单元", text("1")},
             {"房号", text("1")},
             {"建筑面积(㎡)", text("")}};
    if (kind == "owners")
      row = {{"房号", text("1栋1单元101")},
             {"姓名", text("甲")},
             {"与业主关系", text("家庭成员")},
             {"身份证号", text("")},
             {"联系电话", text("")}};
    // The amount of 1 yuan is stored as 100 cents, which is how the fee queries find this record.
    if (kind == "fees")
      row = {{"房号", text("1栋1单元101")},    {"收费项目", text("物业服务费")},
             {"费用期间", text("2027-01")},    {"应收金额(元)", text("1")},
             {"实收金额(元)", text("1")},      {"收费方式", text("现金")},
             {"收费日期", text("2026-10-05")}, {"收据号", text("")}};
    Cells header, cells;
    for (auto& [name, cell] : row) {
      header.push_back(text(name));
      cells.push_back(name == c.column ? c.cell : cell);
    }
    core::ImportOptions opt{.checkOnly = false, .cashier = "张会计"};
    auto src = cellSource({header, cells});
    auto r = kind == "houses"   ? core::ImportHouses(store(), src, opt)
             : kind == "owners" ? core::ImportOwners(store(), src, opt)
                                : core::ImportOpeningFees(store(), src, opt);
    ASSERT_TRUE(r) << r.error().message;
    // A faulty row stores nothing, so there is no value to read and nothing to clear.
    if (*c.query == '\0') {
      EXPECT_EQ(r->errors, std::vector<std::string>{c.want}) << c.column;
      continue;
    }
    ASSERT_EQ(r->errors, std::vector<std::string>{}) << c.column << " " << c.want;
    auto conn = store().lease();
    std::string stored;
    core::sql::Stmt st(conn.db, c.query);
    ASSERT_TRUE(core::sql::forEachRow(st, [&](core::sql::Row& row) { stored = row.text(); }));
    EXPECT_EQ(stored, c.want) << c.column;
    // Clears what the case stored; otherwise the next one would meet the same house, owner or fee
    // and not be stored. Building 1 is kept, because the owner and fee rows name it.
    const char* clear = kind == "houses"   ? "DELETE FROM house WHERE building_no = '5'"
                        : kind == "owners" ? "DELETE FROM owner"
                                           : "DELETE FROM payment_line; DELETE FROM payment; "
                                             "DELETE FROM fee_record";
    ASSERT_TRUE(conn.db.exec(clear));
  }
}

TEST_F(ImportTest, HousesMatchAcrossFullWidthFormsAndLeadingZerosAreReported) {
  house("1", "1", "101");
  house("12", "", "0101");
  // Full-width digits are the same number, so row 2 is present already. A difference in leading
  // zeros is an error in either direction, 0101 against a stored 101 or 101 against a stored 0101,
  // and for units too. 1010 differs by a trailing zero and is a new house.
  auto r = houses({{"楼栋", "单元", "房号"},
                   {"１", "１", "１０１"},  // the present 1栋1单元101
                   {"1", "1", "0101"},
                   {"12", "", "101"},
                   {"1", "01", "101"},
                   {"1", "1", "1010"}});
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(r.errors, (std::vector<std::string>{
                          "第 3 行：房号 0101 与已有房屋 101 仅差前导零，请核对",
                          "第 4 行：房号 101 与已有房屋 0101 仅差前导零，请核对",
                          "第 5 行：单元 01 与已有房屋 1 仅差前导零，请核对",
                      }));

  // Whole room texts follow the same rules, and the messages quote them in full. Only 甲 is matched
  // to a house, hence 1 created.
  auto owners = core::ImportOwners(store(),
                                   source({{"房号", "姓名"},
                                           {"１栋１单元１０１", "甲"},
                                           {"1栋1单元0101", "乙"},
                                           {"12栋101", "丙"}}),
                                   {.checkOnly = true});
  ASSERT_TRUE(owners);
  EXPECT_EQ(owners->created, 1);
  EXPECT_EQ(owners->errors,
            (std::vector<std::string>{
                "第 3 行：房号 1栋1单元0101 与已有房屋 1栋1单元101 仅差前导零，请核对",
                "第 4 行：房号 12栋101 与已有房屋 12栋0101 仅差前导零，请核对",
            }));
}
