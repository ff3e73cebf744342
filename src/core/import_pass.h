// Inside the imports: the pass the three kinds share (import.cpp) and what a kind's row
// check sees.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/import.h"

namespace core {

// Column name -> cell index (looked up by string_view: no string per lookup).
using ColumnIndex = std::map<std::string, size_t, std::less<>>;

// A column a kind reads: its name (as the templates write it) and the other headers that mean
// it. read = false: a column of the kind's own export that the import passes over (so a
// round trip reports nothing); it is still no "未识别的列".
struct ColumnSpec {
  std::string name;
  std::vector<std::string> synonyms = {};
  bool read = true;
};

// A header as compared: full-width forms as ASCII, no blanks, ASCII letters in lower case and
// a trailing unit in brackets ("(元)", "（㎡）", "(平方米)") removed.
std::string NormalizeHeader(std::string_view header);

// One data row, its cells found by header text.
class SheetRow {
 public:
  SheetRow(const ColumnIndex& columns, const std::vector<ImportCell>& cells)
      : columns_(columns), cells_(cells) {}
  const ImportCell& cell(std::string_view column) const;
  std::string text(std::string_view column) const;  // trimmed
  bool has(std::string_view column) const;          // the sheet has that column
  // The cell's date; "" when empty; an error naming the column when it is no date.
  Result<std::string> date(std::string_view column) const;

 private:
  const ColumnIndex& columns_;
  const std::vector<ImportCell>& cells_;
};

// A header row matched against a kind's columns: where each column is, the header texts by
// cell index and the notes on the cells that matched nothing.
struct HeaderMatch {
  ColumnIndex columns;
  std::vector<std::string> texts;
  std::vector<std::string> notes;
  // The cells a row is read from: the index, the column and whether it is a text column.
  struct Read {
    size_t index;
    std::string column;
    bool text;
  };
  std::vector<Read> read;
};
HeaderMatch MatchHeader(const std::vector<ImportCell>& cells, const std::vector<ColumnSpec>& specs);

// The text columns (楼栋, 单元, 房号, 身份证号, 收据号, 联系电话, 费用期间) of a data row read as
// the text that was typed: a number as its digits, full-width forms as ASCII; a date, a number too
// long to be exact or a formula without a result is the row's error.
Status ReadTextColumns(std::vector<ImportCell>& cells, const HeaderMatch& header);

enum class RowOutcome { Created, Skipped };

// Marks a row's key as seen; answers the earlier row that had the same key, if any.
using SeenKey = std::function<std::optional<int64_t>(const std::string& key)>;

// A kind's check of one row: Created (it was written inside the pass's transaction),
// Skipped, or the row's error (Internal errors end the whole import).
using RowCheck = std::function<Result<RowOutcome>(const SheetRow& row, const SeenKey& seen)>;

// Holds the store's lease and one transaction for the whole file. The header row is the
// first of the first kHeaderSearchRows rows that holds every column in required.
Result<ImportResult> RunImport(Store& s, const ImportSource& src, const ImportOptions& opt,
                               const std::vector<ColumnSpec>& columns,
                               const std::vector<std::string>& required, const RowCheck& check);

// "与第 N 行重复"
std::string DuplicateOf(int64_t row);

}  // namespace core
