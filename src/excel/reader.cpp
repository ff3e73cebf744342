#include "excel/reader.h"

#include <expat.h>
#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace excel {

namespace {

constexpr const char* kNotXlsx = "无法打开 Excel 文件：文件不是有效的 .xlsx 工作簿";

// What one workbook may make the reader hold or unpack. A file within the import's 20 MB
// could otherwise unpack to gigabytes (one huge cell, a huge shared-string table, a sheet
// that compresses a thousandfold); real office sheets stay far below each of these.
constexpr size_t kMaxCellBytes = 32 * 1024;            // one cell's text
constexpr size_t kMaxRowBytes = 4 * 1024 * 1024;       // the texts of one row together
constexpr size_t kMaxSharedStrings = 1'000'000;        // entries of the shared-string table
constexpr size_t kMaxSharedBytes = 48 * 1024 * 1024;   // its texts and their overhead
constexpr int64_t kMaxPartBytes = 256 * 1024 * 1024;   // one part, unpacked
constexpr int64_t kRatioCheckFrom = 16 * 1024 * 1024;  // unpacked bytes before the ratio counts
constexpr int64_t kMaxRatio = 100;                     // unpacked / packed
constexpr int64_t kMaxTokenBytes = 4 * 1024 * 1024;    // input the parser buffers unseen

constexpr const char* kCellTooLong = "导入文件内容异常：单元格过长";
constexpr const char* kRowTooLong = "导入文件内容异常：一行的内容过多";
constexpr const char* kTooManyStrings = "导入文件内容异常：共享文本过多";
constexpr const char* kPartTooLarge = "导入文件内容异常：解压后的内容过大";
constexpr const char* kBadRatio = "导入文件内容异常：压缩比异常";
constexpr const char* kTokenTooLong = "导入文件内容异常：标记或文本过长";

// Owns the open archive.
struct Archive {
  zip_t* za = nullptr;
  ~Archive() {
    if (za) zip_discard(za);
  }
};

// Names arrive as "namespace|local" (the parser is namespace-aware); the local part decides.
std::string_view localName(const XML_Char* name) {
  std::string_view n(name);
  auto bar = n.rfind('|');
  return bar == std::string_view::npos ? n : n.substr(bar + 1);
}

const char* attr(const XML_Char** atts, std::string_view local, bool relNamespace = false) {
  for (int i = 0; atts[i]; i += 2) {
    std::string_view n(atts[i]);
    bool namespaced = n.find('|') != std::string_view::npos;
    if (localName(atts[i]) == local && namespaced == relNamespace) return atts[i + 1];
  }
  return nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Stored text as the spreadsheet programs show it: each "_xHHHH_" stands for that character
// ("_x005F_" for the underscore that protects a literal escape).
std::string unescape(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && s[i + 6] == '_') {
      int a = hexDigit(s[i + 2]), b = hexDigit(s[i + 3]), c = hexDigit(s[i + 4]),
          d = hexDigit(s[i + 5]);
      if (a >= 0 && b >= 0 && c >= 0 && d >= 0) {
        appendUtf8(out, static_cast<unsigned>(a << 12 | b << 8 | c << 4 | d));
        i += 7;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// A SAX handler over one part of the archive.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void start(std::string_view name, const XML_Char** atts) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view) {}
  // Ends the parse at once: callbacks for the rest of the buffer never run.
  void halt() {
    stop = true;
    if (parser) XML_StopParser(parser, XML_FALSE);
  }
  // Ends the parse with a refusal the reader returns.
  void refuse(const char* why) {
    if (!refused) refused = why;
    halt();
  }
  // Appends to a cell's text, refusing once it would pass the cell bound.
  void appendBounded(std::string& to, std::string_view s) {
    if (to.size() + s.size() > kMaxCellBytes) return refuse(kCellTooLong);
    to.append(s);
  }
  bool stop = false;
  const char* refused = nullptr;
  XML_Parser parser = nullptr;
  XML_Index lastEvent = 0;  // where the parser last called back
};

// Streams the part `name` through `h`; a missing part is reported unless optional.
core::Status parsePart(zip_t* za, const std::string& name, Handler& h, bool optional = false) {
  zip_file_t* f = zip_fopen(za, name.c_str(), 0);
  if (!f) {
    if (optional) return {};
    return core::fail("Excel 文件内容不完整：缺少 " + name);
  }
  zip_stat_t st;
  zip_stat_init(&st);
  int64_t packed = zip_stat(za, name.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE)
                       ? static_cast<int64_t>(st.comp_size)
                       : 0;
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(f, zip_fclose);
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, '|'),
                                                                 XML_ParserFree);
  XML_Parser p = parser.get();
  h.parser = p;
  XML_SetUserData(p, &h);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* n, const XML_Char** a) {
        auto* h = static_cast<Handler*>(u);
        h->lastEvent = XML_GetCurrentByteIndex(h->parser);
        h->start(localName(n), a);
      },
      [](void* u, const XML_Char* n) {
        auto* h = static_cast<Handler*>(u);
        h->lastEvent = XML_GetCurrentByteIndex(h->parser);
        h->end(localName(n));
      });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* h = static_cast<Handler*>(u);
    h->lastEvent = XML_GetCurrentByteIndex(h->parser);
    h->text(std::string_view(s, static_cast<size_t>(len)));
  });
  std::vector<char> buf(64 * 1024);
  int64_t unpacked = 0;
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buf.data(), buf.size());
    if (n < 0) return core::fail("Excel 文件内容不完整：无法读取 " + name);
    unpacked += n;
    if (unpacked > kMaxPartBytes) return core::fail(kPartTooLarge);
    if (unpacked > kRatioCheckFrom && unpacked > kMaxRatio * std::max<int64_t>(packed, 1))
      return core::fail(kBadRatio);
    // A tag, attribute or comment the parser is still collecting grows its buffer unseen.
    if (unpacked - n - h.lastEvent > kMaxTokenBytes) return core::fail(kTokenTooLong);
    bool last = n == 0;
    if (XML_Parse(p, buf.data(), static_cast<int>(n), last) == XML_STATUS_ERROR) {
      if (h.refused) return core::fail(h.refused);
      if (h.stop) return {};
      return core::fail(fmt::format("Excel 文件内容不完整：{} 第 {} 行格式错误", name,
                                    XML_GetCurrentLineNumber(p)));
    }
    if (h.refused) return core::fail(h.refused);
    if (h.stop) {
      XML_StopParser(p, XML_FALSE);
      return {};
    }
    if (last) return {};
  }
}

