// Meter operations: the register, replacement, the reading sheet with its export, the lists.
#include <fmt/format.h>

#include <optional>

#include "app/export.h"
#include "app/operation.h"
#include "app/rows.h"
#include "core/meter.h"
#include "core/text.h"
#include "excel/reader.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// The sheet's headers, also the reading import's template.
const std::vector<std::string>& sheetHeaders() {
  // The order is a contract: exportSheet fills its cells in this order, and sheetReadings looks up
  // the type, number, reading and rollover headers by index 1, 2, 5 and 6. Moving or inserting a
  // column means changing both.
  static const std::vector<std::string> headers = {"房号",     "表计类型", "表号",    "上期期间",
                                                   "上期读数", "本期读数", "表码翻转"};
  return headers;
}

// Writes the rows that the ReadingSheet operation lists for the same arguments. A failed read
// returns before anything is saved, and no log row is written here.
Result<std::string> exportSheet(Ctx& c, const std::string& building, const std::string& kind,
                                const std::string& period) {
  auto rows = core::ReadingSheet(*c.store, building, kind, period);
  if (!rows) return std::unexpected(rows.error());
  // Period 2026-11 with building 3 gives "抄表单 2026-11 3栋.xlsx"; a blank building leaves out the
  // last part and its space, giving "抄表单 2026-11.xlsx".
  std::string name =
      fmt::format("抄表单 {}{}.xlsx", core::trim(period),
                  core::trim(building).empty() ? "" : " " + core::trim(building) + "栋");
  return saveExcel(
      c.app, name, "抄表单", sheetHeaders(),
      rowsOf(std::move(*rows), [](const core::SheetRow& r, std::vector<excel::Cell>& row) {
        // Cells follow sheetHeaders one for one. The rollover is written as "是" or an empty
        // string, the same mark sheetReadings compares with.
        row = {r.roomText,
               r.kind,
               r.meterNo,
               r.prevPeriod,
               r.prevReading,
               r.reading,
               std::string(r.rollover ? "是" : "")};
      }));
}

// The rows of a filled-in sheet: the header row (the first naming 表号 and 本期读数) gives the
// columns, every later row one reading; a rollover is marked "是", as the export writes it.
Result<std::vector<core::ImportedReading>> sheetReadings(const std::string& path) {
  // Column positions, unset until a header names them. The row callback captures them by
  // reference, so what the header row sets is still there for the later rows.
  std::optional<size_t> kind, number, reading, rollover;
  std::vector<core::ImportedReading> out;
  // Gives the trimmed text of a cell, or an empty string when the column was never found or the
  // row is shorter than that column's position.
  auto column = [](const std::vector<excel::Value>& cells, std::optional<size_t> at) {
    return at && *at < cells.size() ? core::trim(excel::ValueText(cells[*at])) : std::string();
  };
  auto r = excel::ReadActiveSheet(path, [&](int64_t row, const std::vector<excel::Value>& cells) {
    // An unset number means that the header has not been found yet. Rows read in that state only
    // set column positions, so title lines above the header yield no readings.
    if (!number) {
      for (size_t i = 0; i < cells.size(); ++i) {
        std::string h = core::trim(excel::ValueText(cells[i]));
        if (h == sheetHeaders()[1]) kind = i;
        if (h == sheetHeaders()[2]) number = i;
        if (h == sheetHeaders()[5]) reading = i;
        if (h == sheetHeaders()[6]) rollover = i;
      }
      // With no 本期读数 column found so far, number is cleared again, so the next row is still tried
      // as a header instead of being taken as a reading.
      if (!reading) number.reset();
      return true;
    }
    std::string no = column(cells, number);
    std::string value = column(cells, reading);
    // Only a row lacking both the meter number and the reading is dropped. A meter listed with its
    // reading left blank is still passed on, with an empty reading.
    if (no.empty() && value.empty()) return true;
    // The row number from the sheet travels with each reading. Number and reading stay as text
    // here; only an exact "是" after trimming sets the rollover, so a missing column means false.
    out.push_back(core::ImportedReading{.row = row,
                                        .kind = column(cells, kind),
                                        .meterNo = no,
                                        .reading = value,
                                        .rollover = column(cells, rollover) == "是"});
    return true;
  });
  // The read error goes first: a read that failed early leaves the columns unset and would
  // otherwise be reported as missing headers.
  if (!r) return std::unexpected(r.error());
  // The type column is required too, though it plays no part in finding the header row. The
  // rollover column may be missing. A sheet with a header and no readings passes and gives an
  // empty list.
  if (!number || !kind) return core::fail("抄表单缺少表头：表计类型、表号、本期读数");
  return out;
}

}  // namespace

