// The header row and the cells an import reads: headers compared after normalising, with each
// column's synonyms, and the text columns read as typed whatever type the spreadsheet program
// gave their cells.
#include <fmt/format.h>

#include <cmath>

#include "core/import_pass.h"
#include "core/text.h"

namespace core {

namespace {

// Units a header may carry in brackets; a unit that changes the value (万元) is not one.
constexpr std::string_view kUnits[] = {"(元)", "(㎡)", "(m2)", "(m²)", "(平方米)", "(平米)"};

// The columns whose cells are text however they look (numbers, dates).
constexpr std::string_view kTextColumns[] = {"楼栋",   "单元",     "房号",    "身份证号",
                                             "收据号", "联系电话", "费用期间"};

bool isTextColumn(std::string_view name) {
  for (auto c : kTextColumns)
    if (c == name) return true;
  return false;
}

// Whether trimming or half-width forms could change the text: blanks or non-ASCII at an end,
// or the lead bytes of U+3000 and U+FF01..U+FF5E inside (most cells have none of these).
bool mayChange(std::string_view s) {
  if (s.empty()) return false;
  auto edge = [](char ch) {
    auto u = static_cast<unsigned char>(ch);
    return u <= ' ' || u >= 0x80;
  };
  return edge(s.front()) || edge(s.back()) || s.find_first_of("\xEF\xE3") != std::string_view::npos;
}

// Whole numbers of a double exactly: up to 2^53 every integer is one.
constexpr double kExactLimit = 9007199254740992.0;

}  // namespace

std::string NormalizeHeader(std::string_view header) {
  std::string half = lower(halfWidth(header));
  std::string out;
  out.reserve(half.size());
  for (char c : half)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  out = trim(out);  // the Unicode blanks trim knows
  for (auto unit : kUnits)
    if (out.size() > unit.size() && out.ends_with(unit)) {
      out.resize(out.size() - unit.size());
      break;
    }
  return out;
}

HeaderMatch MatchHeader(const std::vector<ImportCell>& cells,
                        const std::vector<ColumnSpec>& specs) {
  HeaderMatch m;
  m.texts.resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string text = trim(cells[i].text);
    m.texts[i] = text;
    if (text.empty()) continue;
    std::string key = NormalizeHeader(text);
    const ColumnSpec* spec = nullptr;
    for (const auto& c : specs) {
      if (NormalizeHeader(c.name) == key) spec = &c;
      for (const auto& syn : c.synonyms)
        if (NormalizeHeader(syn) == key) spec = &c;
      if (spec) break;
    }
    if (!spec) {
      m.notes.push_back(fmt::format("未识别的列：{}（已忽略）", text));
    } else if (spec->read && !m.columns.try_emplace(spec->name, i).second) {
      m.notes.push_back(fmt::format("重复的列：{}（已忽略）", text));
    } else if (spec->read) {
      m.read.push_back({i, spec->name, isTextColumn(spec->name)});
    }
  }
  return m;
}

Status ReadTextColumns(std::vector<ImportCell>& cells, const HeaderMatch& header) {
  for (const auto& [index, name, text] : header.read) {
    if (index >= cells.size()) continue;
    ImportCell& c = cells[index];
    if (c.noResult)
      return fail(header.texts[index] + " 为公式且没有计算结果，请在表格软件中保存后再导入");
    if (!text) continue;
    if (c.dateCell) {
      // A period typed as 2026-11 becomes a date in the spreadsheet: its month is meant.
      if (name == "费用期间" && c.date.size() >= 7) {
        c.text = c.date.substr(0, 7);
        c.number.reset();
        c.dateCell = false;
        continue;
      }
      return fail(name + "为日期格式，请将该列设为文本后重新填写");
    }
    if (c.number) {
      double v = *c.number;
      bool whole = std::isfinite(v) && std::floor(v) == v;
      if (whole && std::fabs(v) < kExactLimit) {
        std::string digits = std::to_string(static_cast<int64_t>(v));
        if (name == "身份证号" && digits.size() >= 15)
          return fail("身份证号被表格软件转为数字，已丢失末位，请将该列设为文本");
        // A period typed as 202612 is the month 2026-12; 2026 is the year.
        if (name == "费用期间" && digits.size() == 6) digits.insert(4, 1, '-');
        c.text = std::move(digits);
      } else if (whole || !std::isfinite(v)) {
        return fail(name + "被表格软件转为数字，已丢失末位，请将该列设为文本");
      }
      c.number.reset();
      c.date.clear();
    }
    if (mayChange(c.text)) c.text = halfWidth(trim(c.text));
  }
  return {};
}

}  // namespace core
