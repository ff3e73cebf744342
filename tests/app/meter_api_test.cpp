// Meter operations through App::call: the log rows, the reader's name and the sheet export.
#include <gtest/gtest.h>

#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Every meter belongs to a house, so the setup also stores building 1, unit 1, room 101. It is the
// only house, which is why the first list entry yields its id.
class MeterApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    app_->setDialogs(dialogs_);
    ok("SaveHouse", {{{"buildingNo", "1"}, {"unitNo", "1"}, {"roomNo", "101"}}});
    house_ = ok("ListHouses", {{{"page", 1}, {"size", 10}}})["list"][0]["id"];
  }
  int64_t house_ = 0;
};

TEST_F(MeterApiTest, ChangesLogWhatWasDoneAndTheSheetExportsAsTheImportTemplate) {
  // The start reading of 100 stands in as the previous reading until the meter has a stored one.
  int64_t id = ok("SaveMeter", {{{"houseId", house_},
                                 {"kind", "水表"},
                                 {"meterNo", "W-101"},
                                 {"startReading", 100},
                                 {"maxDigits", 6}}});
  // A reading of 90 is below the previous 100 and no rollover is flagged, so the whole batch is
  // refused. The same period can then be saved with 112, giving a usage of 112 - 100 = 12.
  EXPECT_EQ(err("SaveReadings",
                {{{"period", "2026-11"}, {"rows", {{{"meterId", id}, {"reading", "90"}}}}}}),
            "第 1 行：读数 90 小于上期读数 100；如表码已走满一圈，请勾选表码翻转\n"
            "未保存任何读数，请更正后重新保存");
  auto saved = ok("SaveReadings",
                  {{{"period", "2026-11"}, {"rows", {{{"meterId", id}, {"reading", "112"}}}}}});
  EXPECT_EQ(saved["saved"], 1);
  auto listed = ok("ListReadings", {{{"period", "2026-11"}, {"page", 1}, {"size", 20}}});
  EXPECT_EQ(listed["list"][0]["usage"], 12);
  EXPECT_EQ(listed["list"][0]["reader"], "系统管理员");

  // The sheet is for the month after the saved reading, so its previous reading (column 4) must be
  // November's 112. The unit is left empty, and the suggested name carries just the period and the
  // building.
  auto book = workbook("ExportReadingSheet", {"1", "", "2026-12"}, "sheet.xlsx");
  EXPECT_EQ(dialogs_->suggested, "抄表单 2026-12 1栋.xlsx");
  ASSERT_EQ(book["rows"].size(), 2u);
  EXPECT_EQ(book["rows"][0],
            json::parse(R"x([["房号","s"],["表计类型","s"],["表号","s"],["上期期间","s"],
                ["上期读数","s"],["本期读数","s"],["表码翻转","s"]])x"));
  EXPECT_EQ(book["rows"][1][2][0], "W-101");
  EXPECT_EQ(book["rows"][1][4][0], 112);

  auto all = logRows();
  // These two rows being adjacent and last shows that the refused save wrote none between them and
  // the export none after them.
  std::vector<std::string> changes(all.end() - 2, all.end());
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "保存表计|W-101|水表|admin|管理员|成功",
                         "录入抄表读数|期间 2026-11|保存 1 条，用量异常 0 条|admin|管理员|成功"}));
}

// The exported sheet, filled in by a spreadsheet program, comes back with the same checks:
// a refused row is named by its row in the workbook and nothing is stored.
TEST_F(MeterApiTest, TheFilledInSheetImportsWithTheSameChecks) {
  // Three meters give three sheet rows below the header. Four digits cap a reading at 9999.
  for (const char* no : {"W-1", "W-2"})
    ok("SaveMeter", {{{"houseId", house_}, {"kind", "水表"}, {"meterNo", no}, {"maxDigits", 4}}});
  ok("SaveMeter", {{{"houseId", house_}, {"kind", "电表"}, {"meterNo", "E-1"}, {"maxDigits", 4}}});
  workbook("ExportReadingSheet", {"1", "", "2026-11"}, "sheet.xlsx");
  std::string path = (dir_.path() / "sheet.xlsx").string();
  // Arguments are the workbook path, the comma-separated readings and the rollover cell of row 3.
  // Readings go to column 6 from row 2 down, below the header, and a "-" empties the cell. The
  // workbook is changed in place.
  const char* fill = R"(
import sys
wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.active
values = sys.argv[2].split(",")
for i, v in enumerate(values):
    ws.cell(row=i + 2, column=6).value = v if v != "-" else None
ws.cell(row=3, column=7, value=sys.argv[3])
wb.save(sys.argv[1])
)";
  // The second value lands in workbook row 3 and exceeds 9999. The valid 12 and 7 around it must
  // not be stored either, hence the total of 0.
  RunPython(fill, {path, "12,99999,7", ""});
  dialogs_->answer = path;
  EXPECT_EQ(err("ImportReadings", {"2026-11"}),
            "第 3 行：读数超过该表的最大读数 9999\n未保存任何读数，请更正后重新保存");
  EXPECT_EQ(ok("ListReadings", {{{"period", "2026-11"}}})["total"], 0);

  // With row 3 emptied, the other two are saved. An empty reading is counted as blank and is no
  // error.
  RunPython(fill, {path, "12,-,7", ""});
  auto done = ok("ImportReadings", {"2026-11"});
  EXPECT_EQ(done["saved"], 2);
  EXPECT_EQ(done["blank"], 1);
  EXPECT_EQ(logRows().back(),
            "导入抄表读数|期间 2026-11|保存 2 条，用量异常 0 条|admin|管理员|成功");
  dialogs_->answer = "";
  // Closing the dialog without a file counts as success with a null result, not as an error.
  EXPECT_TRUE(ok("ImportReadings", {"2026-11"}).is_null());  // cancelled
}

}  // namespace