// xl/workbook.xml: the relationship id of the active sheet (the one the workbook opens on,
// <workbookView activeTab>, which comes before the sheet list) and the date system.
struct WorkbookHandler : Handler {
  std::string sheetRel, firstSheetRel;
  int64_t activeTab = 0, sheetIndex = 0;
  bool date1904 = false;
  void start(std::string_view name, const XML_Char** atts) override {
    if (name == "workbookView") {
      if (const char* tab = attr(atts, "activeTab"))
        activeTab = std::max<int64_t>(std::atoll(tab), 0);
    } else if (name == "workbookPr") {
      const char* d = attr(atts, "date1904");
      date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
    } else if (name == "sheet") {
      const char* id = attr(atts, "id", true);
      if (id && firstSheetRel.empty()) firstSheetRel = id;
      if (id && sheetIndex == activeTab) sheetRel = id;
      ++sheetIndex;
    }
  }
  void end(std::string_view) override {}
  // An active tab beyond the sheets counts as none.
  const std::string& chosen() const { return sheetRel.empty() ? firstSheetRel : sheetRel; }
};

// xl/_rels/workbook.xml.rels: the targets of the chosen sheet, the shared strings and the
// styles.
struct RelsHandler : Handler {
  std::string sheetRel, sheetTarget, stringsTarget, stylesTarget;
  void start(std::string_view name, const XML_Char** atts) override {
    if (name != "Relationship") return;
    const char* id = attr(atts, "Id");
    const char* type = attr(atts, "Type");
    const char* target = attr(atts, "Target");
    if (!id || !target) return;
    if (sheetRel == id) sheetTarget = target;
    if (type && std::string_view(type).ends_with("/sharedStrings")) stringsTarget = target;
    if (type && std::string_view(type).ends_with("/styles")) stylesTarget = target;
  }
  void end(std::string_view) override {}
};

