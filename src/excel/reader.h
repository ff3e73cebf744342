// The XLSX reader the imports use: the sheet a workbook opens on, written by any spreadsheet
// program, streamed row by row (only the shared-string table and the cell styles' date flags
// are held in memory).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/error.h"

namespace excel {

// A number cell the workbook formats as a date or time: its serial in the 1900 date system
// (a workbook in the 1904 system is shifted on reading).
struct Date {
  double serial = 0;
};
// A formula cell that holds no calculated result (the file was never opened and saved by a
// spreadsheet program): its value is unknown.
struct NoResult {};

// A cell as stored: empty, text (shared, inline or a formula's cached text), a number, a
// date-formatted number or a formula without a result. The reader knows no column's meaning:
// a serial number without a date format arrives as a number.
using Value = std::variant<std::monostate, std::string, double, Date, NoResult>;

// Called once per row that holds anything, with its 1-based row number and its cells by
// column (A = 0), trailing empty cells dropped. Returning false stops the reading.
using RowSink = std::function<bool(int64_t rowNumber, const std::vector<Value>& cells)>;

// Called before the first row with the rows the sheet declares it spans (its <dimension>,
// first to last row), when it declares any: a figure for progress, not a promise.
using SizeSink = std::function<void(int64_t rows)>;

// Reads the workbook's active sheet: the one it opens on (the first when it names none).
// Errors, in Chinese: "无法打开 Excel 文件：…" (not a readable .xlsx), "Excel 文件内容不完整：…"
// (a part missing or malformed).
core::Status ReadActiveSheet(const std::string& path, const RowSink& onRow,
                             const SizeSink& onSize = {});

// The text a value shows: numbers without a trailing ".0" (1801, 89.5, 13800138000), dates
// as 2026-11-06 (with " 08:30:00" when they hold a time), "" for a formula without a result.
std::string ValueText(const Value& v);

// A date as year-month-day: a date cell, a serial number (1900 date system) or a text of the
// forms 2026-11-06, 2026/11/6 and 2026年11月6日; "" when the value is none of these.
std::string ValueDate(const Value& v);

}  // namespace excel