void addMeterOperations(OperationTable& t) {
  t.add("ListMeters", read("meters"), {"houseId"},
        [](Ctx& c, int64_t houseId) -> Result<std::vector<core::Meter>> {
          return core::ListMeters(*c.store, houseId);
        });

  t.add("SaveMeter", write("meters"), {"meter"}, [](Ctx& c, core::Meter m) -> Result<int64_t> {
    auto id = core::SaveMeter(*c.store, m);
    // The log row is written only when the save succeeded; the result goes back to the caller
    // either way.
    if (id) c.app.log("保存表计", m.meterNo, m.kind);
    return id;
  });

  t.add("DeleteMeter", write("meters"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteMeter(*c.store, id);
    // Only the id is at hand here, so the log names the meter by id and not by its number.
    if (r) c.app.log("删除表计", fmt::format("表计 ID {}", id), "");
    return r;
  });

  t.add("ReplaceMeter", write("meters"), {"replacement"},
        [](Ctx& c, core::MeterReplacement in) -> Result<int64_t> {
          // The session user's name goes along with the replacement. The log row names the meter
          // id sent in the request, with the final reading and the new meter's number, while the
          // id that core returns goes to the caller.
          auto id = core::ReplaceMeter(*c.store, in, c.user.name);
          if (id)
            c.app.log("更换表计", fmt::format("表计 ID {}", in.meterId),
                      fmt::format("期间 {}，最终读数 {}，新表 {}", in.period, in.finalReading,
                                  in.newMeterNo));
          return id;
        });

  t.add("ReadingSheet", read("meters"), {"buildingNo", "kind", "period"},
        [](Ctx& c, std::string building, std::string kind,
           std::string period) -> Result<std::vector<core::SheetRow>> {
          return core::ReadingSheet(*c.store, building, kind, period);
        });

  t.add("SaveReadings", write("meters"), {"batch"},
        [](Ctx& c, core::ReadingBatch batch) -> Result<core::ReadingBatchResult> {
          auto r = core::SaveReadings(*c.store, batch, c.user.name);
          // A successful batch leaves one log row with its counts of saved and flagged readings,
          // not a row for each reading.
          if (r)
            c.app.log("录入抄表读数", fmt::format("期间 {}", batch.period),
                      fmt::format("保存 {} 条，用量异常 {} 条", r->saved, r->flagged));
          return r;
        });

  // The sheet as the reader filled it in: null when the file choice was cancelled.
  t.add("ImportReadings", write("meters"), {"period"},
        [](Ctx& c, std::string period) -> Result<std::optional<core::ReadingBatchResult>> {
          std::string chosen =
              c.app.dialogs().OpenPath("选择抄表单", FileFilter{"Excel 文件 (*.xlsx)", {"*.xlsx"}});
          // A cancelled choice is a success with no value: nothing is read, saved or logged.
          if (chosen.empty()) return std::nullopt;
          auto rows = sheetReadings(chosen);
          if (!rows) return std::unexpected(rows.error());
          // The period comes from the request, not from the file: sheetReadings does not take the
          // 上期期间 column, so a sheet exported for one period is imported into whichever period is
          // passed here.
          auto r = core::ImportReadings(*c.store, period, *rows, c.user.name);
          if (!r) return std::unexpected(r.error());
          c.app.log("导入抄表读数", fmt::format("期间 {}", period),
                    fmt::format("保存 {} 条，用量异常 {} 条", r->saved, r->flagged));
          return std::optional(*r);
        });

  t.add("ListReadings", read("meters"), {"query"},
        [](Ctx& c, core::ReadingQuery q) -> Result<core::ListResult<core::MeterReading>> {
          return core::ListReadings(*c.store, q);
        });

  t.add("MeterReadings", read("meters"), {"meterId"},
        [](Ctx& c, int64_t meterId) -> Result<std::vector<core::MeterReading>> {
          return core::MeterReadings(*c.store, meterId);
        });

  t.add("UsageTotals", read("meters"), {"period"},
        [](Ctx& c, std::string period) -> Result<std::vector<core::UsageTotal>> {
          return core::UsageTotals(*c.store, period);
        });

  t.add("ExportReadingSheet", read("meters"), {"buildingNo", "kind", "period"},
        [](Ctx& c, std::string building, std::string kind, std::string period) {
          return exportSheet(c, building, kind, period);
        });
}

}  // namespace app
