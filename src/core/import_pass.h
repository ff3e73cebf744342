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

// Header text -> column (looked up by string_view: no string per lookup).
using ColumnIndex = std::map<std::string, size_t, std::less<>>;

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

enum class RowOutcome { Created, Skipped };

// Marks a row's key as seen; answers the earlier row that had the same key, if any.
using SeenKey = std::function<std::optional<int64_t>(const std::string& key)>;

// A kind's check of one row: Created (it was written inside the pass's transaction),
// Skipped, or the row's error (Internal errors end the whole import).
using RowCheck = std::function<Result<RowOutcome>(const SheetRow& row, const SeenKey& seen)>;

// Holds the store's lease and one transaction for the whole file; the header row must hold
// every column in required.
Result<ImportResult> RunImport(Store& s, const ImportSource& src, const ImportOptions& opt,
                               const std::vector<std::string>& required, const RowCheck& check);

// "与第 N 行重复"
std::string DuplicateOf(int64_t row);

}  // namespace core