// The built-in number formats that show a date or time (the CJK ones included).
bool builtInDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside quoted text, escaped characters and
// [bracketed] parts (colours, conditions, locales), it has a y, m, d, h or s.
bool dateFormatCode(std::string_view code) {
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      i = code.find('"', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal (or padding)
    } else if (c == '[') {
      i = code.find(']', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (std::strchr("ymdhsYMDHS", c) && c != '\0') {
      return true;
    }
  }
  return false;
}

// xl/styles.xml: for each cell style (<cellXfs>, by index) whether its number format is a
// date's; a cell's s attribute indexes this list.
struct StylesHandler : Handler {
  std::vector<bool> dateStyle;
  std::unordered_set<int> customDates;
  bool inCellXfs = false;
  void start(std::string_view name, const XML_Char** atts) override {
    if (name == "numFmt") {
      const char* id = attr(atts, "numFmtId");
      const char* code = attr(atts, "formatCode");
      if (id && code && dateFormatCode(code)) customDates.insert(std::atoi(id));
    } else if (name == "cellXfs") {
      inCellXfs = true;
    } else if (name == "xf" && inCellXfs) {
      const char* id = attr(atts, "numFmtId");
      int n = id ? std::atoi(id) : 0;
      dateStyle.push_back(builtInDateFormat(n) || customDates.contains(n));
    }
  }
  void end(std::string_view name) override {
    if (name == "cellXfs") inCellXfs = false;
  }
};

// xl/sharedStrings.xml: each <si>'s text runs joined; phonetic runs (<rPh>) left out.
struct StringsHandler : Handler {
  std::vector<std::string> strings;
  size_t heldBytes = 0;
  std::string current;
  bool inText = false;
  int phonetic = 0;
  void start(std::string_view name, const XML_Char**) override {
    if (name == "si") current.clear();
    if (name == "rPh") ++phonetic;
    if (name == "t") inText = phonetic == 0;
  }
  void end(std::string_view name) override {
    if (name == "t") inText = false;
    if (name == "rPh") --phonetic;
    if (name == "si") {
      // What the entry will take: its string, and the text's own block past the inline 15.
      heldBytes += sizeof(std::string) + (current.size() > 15 ? current.size() + 16 : 0);
      if (strings.size() >= kMaxSharedStrings || heldBytes > kMaxSharedBytes)
        return refuse(kTooManyStrings);
      strings.push_back(unescape(current));
    }
  }
  void text(std::string_view s) override {
    if (inText) appendBounded(current, s);
  }
};

// "B12" -> 1; -1 when the reference has no letters.
int columnOf(const char* ref) {
  int col = 0;
  bool any = false;
  for (const char* p = ref; *p >= 'A' && *p <= 'Z'; ++p) {
    col = col * 26 + (*p - 'A' + 1);
    any = true;
  }
  return any ? col - 1 : -1;
}

// "J30001" -> 30001; 0 when the reference has no row.
int64_t rowOf(std::string_view ref) {
  size_t i = ref.find_first_of("0123456789");
  return i == std::string_view::npos ? 0 : std::atoll(std::string(ref.substr(i)).c_str());
}

// The sheet: rows handed over as they end.
struct SheetHandler : Handler {
  const std::vector<std::string>& strings;
  const RowSink& sink;
  const SizeSink* size = nullptr;
  const std::vector<bool>* dateStyle = nullptr;
  double serialShift = 0;  // 1462 days for a workbook in the 1904 date system
  std::vector<Value> row;
  size_t rowBytes = 0;  // the texts held in row
  int64_t rowNumber = 0;
  int nextCol = 0, col = 0;
  std::string type, value, inlineText;
  bool inValue = false, inInline = false, inInlineText = false;
  bool dated = false, formula = false, sawValue = false;
  SheetHandler(const std::vector<std::string>& s, const RowSink& k) : strings(s), sink(k) {}

  void start(std::string_view name, const XML_Char** atts) override {
    if (name == "dimension") {
      // "A1:J30001" (or "A1" for one cell)
      const char* ref = attr(atts, "ref");
      if (!ref || !size || !*size) return;
      std::string_view r(ref);
      size_t colon = r.find(':');
      int64_t first = rowOf(r.substr(0, colon));
      int64_t last = colon == std::string_view::npos ? first : rowOf(r.substr(colon + 1));
      if (first > 0 && last >= first) (*size)(last - first + 1);
    } else if (name == "row") {
      const char* r = attr(atts, "r");
      rowNumber = r ? std::atoll(r) : rowNumber + 1;
      row.clear();
      rowBytes = 0;
      nextCol = 0;
    } else if (name == "c") {
      const char* r = attr(atts, "r");
      int c = r ? columnOf(r) : -1;
      col = c >= 0 ? c : nextCol;
      nextCol = col + 1;
      const char* t = attr(atts, "t");
      type = t ? t : "n";
      value.clear();
      inlineText.clear();
      const char* style = attr(atts, "s");
      size_t xf = style ? std::strtoull(style, nullptr, 10) : 0;
      dated = style && dateStyle && xf < dateStyle->size() && (*dateStyle)[xf];
      formula = sawValue = false;
    } else if (name == "f") {
      formula = true;
    } else if (name == "v") {
      inValue = sawValue = true;
    } else if (name == "is") {
      inInline = true;
    } else if (name == "t" && inInline) {
      inInlineText = true;
    }
  }
  void end(std::string_view name) override {
    if (name == "v") {
      inValue = false;
    } else if (name == "t") {
      inInlineText = false;
    } else if (name == "is") {
      inInline = false;
    } else if (name == "c") {
      if (col >= 100000) return;  // beyond any sheet's columns: ignore rather than grow
      if (row.size() <= static_cast<size_t>(col)) row.resize(col + 1);
      row[col] = cellValue();
      // Many cells pointing at one long shared text would each hold a copy of it.
      if (const auto* text = std::get_if<std::string>(&row[col])) rowBytes += text->size();
      if (rowBytes > kMaxRowBytes) return refuse(kRowTooLong);
    } else if (name == "row") {
      while (!row.empty() && std::holds_alternative<std::monostate>(row.back())) row.pop_back();
      if (!row.empty() && !sink(rowNumber, row)) halt();
    }
  }
  void text(std::string_view s) override {
    if (inValue) appendBounded(value, s);
    if (inInlineText) appendBounded(inlineText, s);
  }

  Value cellValue() const {
    if (type == "inlineStr") return inlineText.empty() ? Value{} : Value{unescape(inlineText)};
    // A text formula's cached result may be empty; any other formula without one is unknown.
    if (formula && (value.empty() && !(type == "str" && sawValue))) return Value{NoResult{}};
    if (value.empty()) return Value{};
    if (type == "s") {
      size_t i = std::strtoull(value.c_str(), nullptr, 10);
      return i < strings.size() && !strings[i].empty() ? Value{strings[i]} : Value{};
    }
    if (type == "str") return Value{unescape(value)};
    if (type == "e" || type == "d") return Value{value};
    if (type == "b") return Value{std::string(value == "1" ? "TRUE" : "FALSE")};
    char* end = nullptr;
    double d = std::strtod(value.c_str(), &end);
    if (end == value.c_str()) return Value{value};
    if (dated) return Value{Date{d + serialShift}};
    return Value{d};
  }
};

// A relationship target relative to xl/ ("worksheets/sheet1.xml") or absolute ("/xl/...").
std::string partPath(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

bool digitsOnly(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Days since 1970-01-01 -> y, m, d (proleptic Gregorian).
void civil(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// y-m-d as "2026-11-06" (four-digit years only, as both callers ensure); written by hand
// because it runs for every number cell of an import.
std::string isoDate(int y, int m, int d) {
  std::string out = "0000-00-00";
  auto put = [&](size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
      out[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, y, 4);
  put(5, m, 2);
  put(8, d, 2);
  return out;
}

}  // namespace

core::Status ReadActiveSheet(const std::string& path, const RowSink& onRow,
                             const SizeSink& onSize) {
  Archive a;
  int err = 0;
  a.za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!a.za) return core::fail(kNotXlsx);

  WorkbookHandler wb;
  if (auto r = parsePart(a.za, "xl/workbook.xml", wb); !r) return r;
  if (wb.chosen().empty()) return core::fail("Excel 文件内容不完整：工作簿中没有工作表");
  RelsHandler rels;
  rels.sheetRel = wb.chosen();
  if (auto r = parsePart(a.za, "xl/_rels/workbook.xml.rels", rels); !r) return r;
  if (rels.sheetTarget.empty()) return core::fail("Excel 文件内容不完整：找不到工作表");

  StringsHandler strings;
  std::string stringsPart =
      rels.stringsTarget.empty() ? "xl/sharedStrings.xml" : partPath(rels.stringsTarget);
  if (auto r = parsePart(a.za, stringsPart, strings, true); !r) return r;
  StylesHandler styles;
  if (!rels.stylesTarget.empty())
    if (auto r = parsePart(a.za, partPath(rels.stylesTarget), styles, true); !r) return r;

  SheetHandler sheet(strings.strings, onRow);
  sheet.size = &onSize;
  sheet.dateStyle = &styles.dateStyle;
  sheet.serialShift = wb.date1904 ? 1462 : 0;
  return parsePart(a.za, partPath(rels.sheetTarget), sheet);
}

std::string ValueText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* date = std::get_if<Date>(&v)) {
    std::string day = ValueDate(v);
    if (day.empty()) return fmt::format("{}", date->serial);
    // The time of day to the second, when there is one.
    auto seconds =
        static_cast<int64_t>(std::llround((date->serial - std::floor(date->serial)) * 86400));
    if (seconds == 0 || seconds >= 86400) return day;
    return fmt::format("{} {:02}:{:02}:{:02}", day, seconds / 3600, seconds / 60 % 60,
                       seconds % 60);
  }
  if (const auto* d = std::get_if<double>(&v)) {
    if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) < 1e15)
      return std::to_string(static_cast<int64_t>(*d));
    return fmt::format("{}", *d);  // the shortest text that reads back as the same number
  }
  return "";
}

