#include "excel/writer.h"

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace excel {

namespace {

constexpr lxw_row_t kMaxRows = 1048576;
constexpr size_t kMaxCellChars = 32767;

// Owns a workbook until it is closed; an unclosed one is freed without writing anything.
class Workbook {
 public:
  Workbook(const std::string& path, const std::string& tmpdir) : tmpdir_(tmpdir) {
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = tmpdir_.data();
    wb_ = workbook_new_opt(path.c_str(), &opts);
  }
  ~Workbook() {
    if (!wb_) return;
    // Freeing an unclosed workbook leaves each sheet's row spill file open.
    for (lxw_worksheet* sheet : sheets_)
      if (sheet && sheet->optimize_tmpfile) {
        std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
      }
    lxw_workbook_free(wb_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() const { return wb_; }
  lxw_worksheet* addSheet(const std::string& name) {
    sheets_.push_back(workbook_add_worksheet(wb_, name.c_str()));
    return sheets_.back();
  }
  // workbook_close frees the workbook whatever its result.
  lxw_error close() {
    lxw_workbook* wb = wb_;
    wb_ = nullptr;
    return workbook_close(wb);
  }

 private:
  std::string tmpdir_;
  lxw_workbook* wb_ = nullptr;
  std::vector<lxw_worksheet*> sheets_;
};

std::string sheetNameProblem(lxw_error e) {
  switch (e) {
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED: return "工作表名称不能超过 31 个字符";
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER: return "工作表名称不能包含 [ ] : * ? / \\ 这些字符";
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE: return "工作表名称不能以单引号开头或结尾";
    default: return lxw_strerror(e);
  }
}

std::string fileProblem(int err, const fs::path& folder) {
  switch (err) {
    case ENOENT: return "文件夹不存在";
    case ENOTDIR:
      return fmt::format("{} 处是一个文件而不是文件夹，请将该文件移走或改名后重试",
                         folder.string());
    case EACCES:
    case EPERM: return "没有写入权限";
    case ENOSPC: return "磁盘空间已满，请清理磁盘后重试";
    case EROFS: return "磁盘为只读";
    case EISDIR: return "目标是一个文件夹";
    case EBUSY:
    case ETXTBSY: return "文件正被其他程序使用";
    default: return std::strerror(err);
  }
}

size_t countCodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when s[i..] reads like a spreadsheet escape "_xHHHH_".
bool escapeAt(std::string_view s, size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  return isHex(s[i + 2]) && isHex(s[i + 3]) && isHex(s[i + 4]) && isHex(s[i + 5]);
}

// Characters XML 1.0 allows in a document.
bool xmlAllowed(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at s[i] and its code point, or 0.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return n;
}

}  // namespace

std::string XmlSafe(std::string_view s) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t n = decodeUtf8(s, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    if (!xmlAllowed(cp)) {
      out += kReplacement;
    } else if (escapeAt(s, i)) {
      out += "_x005F_";  // the readers turn "_x005F_" back into the "_" it stands for
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

namespace {

// Cuts text to the longest a cell can hold, at a code point boundary, rather than losing it.
// The text is made XML-safe first, so every workbook written loads.
std::string cellText(const std::string& raw) {
  std::string s = XmlSafe(raw);
  if (s.size() <= kMaxCellChars || countCodePoints(s) <= kMaxCellChars) return s;
  size_t n = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == kMaxCellChars) break;
  }
  return s.substr(0, i);
}

// The cell formats of the data rows, made once per workbook.
struct Formats {
  lxw_format *money = nullptr, *date = nullptr, *minute = nullptr, *second = nullptr,
             *text = nullptr;
};

lxw_format* numberFormat(lxw_workbook* wb, const char* code) {
  lxw_format* f = workbook_add_format(wb);
  if (f) format_set_num_format(f, code);
  return f;
}

bool digitsAt(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "2026-11-06", "2026-11-06 08:30" or "2026-11-06 08:30:15" as a serial and the format it
// takes; nullptr for any other text (a date that does not exist included).
lxw_format* dateOf(std::string_view s, const Formats& f, double& serial) {
  int y, m, d, hh = 0, mm = 0, ss = 0;
  if (!(s.size() == 10 || s.size() == 16 || s.size() == 19)) return nullptr;
  if (!digitsAt(s, 0, 4, y) || s[4] != '-' || !digitsAt(s, 5, 2, m) || s[7] != '-' ||
      !digitsAt(s, 8, 2, d) || y < 1900 || m < 1 || m > 12 || d < 1)
    return nullptr;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return nullptr;
  lxw_format* format = f.date;
  if (s.size() > 10) {
    if (s[10] != ' ' || !digitsAt(s, 11, 2, hh) || s[13] != ':' || !digitsAt(s, 14, 2, mm) ||
        hh > 23 || mm > 59)
      return nullptr;
    format = f.minute;
    if (s.size() == 19) {
      if (s[16] != ':' || !digitsAt(s, 17, 2, ss) || ss > 59) return nullptr;
      format = f.second;
    }
  }
  serial =
      static_cast<double>(daysFromCivil(y, m, d) + 25569) + (hh * 3600 + mm * 60 + ss) / 86400.0;
  return format;
}

// Writes one data cell by its column's kind; widest keeps the column's widest content.
void writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Cell& cell, ColumnKind kind,
               const Formats& f, double& widest) {
  // Failures of single cells are ignored, as for the header cells.
  std::string shown;
  if (const auto* s = std::get_if<std::string>(&cell)) {
    double serial = 0;
    if (kind == ColumnKind::Date)
      if (lxw_format* format = dateOf(*s, f, serial)) {
        (void)worksheet_write_number(ws, row, col, serial, format);
        widest = std::max(widest, ContentWidth(*s));
        return;
      }
    std::string text = cellText(NeutralizeFormula(*s));
    (void)worksheet_write_string(ws, row, col, text.c_str(), nullptr);
    widest = std::max(widest, ContentWidth(text));
    return;
  }
  double v = 0;
  if (const auto* d = std::get_if<double>(&cell))
    v = *d;
  else if (const auto* i = std::get_if<int64_t>(&cell))
    v = static_cast<double>(*i);
  else
    return;
  bool money = kind == ColumnKind::Money;
  (void)worksheet_write_number(ws, row, col, v, money ? f.money : nullptr);
  widest = std::max(widest, ContentWidth(money ? fmt::format("{:.2f}", v) : fmt::format("{}", v)));
}

lxw_format* headerFormat(lxw_workbook* wb) {
  lxw_format* f = workbook_add_format(wb);
  if (!f) return nullptr;
  format_set_bold(f);
  format_set_font_size(f, 11);
  format_set_font_color(f, 0x1B2330);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bg_color(f, 0xE9EDFB);
  format_set_align(f, LXW_ALIGN_CENTER);
  format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
  format_set_border(f, LXW_BORDER_THIN);
  format_set_border_color(f, 0xD6DCEA);
  return f;
}

// The library adds cell padding to a width (w -> (w*7+5)/7); undo it so the file stores
// the width of the rule itself. The nudge keeps the library's truncation from losing 1/256.
double libraryWidth(double width) {
  return (width * 7 - 5) / 7 + 1e-9;
}

std::string tempPathBeside(const fs::path& target) {
  std::random_device rd;
  auto tag = fmt::format("{:x}{:x}-{}", rd(), rd(), getpid());
  std::string name = "." + target.filename().string() + "." + tag + ".tmp";
  // A long but valid target name must not fail because its temporary name is too long.
  constexpr size_t kMaxNameBytes = 255;
  if (name.size() > kMaxNameBytes) name = "." + tag + ".xlsx.tmp";
  return (target.parent_path() / name).string();
}

}  // namespace

double ColumnWidth(std::string_view header) {
  double w = 2.0 * static_cast<double>(countCodePoints(header)) + 6;
  if (w < 10) w = 10;
  if (w > 40) w = 40;
  return w + 4;
}

std::string Sanitize(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (std::strchr("\\/:*?\"<>|", c) && c != '\0') c = '-';
  }
  return out;
}

ColumnKind ColumnKindOf(std::string_view h) {
  if (h.ends_with("(元)")) return ColumnKind::Money;
  if (h.ends_with("日期") || h.ends_with("时间") || h.ends_with("到期日") || h == "最后登录")
    return ColumnKind::Date;
  return ColumnKind::Plain;
}

// The characters that start a formula when a CSV is opened (OWASP's list).
bool startsFormula(std::string_view s) {
  return !s.empty() && std::strchr("=+-@\t\r", s[0]) && s[0] != '\0';
}

// A formula after any apostrophes: one more apostrophe guards it, and a text that already
// began with one (a user's own) keeps it on the way back.
bool guardable(std::string_view s) {
  return startsFormula(s.substr(std::min(s.find_first_not_of('\''), s.size())));
}

std::string NeutralizeFormula(std::string text) {
  if (guardable(text)) text.insert(0, 1, '\'');
  return text;
}

std::string_view StripNeutralizer(std::string_view text) {
  if (text.starts_with('\'') && guardable(text)) text.remove_prefix(1);
  return text;
}

double ContentWidth(std::string_view text) {
  double widest = 0, line = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t n = decodeUtf8(text, i, cp);
    if (n == 0) n = 1;
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0;
    } else {
      // East Asian wide characters (CJK, full-width forms) take two columns.
      line += (cp >= 0x1100 &&
               (cp <= 0x115F || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
                (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000))
                  ? 2
                  : 1;
    }
    i += n;
  }
  return std::min(std::max(widest, line) + 2, kMaxContentWidth);
}

core::Status Write(const std::string& path, const std::string& sheetName,
                   const std::vector<std::string>& headers, const RowSource& nextRow,
                   int64_t rowsPerSheet) {
  return Write(path, sheetName, headers, nextRow, Layout{.rowsPerSheet = rowsPerSheet});
}

core::Status Write(const std::string& path, const std::string& sheetName,
                   const std::vector<std::string>& headers, const RowSource& nextRow,
                   const Layout& layout) {
  int64_t rowsPerSheet = std::clamp<int64_t>(layout.rowsPerSheet, 1, kMaxRows - 1);
  const fs::path target(path);
  const std::string tmp = tempPathBeside(target);
  std::error_code ec;
  std::string scratch = fs::temp_directory_path(ec).string();
  if (ec || scratch.empty()) scratch = "/tmp";
  Workbook wb(tmp, scratch);
  if (!wb.get()) return core::fail("保存 Excel 失败：无法创建工作簿");

  const std::string name = sheetName.empty() ? "Sheet1" : sheetName;
  lxw_format* style = nullptr;
  const auto cols = static_cast<lxw_col_t>(headers.size());
  Formats formats{numberFormat(wb.get(), "0.00"), numberFormat(wb.get(), "yyyy-mm-dd"),
                  numberFormat(wb.get(), "yyyy-mm-dd hh:mm"),
                  numberFormat(wb.get(), "yyyy-mm-dd hh:mm:ss"), numberFormat(wb.get(), "@")};
  std::vector<ColumnKind> kinds;
  for (const auto& h : headers) kinds.push_back(ColumnKindOf(h));
  std::vector<double> widest(headers.size(), 0);  // of the sheet being written

  // Sheet n (from 1) named "name", then "name 2", "name 3", ...: each with the header row.
  auto addSheet = [&](int n) -> core::Result<lxw_worksheet*> {
    std::string sheet = n == 1 ? name : fmt::format("{} {}", name, n);
    if (lxw_error e = workbook_validate_sheet_name(wb.get(), sheet.c_str()); e != LXW_NO_ERROR)
      return core::fail("创建工作表失败：" + sheetNameProblem(e));
    lxw_worksheet* ws = wb.addSheet(sheet);
    if (!ws) return core::fail("创建工作表失败：" + sheet);
    if (!style && !(style = headerFormat(wb.get()))) return core::fail("创建表头样式失败");
    std::fill(widest.begin(), widest.end(), 0);
    if (lxw_error e = worksheet_set_row(ws, 0, 24, nullptr); e != LXW_NO_ERROR)
      return core::fail(std::string("设置表头行高失败：") + lxw_strerror(e));
    for (lxw_col_t c = 0; c < cols; ++c)
      (void)worksheet_write_string(ws, 0, c, headers[c].c_str(), style);
    return ws;
  };
  auto finishSheet = [&](lxw_worksheet* ws, lxw_row_t rows) {
    if (cols == 0) return;
    // The column list is written when the workbook is closed, so widths found while the rows
    // streamed can still be set.
    for (lxw_col_t c = 0; c < cols; ++c) {
      bool text = c < layout.textColumns.size() && layout.textColumns[c];
      (void)worksheet_set_column(ws, c, c,
                                 libraryWidth(std::max(ColumnWidth(headers[c]), widest[c])),
                                 text ? formats.text : nullptr);
    }
    (void)worksheet_freeze_panes(ws, 1, 0);
    (void)worksheet_autofilter(ws, 0, 0, rows, cols - 1);
  };

  int sheets = 1;
  auto ws = addSheet(sheets);
  if (!ws) return std::unexpected(ws.error());
  lxw_row_t rows = 0;
  std::vector<Cell> row;
  while (true) {
    row.clear();
    if (!nextRow || !nextRow(row)) break;
    // A full sheet continues on the next one rather than failing the whole export.
    if (static_cast<int64_t>(rows) >= rowsPerSheet) {
      finishSheet(*ws, rows);
      ws = addSheet(++sheets);
      if (!ws) return std::unexpected(ws.error());
      rows = 0;
    }
    ++rows;
    for (size_t j = 0; j < row.size(); ++j) {
      double ignored = 0;
      bool known = j < kinds.size();
      writeCell(*ws, rows, static_cast<lxw_col_t>(j), row[j], known ? kinds[j] : ColumnKind::Plain,
                formats, known ? widest[j] : ignored);
    }
  }
  finishSheet(*ws, rows);
  if (!layout.notesSheet.empty()) {
    lxw_worksheet* notes = wb.addSheet(layout.notesSheet);
    if (!notes) return core::fail("创建工作表失败：" + layout.notesSheet);
    (void)worksheet_set_column(notes, 0, 0, libraryWidth(kMaxContentWidth + 40), nullptr);
    for (size_t i = 0; i < layout.notes.size(); ++i)
      (void)worksheet_write_string(notes, static_cast<lxw_row_t>(i), 0,
                                   cellText(layout.notes[i]).c_str(), nullptr);
  }

  // Reserve the temporary name, so a missing folder or a missing right is reported plainly;
  // rw------- like every data file: the rows are residents' names, phones and ID numbers.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return core::fail("保存 Excel 失败：" + fileProblem(errno, target.parent_path()));
  ::close(fd);
  if (lxw_error e = wb.close(); e != LXW_NO_ERROR) {
    int err = errno;
    fs::remove(tmp, ec);
    if (e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE)
      return core::fail("保存 Excel 失败：" + fileProblem(err, target.parent_path()));
    return core::fail(std::string("保存 Excel 失败：") + lxw_strerror(e));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    fs::remove(tmp, ec);
    return core::fail("保存 Excel 失败：" + fileProblem(err, target.parent_path()));
  }
  return {};
}

}  // namespace excel
