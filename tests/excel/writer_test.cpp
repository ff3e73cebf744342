/*
 * Checks the workbook writer by writing real .xlsx files into a temporary folder and reading them
 * back through openpyxl, so the expectations hold for what another program sees in the file. Rows
 * reach excel::Write through a pull-style source that hands out one row per call until it returns
 * false. ReadXlsx then turns the saved file into JSON with sheet names, cell values, types,
 * formats and widths, which the tests compare. The file name cleaner, the column classifier and
 * the formula guard are also called directly, without a file.
 */
#include "excel/writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "excel/xlsx_reader.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using excel::Cell;
using nlohmann::json;
using testing_support::ReadXlsx;
using testing_support::TempDir;

namespace {

// A row source over a fixed list of rows.
excel::RowSource rowsOf(std::vector<std::vector<Cell>> rows) {
  // The lambda holds shared pointers, so copies of it share one position. A source can therefore
  // be read only once, and each Write call needs a new one.
  auto data = std::make_shared<std::vector<std::vector<Cell>>>(std::move(rows));
  auto next = std::make_shared<size_t>(0);
  return [data, next](std::vector<Cell>& row) {
    // At the end the caller's row is left as it was; only the return value tells that no row came.
    if (*next >= data->size()) return false;
    row = (*data)[(*next)++];
    return true;
  };
}

std::string slurp(const fs::path& p) {
  // A file that cannot be opened gives an empty string, which still fails a comparison with
  // non-empty content.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string repeat(const std::string& s, int n) {
  // Counts copies of s, not bytes: 20 copies of a Chinese character are 20 characters but 60 bytes
  // in UTF-8.
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(ExcelWriter, WritesStyledHeaderFrozenPaneFilterWidthsAndTypedCells) {
  TempDir dir;
  const std::string path = (dir.path() / "台账.xlsx").string();
  // Long enough to reach the header's width ceiling. The widths expected below fit 2 × characters
  // + 10, held between 14 and 44: 3 characters give 16 and 7 give 24, while 1 would give 12 and
  // becomes 14, and 20 would give 50 and becomes 44.
  const std::string twenty = repeat("欠", 20);
  const std::vector<std::string> headers{"房号", "收费员", "应收金额(元)", twenty, "备"};
  // The rows differ in length from the five headers on purpose: one is empty and one has a sixth
  // cell.
  auto r = excel::Write(path, "收费台账", headers,
                        rowsOf({{std::string("1栋101"), 2.5, int64_t{3}, Cell{}, std::string("")},
                                {},
                                {std::string("a"), 0.1, int64_t{-7}, std::string("x"),
                                 std::string("y"), std::string("第六列")}}));
  ASSERT_TRUE(r) << r.error().message;

  json wb = ReadXlsx(path);
  // ReadXlsx gives a null value when reading fails, so stop here rather than compare against
  // nothing.
  ASSERT_TRUE(wb.is_object());
  EXPECT_EQ(wb["sheets"], json::array({"收费台账"}));
  EXPECT_EQ(wb["row1Height"], 24);
  EXPECT_EQ(wb["freeze"], "A2");
  EXPECT_EQ(wb["activePane"], "bottomLeft");
  EXPECT_EQ(wb["ySplit"], 1);
  // Five headers and 1 + 3 rows give A1:E4. The sixth cell of the long row stays outside the
  // filter, and the empty row still counts.
  EXPECT_EQ(wb["filter"], "A1:E4");
  // Code points, not bytes: the third header is 7 characters (20 bytes).
  EXPECT_EQ(wb["widths"], json({{"A", 14}, {"B", 16}, {"C", 24}, {"D", 44}, {"E", 14}}));

  const json& rows = wb["rows"];
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(rows[0][i][0], headers[i]);
  EXPECT_EQ(rows[1][0], json({"1栋101", "s"}));
  EXPECT_EQ(rows[1][1], json({2.5, "n"}));
  EXPECT_EQ(rows[1][2], json({3, "n"}));
  // An unset cell and an empty string both read back as no value.
  EXPECT_TRUE(rows[1][3][0].is_null());
  EXPECT_TRUE(rows[1][4][0].is_null());
  for (const auto& cell : rows[2]) EXPECT_TRUE(cell[0].is_null()) << "empty row stays empty";
  EXPECT_EQ(rows[3][1], json({0.1, "n"}));
  EXPECT_EQ(rows[3][2], json({-7, "n"}));
  EXPECT_EQ(rows[3][5][0], "第六列");

  // JSON objects are equal only with the same keys and values, so an extra or missing style
  // property fails too. The borders need json::array, because a braced list of pairs that start
  // with a string would become an object.
  const json header = {{"bold", true},
                       {"size", 11},
                       {"color", "FF1B2330"},
                       {"fill", "solid"},
                       {"fillColor", "FFE9EDFB"},
                       {"horizontal", "center"},
                       {"vertical", "center"},
                       {"borders", json::array({{"thin", "FFD6DCEA"},
                                                {"thin", "FFD6DCEA"},
                                                {"thin", "FFD6DCEA"},
                                                {"thin", "FFD6DCEA"}})}};
  // Row 1 reaches column F because of the long row; only the header cells are styled.
  ASSERT_EQ(wb["headerStyles"].size(), headers.size() + 1);
  for (size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(wb["headerStyles"][i], header) << i;
  EXPECT_FALSE(wb["headerStyles"][headers.size()]["bold"]);
  EXPECT_FALSE(wb["dataStyle"]["bold"]);
  EXPECT_NE(wb["dataStyle"]["fill"], "solid");
}

// A source that ends at once must not skip the set-up of the sheet: the filter covers the header
// row alone, A1:C1.
TEST(ExcelWriter, EmptyListStillHasHeaderPaneAndFilterOverHeaderRow) {
  TempDir dir;
  const std::string path = (dir.path() / "empty.xlsx").string();
  ASSERT_TRUE(excel::Write(path, "房屋档案", {"楼栋", "单元", "房号"}, rowsOf({})));
  json wb = ReadXlsx(path);
  EXPECT_EQ(wb["maxRow"], 1);
  EXPECT_EQ(wb["freeze"], "A2");
  EXPECT_EQ(wb["filter"], "A1:C1");
}

TEST(ExcelWriter, RowsBeyondASheetContinueOnFurtherSheetsWithTheHeader) {
  TempDir dir;
  const std::string path = (dir.path() / "long.xlsx").string();
  std::vector<std::vector<Cell>> rows;
  for (int64_t i = 1; i <= 5; ++i) rows.push_back({i, std::string("r") + std::to_string(i)});
  // The last argument limits the data rows of a sheet, without its header. Five rows at two a
  // sheet give 2 + 2 + 1, so the filters end at row 3 on the second sheet and at row 2 on the
  // third.
  ASSERT_TRUE(excel::Write(path, "收费台账", {"序号", "内容"}, rowsOf(rows), 2));
  json sheets = ReadXlsx(path)["perSheet"];
  ASSERT_EQ(sheets.size(), 3u);
  const json header = {"序号", "内容"};
  EXPECT_EQ(sheets[0]["name"], "收费台账");
  EXPECT_EQ(sheets[1]["name"], "收费台账 2");
  EXPECT_EQ(sheets[2]["name"], "收费台账 3");
  EXPECT_EQ(sheets[0]["values"], json::array({header, {1, "r1"}, {2, "r2"}}));
  EXPECT_EQ(sheets[1]["values"], json::array({header, {3, "r3"}, {4, "r4"}}));
  EXPECT_EQ(sheets[2]["values"], json::array({header, {5, "r5"}}));
  for (const auto& s : sheets) EXPECT_EQ(s["freeze"], "A2");
  EXPECT_EQ(sheets[1]["filter"], "A1:B3");
  EXPECT_EQ(sheets[2]["filter"], "A1:B2");
  // exactly full: no empty sheet after the last row
  ASSERT_TRUE(excel::Write(path, "收费台账", {"序号", "内容"}, rowsOf({rows[0], rows[1]}), 2));
  EXPECT_EQ(ReadXlsx(path)["sheets"], json::array({"收费台账"}));
}

TEST(ExcelWriter, NoHeadersAndNoSheetName) {
  TempDir dir;
  const std::string path = (dir.path() / "bare.xlsx").string();
  ASSERT_TRUE(excel::Write(path, "", {}, rowsOf({{std::string("v")}})));
  json wb = ReadXlsx(path);
  EXPECT_EQ(wb["sheets"], json::array({"Sheet1"}));
  EXPECT_TRUE(wb["filter"].is_null());
  EXPECT_TRUE(wb["freeze"].is_null());
  // Data starts in the second row even when there are no headers.
  EXPECT_EQ(wb["rows"][1][0][0], "v");
}

TEST(ExcelWriter, TextLongerThanACellHoldsIsCutNotDropped) {
  TempDir dir;
  const std::string path = (dir.path() / "long.xlsx").string();
  ASSERT_TRUE(excel::Write(path, "s", {"正文"}, rowsOf({{repeat("字", 40000)}})));
  json wb = ReadXlsx(path);
  // The limit is 32767 characters, not bytes. Each of these characters takes three bytes, so a cut
  // by bytes would keep only 10922 of them.
  EXPECT_EQ(wb["rows"][1][0][0], repeat("字", 32767));
}

// XML 1.0 forbids most control characters as well as U+FFFE and U+FFFF, so these come back as
// U+FFFD, while tab and newline are allowed and stay. Text such as _x0001_ has the form of the
// escape that workbooks use for characters, so it must be stored in a way that readers do not
// decode into a control character.
TEST(ExcelWriter, EveryTextIsMadeXmlSafeAndReadsBackAsWritten) {
  struct Case {
    // The first case is split into adjacent literals because a hex escape takes every hex digit
    // that follows: "\x01b" would be one escape, not \x01 and the letter b.
    std::string written, read;
  } cases[] = {
      {"a\x01"
       "b\x1F",
       "a\uFFFD"
       "b\uFFFD"},
      {"x\uFFFEy\uFFFFz", "x\uFFFDy\uFFFDz"},
      {"\xC3(\xED\xA0\x80", "\uFFFD(\uFFFD\uFFFD\uFFFD"},  // bad UTF-8, an encoded surrogate
      {"_x0001_", "_x0001_"},
      {"备注 _x4E2D_ _x12_", "备注 _x4E2D_ _x12_"},
      {"换\n行\t制表 😀", "换\n行\t制表 😀"},
  };
  std::vector<std::vector<Cell>> rows;
  for (const auto& k : cases) rows.push_back({k.written});
  TempDir dir;
  const std::string path = (dir.path() / "xml.xlsx").string();
  ASSERT_TRUE(excel::Write(path, "s", {"正文"}, rowsOf(rows)));
  json wb = ReadXlsx(path);  // fails when the sheet's XML does not load
  // One more than the cases, for the header row; case i is therefore in row i + 1.
  ASSERT_EQ(wb["rows"].size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(wb["rows"][i + 1][0][0], cases[i].read) << cases[i].written;
}

TEST(ExcelWriter, ReplacesAnExistingFile) {
  TempDir dir;
  const fs::path path = dir.path() / "old.xlsx";
  // The temporary stream is destroyed at the end of the statement, so the old file is complete and
  // closed before Write starts.
  std::ofstream(path) << "not a workbook";
  ASSERT_TRUE(excel::Write(path.string(), "新", {"列"}, rowsOf({{std::string("值")}})));
  json wb = ReadXlsx(path.string());
  EXPECT_EQ(wb["sheets"], json::array({"新"}));
  EXPECT_EQ(wb["rows"][1][0][0], "值");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no temporary file is left beside the workbook";
}

// 78 three-byte characters and ".xlsx" make 78 × 3 + 5 = 239 bytes. With the usual limit of 255
// bytes a name, a suffix of more than 16 bytes would no longer fit.
TEST(ExcelWriter, ALongButValidFileNameIsWritten) {
  TempDir dir;
  // 239 bytes: within the file system's limit, though its temporary name would not be.
  const fs::path path = dir.path() / (repeat("欠", 78) + ".xlsx");
  auto r = excel::Write(path.string(), "s", {"列"}, rowsOf({{std::string("值")}}));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(ReadXlsx(path.string())["rows"][1][0][0], "值");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ExcelWriter, FailuresKeepAnEarlierFileAndLeaveNoTemporaryFile) {
  TempDir dir;
  const fs::path keep = dir.path() / "keep.xlsx";
  std::ofstream(keep) << "earlier export";
  const fs::path folderTarget = dir.path() / "a-folder.xlsx";
  fs::create_directory(folderTarget);

  struct Case {
    std::string path, sheet, prefix;
  };
  // Three sheet names that Excel's rules refuse (a slash, 32 characters where 31 are allowed,
  // apostrophes at the ends) and two targets that cannot be saved to. The prefix tells the two
  // stages apart.
  const Case cases[] = {
      {keep.string(), "a/b", "创建工作表失败："},
      {keep.string(), repeat("长", 32), "创建工作表失败："},
      {keep.string(), "'quoted'", "创建工作表失败："},
      {(dir.path() / "missing" / "x.xlsx").string(), "s", "保存 Excel 失败："},
      {folderTarget.string(), "s", "保存 Excel 失败："},
  };
  // Each with and without a second sheet (every sheet's spill file is closed on failure).
  for (const auto& layout : {excel::Layout{}, excel::Layout{.notesSheet = "说明", .notes = {"x"}}})
    for (const auto& c : cases) {
      // The source is built anew for each call, since an earlier Write may have used it up.
      auto r = excel::Write(c.path, c.sheet, {"列"}, rowsOf({{std::string("v")}}), layout);
      ASSERT_FALSE(r) << c.path << " " << c.sheet;
      EXPECT_TRUE(r.error().message.starts_with(c.prefix)) << r.error().message;
      EXPECT_GT(r.error().message.size(), c.prefix.size()) << "the cause is named";
    }
  EXPECT_EQ(slurp(keep), "earlier export");
  EXPECT_TRUE(fs::is_directory(folderTarget));
  // The two entries are keep.xlsx and the folder, so none of the ten failed writes left anything
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Each reserved character becomes one dash, so the length in characters stays; dots and Chinese
// text pass unchanged.
TEST(ExcelWriter, SanitizeReplacesTheNineReservedCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"欠费催缴清单.xlsx", "欠费催缴清单.xlsx"},
      {"报修/类型.xlsx", "报修-类型.xlsx"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(excel::Sanitize(in), want) << in;
}

TEST(ExcelWriter, MoneyDatesFormulaTextAndWidthsFollowTheColumns) {
  TempDir dir;
  const std::string path = (dir.path() / "rules.xlsx").string();
  // 80 characters, enough to push column D to the ceiling of 60. Column B gets 21 from its
  // 19-character time, more than the 18 of its header.
  const std::string remark = repeat("备注很长", 20);
  ASSERT_TRUE(excel::Write(
      path, "规则", {"收费日期", "登记时间", "应收金额(元)", "备注", "联系电话", "排序"},
      rowsOf({{std::string("2026-11-06"), std::string("2026-11-06 08:30:15"), 300.7, remark,
               std::string("+86 13800138000"), int64_t{3}},
              {std::string("2026-02-30"), std::string("2026-11-06 08:30"), -12.5,
               std::string("=HYPERLINK(\"http://x\",\"点我\")"), std::string("-"), int64_t{-4}},
              {std::string("长期"), std::string(""), int64_t{5}, std::string("@SUM(A1)"),
               std::string("\tx"), 0.5},
              {Cell{}, Cell{}, Cell{}, std::string("=cmd|' /C calc'!A0"), std::string("a=b"),
               Cell{}}})));
  json wb = ReadXlsx(path);
  ASSERT_TRUE(wb.is_object());
  const json& rows = wb["rows"];
  const json& formats = wb["formats"];
  ASSERT_EQ(rows.size(), 5u);
  // In the types, d is a date, n a number and s text. The raw strings use the delimiter x because
  // expected texts contain a parenthesis followed by a quote, which would end a plain R"(...)" too
  // early.
  EXPECT_EQ(rows[1], json::parse(R"x([["2026-11-06","d"],["2026-11-06 08:30:15","d"],[300.7,"n"],
      [")x" + remark + R"x(","s"],["'+86 13800138000","s"],[3,"n"]])x"));
  EXPECT_EQ(formats[1],
            json({"yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss", "0.00", "General", "General", "General"}));
  // No such day, so text; a time to the minute; a negative amount is a number.
  EXPECT_EQ(rows[2], json::parse(R"x([["2026-02-30","s"],["2026-11-06 08:30:00","d"],[-12.5,"n"],
      ["'=HYPERLINK(\"http://x\",\"点我\")","s"],["'-","s"],[-4,"n"]])x"));
  EXPECT_EQ(formats[2][1], "yyyy-mm-dd hh:mm");
  EXPECT_EQ(formats[2][2], "0.00");
  // openpyxl reports an empty cell with the numeric type, hence null with n for the empty time.
  EXPECT_EQ(rows[3], json::parse(R"x([["长期","s"],[null,"n"],[5,"n"],["'@SUM(A1)","s"],
      ["'\tx","s"],[0.5,"n"]])x"));
  // The column decides the money format, so the integer 5 gets two decimals like the fractions
  // above.
  EXPECT_EQ(formats[3][2], "0.00");
  EXPECT_EQ(rows[4][3][0], "'=cmd|' /C calc'!A0");
  EXPECT_EQ(rows[4][4][0], "a=b");  // only a first character starts a formula
  // The header's width or the content's, at most 60.
  EXPECT_EQ(wb["widths"], json({{"A", 18}, {"B", 21}, {"C", 24}, {"D", 60}, {"E", 18}, {"F", 14}}));
}

TEST(ExcelWriter, ColumnKindsAndTheFormulaGuard) {
  struct Case {
    const char* header;
    // The Plain cases lie close to the others: 收缴率(%) has a unit in brackets but not the yuan, and
    // 最长逾期天数 and 收费周期 contain 期 without being dates.
    excel::ColumnKind kind;
  } cases[] = {
      {"应收金额(元)", excel::ColumnKind::Money}, {"月租金(元)", excel::ColumnKind::Money},
      {"收费日期", excel::ColumnKind::Date},      {"日期", excel::ColumnKind::Date},
      {"登记时间", excel::ColumnKind::Date},      {"停车到期日", excel::ColumnKind::Date},
      {"最后登录", excel::ColumnKind::Date},      {"收缴率(%)", excel::ColumnKind::Plain},
      {"最长逾期天数", excel::ColumnKind::Plain}, {"收费周期", excel::ColumnKind::Plain},
  };
  for (const auto& c : cases) EXPECT_EQ(excel::ColumnKindOf(c.header), c.kind) << c.header;
  for (std::string text : {"=1+2", "+86", "-5", "@A1", "\tx", "\rx", "'=1", "", "普通", "1-2"}) {
    std::string guarded = excel::NeutralizeFormula(text);
    // Guarding and stripping must give back the same text for every sample. That is why "'=1" gets
    // a second apostrophe: left alone, it would be stripped to "=1".
    EXPECT_EQ(excel::StripNeutralizer(guarded), text) << text;
    // The comparison counts as 0 or 1, so a guarded text grows by exactly one byte: "=1+2" goes
    // from 4 to 5, while "1-2" stays at 3.
    EXPECT_EQ(guarded.size(), text.size() + (guarded != text)) << text;
  }
  EXPECT_EQ(excel::NeutralizeFormula("=1+2"), "'=1+2");
  EXPECT_EQ(excel::NeutralizeFormula("'=1"), "''=1");
  EXPECT_EQ(excel::StripNeutralizer("'普通"), "'普通");  // an apostrophe of the user's stays
}