std::string ValueDate(const Value& v) {
  int y = 0, m = 0, d = 0;
  const double* serial = std::get_if<double>(&v);
  if (const auto* date = std::get_if<Date>(&v)) serial = &date->serial;
  if (serial) {
    // Serials count days from 1899-12-30 (the 1900 system, its phantom 29 February included);
    // the time of day, if any, is dropped.
    if (!(*serial >= 61 && *serial < 2958466)) return "";
    civil(static_cast<int64_t>(std::floor(*serial)) - 25569, y, m, d);
    return isoDate(y, m, d);
  }
  const auto* s = std::get_if<std::string>(&v);
  // Every form starts with the year's four digits: other texts (most cells) end here.
  if (!s || s->size() < 8 || !digitsOnly(std::string_view(*s).substr(0, 4))) return "";
  std::string t = *s;
  // "… 00:00:00", or "…T00:00:00" as an ISO date cell (t="d") holds it
  if (auto time = t.find_first_of(" T"); time != std::string::npos) t.resize(time);
  // Separators "-", "/", "." or 年/月/日 between the three numbers.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < t.size();) {
    if (t[i] >= '0' && t[i] <= '9') {
      parts.back() += t[i++];
      continue;
    }
    size_t len = (t[i] == '-' || t[i] == '/' || t[i] == '.') ? 1 : 0;
    for (std::string_view sep : {"年", "月", "日"})
      if (std::string_view(t).substr(i, sep.size()) == sep) len = sep.size();
    if (len == 0) return "";
    parts.emplace_back();
    i += len;
  }
  if (!parts.empty() && parts.back().empty()) parts.pop_back();  // a trailing 日
  if (parts.size() != 3 || parts[0].size() != 4 || !digitsOnly(parts[0]) || !digitsOnly(parts[1]) ||
      !digitsOnly(parts[2]) || parts[1].size() > 2 || parts[2].size() > 2)
    return "";
  y = std::atoi(parts[0].c_str());
  m = std::atoi(parts[1].c_str());
  d = std::atoi(parts[2].c_str());
  if (m < 1 || m > 12 || d < 1 || d > 31) return "";
  return isoDate(y, m, d);
}

}  // namespace excel
