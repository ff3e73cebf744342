// The XLSX writer every export uses: one sheet, a styled and frozen header row, an auto
// filter over the data, widths from the header texts and the content, and values in their
// own cell types: money with two decimals, dates as date cells, text that a spreadsheet
// program would run as a formula neutralised.
//
// Rows are streamed: the writer asks for one row at a time and keeps only that row in
// memory (the workbook runs in constant-memory mode), so exports of any length are cheap.
// The widths are set when a sheet is finished (the column list is written at the close).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"

namespace excel {

// A cell: empty, text, floating-point number or whole number. How it is written depends on
// its column's kind (ColumnKindOf its header).
using Cell = std::variant<std::monostate, std::string, double, int64_t>;

// Money: number cells formatted 0.00. Date: a text of the form 2026-11-06, 2026-11-06 08:30 or
// 2026-11-06 08:30:15 becomes a date cell formatted the same way (other texts stay text).
enum class ColumnKind { Plain, Money, Date };

// From the header's text, the rule all exports share: "…(元)" is money; "…日期", "…时间",
// "…到期日", "日期", "时间" and "最后登录" are dates.
ColumnKind ColumnKindOf(std::string_view header);

// A text cell starting with =, +, -, @, a tab or a carriage return is written with a leading
// apostrophe: every spreadsheet program shows it as text, and it stays text when the workbook
// is saved as CSV and opened again. Imports take the apostrophe off (StripNeutralizer); a
// text that began with apostrophes before such a character gets one more, so it comes back
// as it was.
std::string NeutralizeFormula(std::string text);
std::string_view StripNeutralizer(std::string_view text);

// What some workbooks (the import templates) add to the layout.
struct Layout {
  std::vector<bool> textColumns;  // true: the column is formatted as text ("@")
  std::string notesSheet;         // a second sheet of one-line notes, when not empty
  std::vector<std::string> notes;
  int64_t rowsPerSheet = 1048575;
};

// Fills `row` (handed over cleared) with the next row and returns true, or returns false
// when there are no more rows. An empty row leaves an empty line in the sheet.
using RowSource = std::function<bool(std::vector<Cell>& row)>;

// Writes the workbook to `path`, replacing an existing file only once the new one is
// complete: on failure an earlier file at `path` stays as it was. `sheetName` empty means
// "Sheet1". Errors: "创建工作表失败：..." (the sheet cannot take the name) and
// "保存 Excel 失败：..." (the file cannot be written).
// Rows beyond a sheet's 1,048,575 (`rowsPerSheet`, lower only in tests) continue on further
// sheets with the same header row: "name 2", "name 3", ...
inline constexpr int64_t kRowsPerSheet = 1048575;
core::Status Write(const std::string& path, const std::string& sheetName,
                   const std::vector<std::string>& headers, const RowSource& nextRow,
                   int64_t rowsPerSheet = kRowsPerSheet);
core::Status Write(const std::string& path, const std::string& sheetName,
                   const std::vector<std::string>& headers, const RowSource& nextRow,
                   const Layout& layout);

// The header's column width: 2 x code points + 6, clamped to 10..40, plus 4.
double ColumnWidth(std::string_view header);

// A column's width: the header's, or wider for its longest line of content (a wide character
// counts 2, plus 2 for the margin), at most kMaxContentWidth.
inline constexpr double kMaxContentWidth = 60;
double ContentWidth(std::string_view text);

// Text as a cell can hold it in the sheet's XML: a character XML 1.0 does not allow (control
// characters, U+FFFE, U+FFFF, lone surrogates) and every byte that is not well-formed UTF-8
// becomes U+FFFD; a literal "_xHHHH_" is escaped as "_x005F_xHHHH_", so the spreadsheet
// programs read it back unchanged instead of as the character it names.
std::string XmlSafe(std::string_view text);

// Replaces each of \ / : * ? " < > | with "-", for names offered in the save dialog.
std::string Sanitize(std::string_view name);

}  // namespace excel
