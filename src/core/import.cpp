// The import pass shared by the three kinds: the header row, the row limit, the duplicate
// keys of the file, the error list and the one transaction (the kinds are in import_rows.cpp).
#include "core/import_pass.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "core/bounds.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

const ImportCell& SheetRow::cell(std::string_view column) const {
  static const ImportCell empty;
  auto it = columns_.find(column);
  if (it == columns_.end() || it->second >= cells_.size()) return empty;
  return cells_[it->second];
}

std::string SheetRow::text(std::string_view column) const {
  return trim(cell(column).text);
}

bool SheetRow::has(std::string_view column) const {
  return columns_.contains(column);
}

Result<std::string> SheetRow::date(std::string_view column) const {
  const ImportCell& c = cell(column);
  if (!c.date.empty()) return c.date;
  if (trim(c.text).empty()) return std::string();
  return fail(std::string(column) + "格式不正确，请填写如 2026-11-06 的日期");
}

// The cents of a number cell that is a whole number of cents to far better than the 15
// digits the spreadsheet shows, so its shown text would read as exactly these cents; else
// none (the text is then read as shown).
std::optional<int64_t> exactCents(double v) {
  if (!(std::fabs(v) < 1e12)) return std::nullopt;
  double scaled = v * 100;
  double whole = std::nearbyint(scaled);
  if (std::fabs(scaled - whole) > 2e-16 * std::fabs(scaled)) return std::nullopt;
  return static_cast<int64_t>(whole);
}

Result<int64_t> ParseYuan(const ImportCell& cell, std::string_view label) {
  if (cell.number)
    if (auto cents = exactCents(*cell.number)) {
      if (auto r = checkMoney(*cents, label); !r) return std::unexpected(r.error());
      return *cents;
    }
  // A number cell is read as the spreadsheet shows it (15 significant digits), so a sum like
  // 0.1 + 0.2 is 0.3 and not 0.30000000000000004.
  std::string t = cell.number ? fmt::format("{:.15g}", *cell.number) : trim(cell.text);
  std::string digits;
  for (char ch : t)
    if (ch != ',') digits += ch;
  if (digits.empty()) return 0;
  bool negative = digits[0] == '-';
  if (negative || digits[0] == '+') digits.erase(0, 1);
  size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
  auto allDigits = [](const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  if ((whole.empty() && frac.empty()) || !allDigits(whole) || !allDigits(frac) ||
      (dot != std::string::npos && frac.empty()))
    return fail(fmt::format("{}格式不正确：{}", label, t));
  if (frac.size() > 2) return fail(fmt::format("{}最多保留两位小数：{}", label, t));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.size() > 12) return fail(fmt::format("{}不能超过 99,999,999.99 元", label));
  frac.resize(2, '0');
  int64_t cents = 0;
  for (char ch : whole + frac) cents = cents * 10 + (ch - '0');
  if (negative) cents = -cents;
  if (auto r = checkMoney(cents, label); !r) return std::unexpected(r.error());
  return cents;
}

Result<ImportResult> RunImport(Store& s, const ImportSource& src, const ImportOptions& opt,
                               const std::vector<ColumnSpec>& columns,
                               const std::vector<std::string>& required, const RowCheck& check) {
  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());

  ImportResult out;
  HeaderMatch header;
  bool found = false;
  // Until the header is found: the candidate with the most required columns, for the message.
  std::optional<HeaderMatch> best;
  size_t bestCount = 0;
  auto requiredIn = [&](const HeaderMatch& m) {
    size_t n = 0;
    for (const auto& r : required) n += m.columns.contains(r);
    return n;
  };
  auto missing = [&] {
    for (const auto& r : required)
      if (!best->columns.contains(r)) return Error{"导入文件缺少必需的列：" + r};
    return Error{"导入文件缺少必需的列"};
  };
  std::optional<Error> fatal;
  std::unordered_map<std::string, int64_t> seen;  // key -> first row number

  auto read = src([&](int64_t n, std::vector<ImportCell>& cells) {
    bool blank = true;
    for (const auto& cell : cells)
      if (cell.number || cell.noResult || !trim(cell.text).empty()) blank = false;
    if (blank) return true;
    if (!found) {
      if (n > kHeaderSearchRows && best) {
        fatal = missing();
        return false;
      }
      HeaderMatch m = MatchHeader(cells, columns);
      size_t count = requiredIn(m);
      if (count < required.size()) {
        // A title or a note above the header: passed over.
        if (!best || count > bestCount) {
          best = std::move(m);
          bestCount = count;
        }
        return true;
      }
      header = std::move(m);
      header.notes.insert(header.notes.begin(), fmt::format("表头：第 {} 行", n));
      found = true;
      return true;
    }
    if (++out.rows > kMaxImportRows) {
      fatal = Error{fmt::format("导入文件最多 {} 行数据，请分批导入", "50,000")};
      return false;
    }
    auto cellsRead = ReadTextColumns(cells, header);
    SheetRow row(header.columns, cells);
    Result<RowOutcome> outcome =
        !cellsRead ? Result<RowOutcome>(std::unexpected(cellsRead.error()))
                   : check(row, [&](const std::string& key) -> std::optional<int64_t> {
                       auto [it, added] = seen.try_emplace(key, n);
                       if (added) return std::nullopt;
                       return it->second;
                     });
    if (!outcome) {
      if (outcome.error().code == ErrorCode::Internal) {
        fatal = outcome.error();
        return false;
      }
      ++out.errorCount;
      if (out.errors.size() < opt.errorLimit)
        out.errors.push_back(fmt::format("第 {} 行：{}", n, outcome.error().message));
    } else if (*outcome == RowOutcome::Created) {
      ++out.created;
    } else {
      ++out.skipped;
    }
    if (opt.onProgress && out.rows % kProgressRows == 0) opt.onProgress(out.rows);
    return true;
  });
  if (!read) return std::unexpected(read.error());
  if (opt.onProgress) opt.onProgress(out.rows);
  if (fatal) return std::unexpected(*fatal);
  if (!found && best) return std::unexpected(missing());
  if (!found) return fail("导入文件是空的：工作表中没有表头行");
  if (out.rows == 0) return fail("导入文件中没有数据行");
  out.notes = std::move(header.notes);

  if (!opt.checkOnly && out.errorCount == 0) {
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    out.stored = true;
  }
  return out;  // anything else rolls back when tx goes
}

std::string DuplicateOf(int64_t row) {
  return fmt::format("与第 {} 行重复", row);
}

}  // namespace core
