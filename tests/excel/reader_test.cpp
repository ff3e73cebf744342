// The XLSX reader: our own workbooks, samples imitating other spreadsheet programs, bad files.
#include "excel/reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "excel/writer.h"
#include "support/fixture.h"

namespace {

using excel::Value;

struct Read {
  std::vector<int64_t> numbers;
  std::vector<std::vector<std::string>> rows;  // ValueText of each cell
  std::vector<std::vector<Value>> values;
};

Read readAll(const std::string& path, int stopAfter = -1) {
  Read out;
  auto r = excel::ReadFirstSheet(path, [&](int64_t n, const std::vector<Value>& cells) {
    out.numbers.push_back(n);
    out.values.push_back(cells);
    std::vector<std::string> texts;
    for (const auto& v : cells) texts.push_back(excel::ValueText(v));
    out.rows.push_back(texts);
    return static_cast<int>(out.numbers.size()) != stopAfter;
  });
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return out;
}

std::string sample(const char* name) {
  return std::string(HOLLENBY_SOURCE_DIR) + "/tests/excel/data/" + name;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(ExcelReader, ReadsOurOwnWorkbooksBack) {
  testing_support::TempDir dir;
  std::string path = (dir.path() / "own.xlsx").string();
  std::vector<std::vector<excel::Cell>> rows = {
      {std::string("3"), std::string(""), std::string("1801"), 89.5, int64_t{13800138000}},
      {},
      {std::string("_x0001_"), excel::Cell{}, std::string("备注\n两行")},
  };
  size_t next = 0;
  ASSERT_TRUE(excel::Write(path, "房屋档案", {"楼栋", "单元", "房号", "面积", "电话"},
                           [&](std::vector<excel::Cell>& row) {
                             if (next == rows.size()) return false;
                             row = rows[next++];
                             return true;
                           }));
  auto got = readAll(path);
  EXPECT_EQ(got.numbers, (std::vector<int64_t>{1, 2, 4}));
  std::vector<int64_t> sizes;  // the declared size (rows 1 to 4), before any row
  ASSERT_TRUE(excel::ReadFirstSheet(
      path,
      [&](int64_t, const std::vector<Value>&) {
        sizes.push_back(-1);
        return false;
      },
      [&](int64_t rows) { sizes.push_back(rows); }));
  EXPECT_EQ(sizes, (std::vector<int64_t>{4, -1}));
  EXPECT_EQ(got.rows, (Rows{{"楼栋", "单元", "房号", "面积", "电话"},
                            {"3", "", "1801", "89.5", "13800138000"},
                            {"_x0001_", "", "备注\n两行"}}));
  EXPECT_TRUE(std::holds_alternative<double>(got.values[1][3]));
}

TEST(ExcelReader, ReadsOtherProducersHabits) {
  auto shared = readAll(sample("shared.xlsx"));
  EXPECT_EQ(shared.numbers, (std::vector<int64_t>{1, 2, 5}));
  EXPECT_EQ(shared.rows, (Rows{{"楼栋", "房号", "交付日期", "备注"},
                               {"3", "1801", "44211", " 张 三 "},
                               {"3", "1802", "2021/1/5", "", "", "TRUE"}}));
  EXPECT_EQ(excel::ValueDate(shared.values[1][2]), "2021-01-15");
  EXPECT_EQ(excel::ValueDate(shared.values[2][2]), "2021-01-05");

  bool sized = false;  // no <dimension>: no size
  ASSERT_TRUE(excel::ReadFirstSheet(
      sample("shared.xlsx"), [](int64_t, const std::vector<Value>&) { return true; },
      [&](int64_t) { sized = true; }));
  EXPECT_FALSE(sized);

  auto absolute = readAll(sample("absolute.xlsx"));
  EXPECT_EQ(absolute.rows, (Rows{{"房号", "楼栋"}, {"0101", "12.5"}}));
}

TEST(ExcelReader, StopsWhenAskedAndRefusesWhatIsNoWorkbook) {
  EXPECT_EQ(readAll(sample("shared.xlsx"), 1).numbers, (std::vector<int64_t>{1}));

  testing_support::TempDir dir;
  std::string text = (dir.path() / "not.xlsx").string();
  std::ofstream(text) << "房号,楼栋\n";
  auto r = excel::ReadFirstSheet(text, [](int64_t, const std::vector<Value>&) { return true; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "无法打开 Excel 文件：文件不是有效的 .xlsx 工作簿");
  auto missing = excel::ReadFirstSheet((dir.path() / "none.xlsx").string(),
                                       [](int64_t, const std::vector<Value>&) { return true; });
  ASSERT_FALSE(missing);
}

TEST(ExcelReader, DatesAndNumbersAsText) {
  struct Case {
    Value v;
    const char* text;
    const char* date;
  } cases[] = {
      {Value{44211.0}, "44211", "2021-01-15"},
      {Value{44211.75}, "44211.75", "2021-01-15"},
      {Value{61.0}, "61", "1900-03-01"},
      {Value{std::string("2026-11-06")}, "2026-11-06", "2026-11-06"},
      {Value{std::string("2026/1/5")}, "2026/1/5", "2026-01-05"},
      {Value{std::string("2026年11月6日")}, "2026年11月6日", "2026-11-06"},
      {Value{std::string("2026-11-06 00:00:00")}, "2026-11-06 00:00:00", "2026-11-06"},
      {Value{std::string("2026-13-01")}, "2026-13-01", ""},
      {Value{std::string("下周")}, "下周", ""},
      {Value{13800138000.0}, "13800138000", ""},  // far past any serial date
      {Value{0.1}, "0.1", ""},
      {Value{}, "", ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(excel::ValueText(k.v), k.text) << k.text;
    EXPECT_EQ(excel::ValueDate(k.v), k.date) << k.text;
  }
}

}  // namespace
