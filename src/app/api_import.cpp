// Imports from Excel: the chosen file kept in <data folder>/imports (the open dialog, or
// serve mode's upload), the three imports with their check-only pass, the templates and the
// error list. The templates' headers are the exports' headers (api_house.cpp,
// api_fee.cpp), so an export imports back unchanged.
#include <fmt/format.h>

#include "app/export.h"
#include "app/import_sheet.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/attachment.h"
#include "core/fee_item.h"
#include "core/import.h"
#include "core/text.h"
#include "excel/reader.h"

namespace app {

using core::Result;

namespace {

struct Kind {
  const char* name;    // the argument of ExportImportErrors
  const char* page;    // the access right it needs to write
  const char* action;  // the log row's action
  decltype(&core::ImportHouses) run;
};

constexpr Kind kKinds[] = {
    {"houses", "houses", "导入房屋", &core::ImportHouses},
    {"owners", "houses", "导入业主", &core::ImportOwners},
    {"fees", "fees", "导入期初欠费", &core::ImportOpeningFees},
};

// A workbook is kept only for an account that may run the import it is for: write on that
// kind's page, or on one of the import pages when the kind is not said.
Result<core::SessionUser> mayKeepFor(const App& app, std::string_view kind) {
  if (kind.empty()) return app.requirePage("houses|fees", true);
  for (const auto& k : kKinds)
    if (kind == k.name) return app.requirePage(k.page, true);
  return core::fail("未知的导入类型");
}

// One pass over the kept file; refused while another pass of this App runs (a second
// import would only wait for the first one's lease, then mostly skip or fail its rows).
Result<core::ImportResult> runKind(Ctx& c, const Kind& kind, const std::string& file,
                                   bool checkOnly, size_t errorLimit) {
  ImportRun& run = c.app.importRun();
  ImportClaim claim(run, checkOnly ? "check" : "import");
  if (!claim) return core::fail("已有导入正在进行，请等待其完成后再试");
  auto path = core::ImportFilePath(*c.store, file);
  if (!path) return std::unexpected(path.error());
  core::ImportOptions opt{.checkOnly = checkOnly,
                          .errorLimit = errorLimit,
                          .cashier = c.user.name,
                          .onProgress = [&run](int64_t rows) { run.rowsDone(rows, false); }};
  auto r =
      kind.run(*c.store, SheetSource(*path, [&run](int64_t rows) { run.sheetRows(rows); }), opt);
  if (r) run.rowsDone(r->rows, true);
  return r;
}

Result<core::ImportResult> importOp(Ctx& c, const Kind& kind, const std::string& file,
                                    const std::string& name, bool checkOnly) {
  auto r = runKind(c, kind, file, checkOnly, 200);
  if (r && r->stored) {
    c.app.log(kind.action, core::FileNameOf(name),
              fmt::format("共 {} 行，新增 {} 条，跳过 {} 条", r->rows, r->created, r->skipped));
    core::RemoveImportFile(*c.store, file);  // done with; a check keeps it
  }
  return r;
}

const std::vector<std::string> kHouseColumns = {"楼栋",     "单元",     "房号",   "建筑面积(㎡)",
                                                "房屋性质", "房屋状态", "主业主", "联系电话",
                                                "交付日期", "备注"};
const std::vector<std::string> kOwnerColumns = {"房号",     "姓名",       "联系电话",
                                                "身份证号", "与业主关系", "入住日期",
                                                "是否常住", "备注",       "登记时间"};
const std::vector<std::string> kFeeColumns = {"房号",         "收费项目",     "费用期间",
                                              "应收金额(元)", "实收金额(元)", "收费方式",
                                              "收费日期",     "收据号"};
constexpr const char* kExampleNote = "示例，导入前请删除本行";

// The columns a template formats as text, so that 0101 typed into it stays 0101.
bool textColumn(const std::string& header) {
  for (const char* c : {"楼栋", "单元", "房号", "身份证号", "收据号", "联系电话", "费用期间"})
    if (header == c) return true;
  return false;
}

// The notes sheet every template carries, before the kind's own lines.
std::vector<std::string> templateNotes(std::vector<std::string> own) {
  std::vector<std::string> notes = {
      "填写说明",
      "1. 在第一张工作表“导入模板”中填写，第一行为表头，请勿修改表头文字；示例行导入前请删除。",
      "2. 楼栋、单元、房号、身份证号、联系电话、收据号、费用期间已设为文本格式：请直接输入，0101 "
      "不会变成 101。",
      "3. 日期请填写如 2026-11-06 的格式；金额以元为单位，最多两位小数。",
      "4. 已存在的记录会自动跳过；导入前会逐行检查，全部通过后才会一次导入。",
  };
  for (size_t i = 0; i < own.size(); ++i)
    notes.push_back(fmt::format("{}. {}", notes.size(), std::move(own[i])));
  return notes;
}

Result<std::string> saveTemplate(Ctx& c, const std::string& fileName,
                                 const std::vector<std::string>& headers,
                                 std::vector<std::vector<excel::Cell>> examples,
                                 std::vector<std::string> notes) {
  excel::Layout layout{.notesSheet = "填写说明", .notes = templateNotes(std::move(notes))};
  for (const auto& h : headers) layout.textColumns.push_back(textColumn(h));
  return saveExcel(c.app, fileName, "导入模板", headers,
                   rowsOf(std::move(examples), [](const std::vector<excel::Cell>& r,
                                                  std::vector<excel::Cell>& row) { row = r; }),
                   layout);
}

}  // namespace

namespace {

core::ImportCell importCell(const excel::Value& v) {
  core::ImportCell cell;
  if (const auto* text = std::get_if<std::string>(&v)) {
    // Our exports' guard against formulas is not part of the text.
    cell.text = excel::StripNeutralizer(*text);
    cell.date = excel::ValueDate(cell.text);
  } else if (const auto* number = std::get_if<double>(&v)) {
    cell = {excel::ValueText(v), excel::ValueDate(v), *number};
  } else if (const auto* date = std::get_if<excel::Date>(&v)) {
    cell = {excel::ValueText(v), excel::ValueDate(v), date->serial, true};
  } else if (std::holds_alternative<excel::NoResult>(v)) {
    cell.noResult = true;
  }
  return cell;
}

}  // namespace

core::ImportSource SheetSource(const std::string& path, std::function<void(int64_t)> onSize) {
  return [path, onSize = std::move(onSize)](const core::ImportRowSink& sink) {
    std::vector<core::ImportCell> cells;
    return excel::ReadActiveSheet(
        path,
        [&](int64_t n, const std::vector<excel::Value>& values) {
          cells.resize(values.size());
          for (size_t i = 0; i < values.size(); ++i) cells[i] = importCell(values[i]);
          return sink(n, cells);
        },
        onSize);
  };
}

void addImportOperations(OperationTable& t) {
  t.add("ChooseImportFile", write("houses|fees"), {"kind"},
        [](Ctx& c, std::string kind) -> Result<std::optional<core::ImportFile>> {
          if (auto u = mayKeepFor(c.app, kind); !u) return std::unexpected(u.error());
          std::string chosen = c.app.dialogs().OpenPath(
              "选择导入文件", FileFilter{"Excel 文件 (*.xlsx)", {"*.xlsx"}});
          if (chosen.empty()) return std::nullopt;
          return core::KeepChosenImportFile(*c.store, chosen);
        });

  // The pass running now (import_run.h): needs neither the store nor its lease, so it
  // answers while the pass holds them.
  t.add(
      "GetImportProgress", write("houses|fees"), {},
      [](Ctx& c) -> Result<ImportProgress> { return c.app.importRun().figures(); },
      /*usesStore=*/false);

  t.add("ImportHouses", write("houses"), {"file", "name", "checkOnly"},
        [](Ctx& c, std::string file, std::string name, bool checkOnly) {
          return importOp(c, kKinds[0], file, name, checkOnly);
        });
  t.add("ImportOwners", write("houses"), {"file", "name", "checkOnly"},
        [](Ctx& c, std::string file, std::string name, bool checkOnly) {
          return importOp(c, kKinds[1], file, name, checkOnly);
        });
  t.add("ImportOpeningFees", write("fees"), {"file", "name", "checkOnly"},
        [](Ctx& c, std::string file, std::string name, bool checkOnly) {
          return importOp(c, kKinds[2], file, name, checkOnly);
        });

  // Every row error of a check, in a workbook; the kind's write right is needed.
  t.add("ExportImportErrors", login(), {"kind", "file"},
        [](Ctx& c, std::string kind, std::string file) -> Result<std::string> {
          const Kind* k = nullptr;
          for (const auto& candidate : kKinds)
            if (kind == candidate.name) k = &candidate;
          if (!k) return core::fail("未知的导入类型");
          if (auto u = c.app.requirePage(k->page, true); !u) return std::unexpected(u.error());
          auto r = runKind(c, *k, file, true, SIZE_MAX);
          if (!r) return std::unexpected(r.error());
          return saveExcel(
              c.app, "导入错误清单.xlsx", "错误清单", {"错误信息"},
              rowsOf(std::move(r->errors),
                     [](const std::string& e, std::vector<excel::Cell>& row) { row = {e}; }));
        });

  t.add("HouseImportTemplate", read("houses"), {}, [](Ctx& c) {
    return saveTemplate(
        c, "房屋导入模板.xlsx", kHouseColumns,
        {{std::string("1"), std::string("1"), std::string("101"), 89.5, std::string("住宅"),
          std::string("已入住"), std::string("张三"), std::string("13800138000"),
          std::string("2026-11-06"), std::string(kExampleNote)}},
        {"楼栋、房号必填；单元可留空（如 3栋1801）。",
         "房屋性质如 住宅、商铺、办公；房屋状态如 空置、已入住、出租。",
         "填写主业主时登记为该房屋的主业主；随后还要导入业主表时可留空。"});
  });
  t.add("OwnerImportTemplate", read("houses"), {}, [](Ctx& c) {
    return saveTemplate(
        c, "业主导入模板.xlsx", kOwnerColumns,
        {{std::string("1栋1单元101"), std::string("张三"), std::string("13800138000"),
          std::string(""), std::string("主业主"), std::string("2026-11-06"), std::string("是"),
          std::string(kExampleNote), std::string("")}},
        {"房号填写房屋全称，如 1栋1单元101、3栋1801（无单元）。",
         "与业主关系为 主业主、家庭成员 或 租户，同一房屋只能有一名主业主；是否常住填 是 或 否。",
         "身份证号为 18 位（末位可为 X）或 15 位；登记时间无需填写。"});
  });
  t.add("OpeningFeeImportTemplate", read("fees"), {}, [](Ctx& c) {
    std::string item = core::FirstFeeItemName(*c.store);
    return saveTemplate(c, "期初欠费导入模板.xlsx", kFeeColumns,
                        {{std::string("1栋1单元101"), item, std::string("2026-10"), 250.0, 0.0,
                          std::string(""), std::string(""), std::string("")},
                         {std::string("1栋1单元101"), item, std::string("2026-09"), 250.0, 250.0,
                          std::string("现金"), std::string("2026-09-05"), std::string("")}},
                        {"费用期间填写如 2026-10（按月）或 2026（按年）。",
                         "未缴：实收金额填 0，收费方式、收费日期、收据号留空（示例第一行）。",
                         "已缴或部分缴纳：填写实收金额、收费方式（如 "
                         "现金、微信）和收费日期；收据号可留空，由系统生成（示例第二行）。"});
  });
}

Reply App::uploadImportBytes(const std::string& fileName, std::string_view bytes,
                             std::string_view kind) {
  auto user = mayKeepFor(*this, kind);
  if (!user) return errorReply(user.error());
  auto store = db();
  if (!store) return errorReply(store.error());
  auto kept = core::KeepImportFile(**store, fileName, bytes);
  if (!kept) return diagnosed(*this, "ChooseImportFile", errorReply(kept.error()));
  return okReply(encode(*kept));
}

}  // namespace app
