// The XLSX reader: our own workbooks, samples imitating other spreadsheet programs, bad files.
#include "excel/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "excel/writer.h"
#include "excel/xlsx_reader.h"
#include "support/fixture.h"
#include "support/xlsx_bomb.h"

namespace {

using excel::Value;

// The three vectors run in parallel: entry i of each belongs to the same reported row. The numbers
// are needed because the reader leaves out empty rows, so an index does not give a row's place in
// the sheet.
struct Read {
  std::vector<int64_t> numbers;
  std::vector<std::vector<std::string>> rows;  // ValueText of each cell
  std::vector<std::vector<Value>> values;
};

Read readAll(const std::string& path, int stopAfter = -1) {
  Read out;
  auto r = excel::ReadActiveSheet(path, [&](int64_t n, const std::vector<Value>& cells) {
    out.numbers.push_back(n);
    out.values.push_back(cells);
    std::vector<std::string> texts;
    for (const auto& v : cells) texts.push_back(excel::ValueText(v));
    out.rows.push_back(texts);
    // Returning false ends the reading. The size is never -1, so the default reads the whole
    // sheet.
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
  // The empty middle row and the empty cells test the gaps. The text _x0001_ looks like the
  // format's own escape for a control character, so it comes back intact only if writer and reader
  // handle that escape alike.
  std::vector<std::vector<excel::Cell>> rows = {
      {std::string("3"), std::string(""), std::string("1801"), 89.5, int64_t{13800138000}},
      {},
      {std::string("_x0001_"), excel::Cell{}, std::string("备注\n两行")},
  };
  size_t next = 0;
  // The writer pulls one row per call until it gets false, so next must be captured by reference
  // to keep the position between calls.
  ASSERT_TRUE(excel::Write(path, "房屋档案", {"楼栋", "单元", "房号", "面积", "电话"},
                           [&](std::vector<excel::Cell>& row) {
                             if (next == rows.size()) return false;
                             row = rows[next++];
                             return true;
                           }));
  auto got = readAll(path);
  // The header is row 1 and the data fills rows 2 to 4. Row 3 has no cells and is not reported,
  // yet row 4 keeps its number.
  EXPECT_EQ(got.numbers, (std::vector<int64_t>{1, 2, 4}));
  std::vector<int64_t> sizes;  // the declared size (rows 1 to 4), before any row
  // The -1 marks a call of the row sink. The result {4, -1} shows that the size arrives before the
  // first row and that returning false stops after that row.
  ASSERT_TRUE(excel::ReadActiveSheet(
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
  // Rows 3 and 4 are absent from the result, and the next row still comes as 5.
  EXPECT_EQ(shared.numbers, (std::vector<int64_t>{1, 2, 5}));
  EXPECT_EQ(shared.rows, (Rows{{"楼栋", "房号", "交付日期", "备注"},
                               {"3", "1801", "44211", " 张 三 "},
                               {"3", "1802", "2021/1/5", "", "", "TRUE"}}));
  // This cell is a plain serial number and the one below is text written as 2021/1/5; ValueDate
  // turns both into the same date form.
  EXPECT_EQ(excel::ValueDate(shared.values[1][2]), "2021-01-15");
  EXPECT_EQ(excel::ValueDate(shared.values[2][2]), "2021-01-05");

  bool sized = false;  // no <dimension>: no size
  ASSERT_TRUE(excel::ReadActiveSheet(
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
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the reader opens it.
  std::ofstream(text) << "房号,楼栋\n";
  auto r = excel::ReadActiveSheet(text, [](int64_t, const std::vector<Value>&) { return true; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "无法打开 Excel 文件：文件不是有效的 .xlsx 工作簿");
  auto missing = excel::ReadActiveSheet((dir.path() / "none.xlsx").string(),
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
      {Value{std::string("2026-11-06T08:30:00")}, "2026-11-06T08:30:00", "2026-11-06"},
      {Value{std::string("2026-13-01")}, "2026-13-01", ""},
      {Value{std::string("下周")}, "下周", ""},
      {Value{13800138000.0}, "13800138000", ""},  // far past any serial date
      {Value{0.1}, "0.1", ""},
      {Value{}, "", ""},
  };
  // Serial 61 gives 1 March 1900 because the 1900 system counts a 29 February that never existed
  // as day 60. A time of day is dropped, as 44211.75 shows, and a month of 13 gives no date while
  // its text stays as it was.
  for (const auto& k : cases) {
    EXPECT_EQ(excel::ValueText(k.v), k.text) << k.text;
    EXPECT_EQ(excel::ValueDate(k.v), k.date) << k.text;
  }
}

}  // namespace

namespace {

using testing_support::SheetPart;
using testing_support::StringsPart;

// One row of cells of the shared string 0.
std::string sharedCells(int n) {
  std::string row = "<row r=\"1\">";
  // A few bytes per cell point at shared string 0, so a long shared text makes a row that is small
  // in the file but large once read. The cells carry no reference, so their columns follow from
  // their order.
  for (int i = 0; i < n; ++i) row += "<c t=\"s\"><v>0</v></c>";
  return row + "</row>";
}

// Text of two letters at random: it packs about eightfold, like real sheets, so only the
// bound under test is reached (a repeated unit must be longer than deflate's 32 KB window).
std::string noise(size_t n, unsigned seed) {
  // The fixed seed makes the text repeatable, which lets the last check of the test below build
  // the expected entry again.
  std::minstd_rand rng(seed);
  std::string out(n, 'a');
  for (auto& ch : out) ch = static_cast<char>('a' + rng() % 2);
  return out;
}

// Shared texts: `count` different entries of `size` bytes, one unit of at least 40 KB.
std::string sharedUnit(int count, size_t size) {
  std::string unit;
  // Seeds start at 1 because minstd_rand treats a seed of 0 as 1, so starting at 0 would make the
  // first two entries equal.
  for (int i = 0; i < count; ++i)
    unit += "<si><t>" + noise(size, static_cast<unsigned>(i + 1)) + "</t></si>";
  return unit;
}

}  // namespace

// Workbooks of a few kilobytes that would unpack to far more than they hold: each is refused
// with its sentence before the reader holds more than the bound, and no row reaches the sink.
TEST(ExcelReader, RefusesWorkbooksThatWouldHoldTooMuch) {
  // The sizes come from repetition: 1,024 bytes 65,536 times make 64 MB, and a unit of 2,000
  // entries 550 times makes 1,100,000 entries.
  const std::string text(1024, 'x');
  const std::string cell32k(32 * 1024 - 8, 'y');
  struct Case {
    const char* name;
    std::vector<testing_support::XlsxPart> parts;
    const char* error;
  };
  // The row of 200 copies stays below the cell limit in each cell and reaches about 6.5 million
  // bytes only as a whole. The last case holds nothing but empty rows and blanks, so no limit on
  // content applies and the compression ratio has to stop it.
  const Case cases[] = {
      {"an inline cell of 64 MB",
       {SheetPart(R"(<row r="1"><c t="inlineStr"><is><t>)", text, 64 * 1024,
                  "</t></is></c></row>")},
       "导入文件内容异常：单元格过长"},
      {"a number cell of 1 MB",
       {SheetPart(R"(<row r="1"><c><v>)", std::string(1024, '7'), 1024, "</v></c></row>")},
       "导入文件内容异常：单元格过长"},
      {"a shared text of 64 MB",
       {StringsPart("<si><t>", text, 64 * 1024, "</t></si>"), SheetPart(sharedCells(1), "", 0, "")},
       "导入文件内容异常：单元格过长"},
      {"1,100,000 shared texts",
       {StringsPart("", sharedUnit(2000, 8), 550, ""), SheetPart(sharedCells(1), "", 0, "")},
       "导入文件内容异常：共享文本过多"},
      {"1,600 shared texts of 32 KB",
       {StringsPart("", sharedUnit(2, cell32k.size() / 2), 1600, ""),
        SheetPart(sharedCells(1), "", 0, "")},
       "导入文件内容异常：共享文本过多"},
      {"one row of 200 copies of a 32 KB text",
       {StringsPart("<si><t>" + cell32k + "</t></si>", "", 0, ""),
        SheetPart(sharedCells(200), "", 0, "")},
       "导入文件内容异常：一行的内容过多"},
      {"an attribute of 64 MB",
       {SheetPart(R"(<row r="1"><c r=")", text, 64 * 1024, R"("/></row>)")},
       "导入文件内容异常：标记或文本过长"},
      {"a sheet that unpacks a thousandfold",
       {SheetPart("", "<row/>" + std::string(1018, ' '), 64 * 1024, "")},
       "导入文件内容异常：压缩比异常"},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    std::string path = (dir.path() / "bomb.xlsx").string();
    ASSERT_TRUE(testing_support::WriteXlsxParts(path, c.parts)) << c.name;
    int rows = 0;
    auto r = excel::ReadActiveSheet(path, [&](int64_t, const std::vector<Value>&) {
      ++rows;
      return true;
    });
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
    // The sink must not have been called at all, so a caller that imports row by row has taken in
    // nothing when the refusal comes.
    EXPECT_EQ(rows, 0) << c.name;
  }

  // Just within the bounds: a 32 KB cell and 1,000 shared texts of 32 KB are read whole.
  std::string path = (dir.path() / "within.xlsx").string();
  // Two entries 500 times make 1,000 texts, and index 999 is the last of them. It is odd, so it
  // points at the second entry of the unit, the one made with seed 2, which the check below
  // rebuilds.
  ASSERT_TRUE(testing_support::WriteXlsxParts(
      path, {StringsPart("", sharedUnit(2, cell32k.size()), 500, ""),
             SheetPart(R"(<row r="1"><c t="inlineStr"><is><t>)" + std::string(32 * 1024, 'z') +
                           R"(</t></is></c><c t="s"><v>999</v></c></row>)",
                       "", 0, "")}));
  auto got = readAll(path);
  ASSERT_EQ(got.rows.size(), 1u);
  EXPECT_EQ(got.rows[0],
            (std::vector<std::string>{std::string(32 * 1024, 'z'), noise(cell32k.size(), 2)}));
}

namespace {

// A workbook as openpyxl saves it: a notes sheet first and the data on the second, which is
// the one it opens on; dates in a custom and in the default format; a formula never
// calculated (openpyxl stores no result); argv[2] "1904" for the 1904 date system.
constexpr const char* kTwoSheets = R"(import sys, datetime
wb = openpyxl.Workbook()
if sys.argv[2] == "1904":
    wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
wb.active.title = "说明"
wb.active["A1"] = "不是这一页"
ws = wb.create_sheet("房屋")
ws.append(["楼栋", "交付日期", "合计", "房号"])
ws.append([3, datetime.date(2026, 11, 6), "=D2+1", 101])
ws["B2"].number_format = "yyyy/m/d;@"
ws["A3"] = datetime.datetime(2026, 3, 1, 8, 30)
ws["B3"] = 0.5
ws["B3"].number_format = '0.00" 元"'
wb.active = 1
wb.save(sys.argv[1])
)";

}  // namespace

TEST(ExcelReader, TheActiveSheetDateCellsInBothSystemsAndFormulasWithoutAResult) {
  testing_support::TempDir dir;
  // The same dates are stored as serials 1,462 days apart in the two systems, so equal results
  // show that the reader takes the system from the workbook.
  for (const char* system : {"1900", "1904"}) {
    std::string path = (dir.path() / (std::string(system) + ".xlsx")).string();
    testing_support::RunPython(kTwoSheets, {path, system});
    auto got = readAll(path);
    // The text of the 说明 sheet must not appear, since the script makes the second sheet the active
    // one. Date cells read as ISO text whatever their own format, with the time only where there
    // is one.
    EXPECT_EQ(got.rows, (Rows{{"楼栋", "交付日期", "合计", "房号"},
                              {"3", "2026-11-06", "", "101"},
                              {"2026-03-01 08:30:00", "0.5"}}))
        << system;
    // Fatal, because the checks below index the rows directly.
    ASSERT_EQ(got.values.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<excel::Date>(got.values[1][1])) << system;
    // The text of this cell is empty, as for a blank one. Only the NoResult type tells a caller
    // that a formula stands there without a stored value.
    EXPECT_TRUE(std::holds_alternative<excel::NoResult>(got.values[1][2])) << system;
    EXPECT_TRUE(std::holds_alternative<double>(got.values[1][3])) << system;
    EXPECT_TRUE(std::holds_alternative<double>(got.values[2][1])) << "a quoted 元 is no date";
    EXPECT_EQ(excel::ValueDate(got.values[2][0]), "2026-03-01") << system;
  }
}
