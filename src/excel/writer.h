// The XLSX writer every export uses: one sheet, a styled and frozen header row, an auto
// filter over the data, widths from the header texts and raw values in their own cell types.
//
// Rows are streamed: the writer asks for one row at a time and keeps only that row in
// memory (the workbook runs in constant-memory mode), so exports of any length are cheap.
// Column widths depend on the header texts alone, so a single pass over the rows suffices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"

namespace excel {

// A cell: empty, text, floating-point number or whole number. Numbers become numeric
// cells without a number format.
using Cell = std::variant<std::monostate, std::string, double, int64_t>;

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

// The header's column width: 2 x code points + 6, clamped to 10..40, plus 4.
double ColumnWidth(std::string_view header);

// Text as a cell can hold it in the sheet's XML: a character XML 1.0 does not allow (control
// characters, U+FFFE, U+FFFF, lone surrogates) and every byte that is not well-formed UTF-8
// becomes U+FFFD; a literal "_xHHHH_" is escaped as "_x005F_xHHHH_", so the spreadsheet
// programs read it back unchanged instead of as the character it names.
std::string XmlSafe(std::string_view text);

// Replaces each of \ / : * ? " < > | with "-", for names offered in the save dialog.
std::string Sanitize(std::string_view name);

}  // namespace excel
