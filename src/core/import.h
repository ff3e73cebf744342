// Imports of houses, owners and opening balances from a sheet: every row checked with the
// rules of SaveHouse, SaveOwner and SaveFeeRecord inside one transaction, which is committed
// only when storing was asked for and no row failed (import.cpp, import_rows.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

// One cell as the sheet holds it: its text, the date it names ("" when none, already
// year-month-day) and its number when it was stored as one; dateCell: a number the sheet
// formats as a date; noResult: a formula without a calculated result.
struct ImportCell {
  std::string text, date;
  std::optional<double> number;
  bool dateCell = false, noResult = false;
};

// Called once per row with its sheet row number; returning false stops the reading. The
// pass may rewrite the cells (the text columns' values).
using ImportRowSink = std::function<bool(int64_t row, std::vector<ImportCell>& cells)>;
// Feeds every row of the sheet, the rows above and the header row first, to the sink.
using ImportSource = std::function<Status(const ImportRowSink&)>;

// Data rows one file may hold.
inline constexpr int64_t kMaxImportRows = 50'000;

struct ImportOptions {
  bool checkOnly = true;
  // Row errors kept in the result (all of them are counted).
  size_t errorLimit = 200;
  // For opening balances: the cashier stored and the receipt number prefix (empty: the
  // settings' prefix).
  std::string cashier, receiptPrefix;
  // Called with the data rows read so far: every kProgressRows rows and once at the end.
  std::function<void(int64_t rows)> onProgress;
};

inline constexpr int64_t kProgressRows = 250;

// created + skipped + failing rows == rows. stored: the rows were committed. notes: what
// the pass took from the header ("表头：第 N 行", "未识别的列：X（已忽略）").
struct ImportResult {
  int64_t rows = 0, created = 0, skipped = 0, errorCount = 0;
  bool stored = false;
  std::vector<std::string> errors;  // "第 N 行：…", the first errorLimit
  std::vector<std::string> notes;
  HOLLENBY_FIELDS(f("rows", rows); f("created", created); f("skipped", skipped);
                  f("errorCount", errorCount); f("stored", stored); f("errors", errors);
                  f("notes", notes);)
};

// Rows searched for the header row (a title above it is passed over).
inline constexpr int64_t kHeaderSearchRows = 10;

// Houses by 楼栋, 单元, 房号 (present ones skipped); a 主业主 given becomes the new house's
// principal owner.
Result<ImportResult> ImportHouses(Store& s, const ImportSource& src, const ImportOptions& opt);
// Owners by house and name (present ones skipped).
Result<ImportResult> ImportOwners(Store& s, const ImportSource& src, const ImportOptions& opt);
// Fee records by house, item and period (present ones skipped).
Result<ImportResult> ImportOpeningFees(Store& s, const ImportSource& src, const ImportOptions& opt);

// The workbooks chosen for an import, kept in <data folder>/imports between the check and the
// import (import_file.cpp). Files only: no lease is taken.
inline constexpr int64_t kMaxImportBytes = 20 * 1024 * 1024;
// "导入文件不能超过 20MB", from kMaxImportBytes.
std::string ImportTooLarge();

// A kept workbook: the stored name the page passes back and the chosen file's own name.
struct ImportFile {
  std::string file, name;
  HOLLENBY_FIELDS(f("file", file); f("name", name);)
};

// Keeps bytes sent under fileName (serve mode's upload): ".xlsx" and at most kMaxImportBytes,
// as "YYYYMMDDHHMMSS-N.xlsx" (rw-------). Kept files more than a day old are removed first.
Result<ImportFile> KeepImportFile(Store& s, const std::string& fileName, std::string_view bytes);
// The same for the file at sourcePath (the open dialog's choice).
Result<ImportFile> KeepChosenImportFile(Store& s, const std::string& sourcePath);
// The path of the kept file `name` (a bare name made by KeepImportFile), else
// "导入文件不存在或已失效，请重新选择文件".
Result<std::string> ImportFilePath(const Store& s, const std::string& name);
// Done with: a stored import removes its file (a missing one is fine).
void RemoveImportFile(const Store& s, const std::string& name);

// Yuan text (or a number cell) as cents: at most two decimals, no floating-point drift.
// label names the column in the messages.
Result<int64_t> ParseYuan(const ImportCell& cell, std::string_view label);

}  // namespace core
