// Workbooks as an office handles them: CSV registers opened in LibreOffice and saved as .xlsx,
// exports re-saved by LibreOffice (as .xlsx, and as CSV opened again). Every conversion is a
// real LibreOffice headless run, batched per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/store.h"
#include "excel/xlsx_reader.h"
#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The helpers hide the file dialogs: each one sets the path that the next dialog answers with and
// then calls the operation that asks for it.
class OfficeTest : public ExportAppTest {
 protected:
  void SetUp() override {
    app_->setDialogs(dialogs_);
    start();
    createAdmin();
  }
  // Runs an export with an empty query, so without a filter, and returns the path the operation
  // reports, ready to be passed to OfficeConvert.
  std::string save(const std::string& op, const std::string& name) {
    dialogs_->answer = (dir_.path() / name).string();
    return ok(op, json::array({json::object()})).get<std::string>();
  }
  // An import takes two calls: ChooseImportFile turns the dialog's answer into the file value that
  // the import operation expects, next to the plain file name. With checkOnly the caller gets the
  // same kind of report without asking for anything to be stored.
  json import(const std::string& op, const std::string& path, bool checkOnly) {
    dialogs_->answer = path;
    std::string file = ok("ChooseImportFile")["file"];
    return ok(op, {file, fs::path(path).filename().string(), checkOnly});
  }
  std::string csv(const std::string& name, const std::string& text) {
    fs::path p = dir_.path() / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to LibreOffice.
    std::ofstream(p) << text;
    return p.string();
  }
  json list(const std::string& op) { return ok(op, json::array({json::object()}))["list"]; }
  // The remark looks like a formula on purpose, so every exported house carries a text that a
  // spreadsheet could evaluate.
  void house(const std::string& b, const std::string& u, const std::string& r) {
    ok("SaveHouse", {{{"buildingNo", b},
                      {"unitNo", u},
                      {"roomNo", r},
                      {"area", 88.25},
                      {"handoverDate", "2020-05-01"},
                      {"remark", "=1+2"}}});
  }
};

// The CSV import of LibreOffice (UTF-8, comma, formulas evaluated): as an office opens one.
constexpr const char* kCsvIn = "CSV:44,34,76,1";

}  // namespace

TEST_F(OfficeTest, RegistersKeptAsCsvAndSavedByLibreOfficeAreNeverMisread) {
  // This room is stored with its leading zeros, so that the 101 LibreOffice makes of 0101 has
  // something to clash with.
  house("1", "01", "0101");
  // LibreOffice turns 01 and 0101 into numbers, 3/1 into a date, the ID into a number.
  auto files = OfficeConvert(
      {csv("houses.csv",
           "房屋登记表（2026 年）\n"
           "楼栋,单元,房号,建筑面积（㎡）,交付时间,车位号\n"
           "1,01,0101,90,2020-05-01,A-1\n"
           "1,1,3/1,90,,\n"
           "２,1,0201,89.5,2026-11-06,\n"),
       csv("owners.csv",
           "房号,姓名,身份证号,联系电话\n"
           "1栋01单元0101,张三,110101199003078515,13800138000\n"),
       csv("fees.csv",
           "房号,收费项目,费用期间,应收金额（元）,实收金额（元）,收费方式,收费日期,收据号\n"
           "1栋01单元0101,物业服务费,202612,300.7,300.7,现金,2026-12-05,20261205001\n"
           "1栋01单元0101,物业服务费,2026,120,0,,,\n")},
      "xlsx", dir_.path(), kCsvIn);
  // The files are picked by index below, in the order in which they were passed in.
  ASSERT_EQ(files.size(), 3u);

  auto houses = import("ImportHouses", files[0], false);
  EXPECT_EQ(houses["notes"], json({"表头：第 2 行", "未识别的列：车位号（已忽略）"}));
  // Rows are counted as in the workbook: the title is row 1 and the header row 2, so the first
  // house is row 3. Its 0101 arrived as 101, and the room 3/1 of the next row arrived as a date.
  // Both are reported instead of being guessed back.
  EXPECT_EQ(houses["errors"], json({"第 3 行：房号 101 与已有房屋 0101 仅差前导零，请核对",
                                    "第 4 行：房号为日期格式，请将该列设为文本后重新填写"}));
  EXPECT_EQ(houses["created"], 1);  // the third row was fine, yet nothing is stored
  EXPECT_FALSE(houses["stored"]);

  auto owners = import("ImportOwners", files[1], false);
  // A spreadsheet number holds about 15 significant digits and the ID has 18, so the original
  // can't be restored from the cell and the row must be refused.
  EXPECT_EQ(owners["errors"],
            json({"第 2 行：身份证号被表格软件转为数字，已丢失末位，请将该列设为文本"}));

  // The room survives here because 1栋01单元0101 is text as a whole, so it still matches the stored
  // house.
  auto fees = import("ImportOpeningFees", files[2], false);
  EXPECT_EQ(fees["errors"], json::array());
  EXPECT_EQ(fees["notes"], json({"表头：第 1 行"}));
  ASSERT_TRUE(fees["stored"]);
  auto records = list("ListFeeRecords");
  ASSERT_EQ(records.size(), 2u);
  // The two records are told apart by period, so the check doesn't depend on list order. The
  // number 202612 was read as the month 2026-12, while 2026 stays a whole year.
  for (const auto& r : records) {
    if (r["period"] == "2026-12") {
      EXPECT_EQ(r["receivedCents"], 30070);  // 实收金额（元） was read
      EXPECT_EQ(r["status"], "已结清");
      EXPECT_EQ(r["payDate"], "2026-12-05");
      EXPECT_EQ(r["receiptNo"], "20261205001");  // a number cell, read as its digits
    } else {
      EXPECT_EQ(r["period"], "2026");
      EXPECT_EQ(r["receivableCents"], 12000);
    }
  }
}

TEST_F(OfficeTest, ExportsSavedAsCsvAndOpenedAgainHoldNoLiveFormula) {
  house("1", "1", "101");
  int64_t id = list("ListHouses")[0]["id"];
  // Each text begins with =, +, @ or -, the characters that can make a spreadsheet take a cell for
  // a formula.
  const std::vector<std::string> texts = {"=HYPERLINK(\"http://example.com\",\"点此查看\")",
                                          "=cmd|' /C calc'!A0", "+86 13800138000", "@SUM(1+1)",
                                          "-1+2"};
  for (size_t i = 0; i < texts.size(); ++i)
    ok("SaveOwner", {{{"houseId", id},
                      {"name", "业主" + std::to_string(i)},
                      {"relation", "家庭成员"},
                      {"remark", texts[i]}}});
  std::string owners = save("ExportOwners", "owners.xlsx");
  std::string houses = save("ExportHouses", "houses.xlsx");

  // In the workbook itself: text, shown with the apostrophe that guards it.
  json wb = ReadXlsx(owners);
  // Row 0 is the header, so text i is in row i + 1; column 7 is the remark.
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(wb["rows"][i + 1][7], json({"'" + texts[i], "s"})) << texts[i];

  // CSV keeps no cell types, so after this step only the apostrophe in the text itself can stop a
  // formula. The way back uses kCsvIn, which evaluates formulas, and so would bring any unguarded
  // one to life. Each step gets its own directory, away from the exports.
  auto csvs = OfficeConvert({owners, houses}, "csv:Text - txt - csv (StarCalc):44,34,76,1",
                            dir_.path() / "csv");
  auto reopened = OfficeConvert(csvs, "xlsx", dir_.path() / "again", kCsvIn);
  for (const auto& path : reopened) {
    json again = ReadXlsx(path);
    // An unreadable workbook has to fail here; with null in its place the loops below would find
    // no rows and pass.
    ASSERT_TRUE(again.is_object()) << path;
    for (const auto& row : again["rows"])
      for (const auto& cell : row) EXPECT_NE(cell[1], "f") << path << ": " << cell[0];
  }
  // The owners went in first, so index 0 is their workbook.
  json again = ReadXlsx(reopened[0]);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(again["rows"][i + 1][7][0], "'" + texts[i]) << "readable as it was";
}

TEST_F(OfficeTest, ExportsResavedByLibreOfficeImportBackUnchanged) {
  house("3", "2", "1801");
  // Building 12, unit 01, room 0101 would lose its zeros if the export wrote them as numbers.
  house("12", "01", "0101");
  int64_t id = list("ListHouses")[0]["id"];
  ok("SaveOwner", {{{"houseId", id},
                    {"name", "王五"},
                    {"phone", "13800138000"},
                    {"idCard", "11010519491231002X"},
                    {"moveInDate", "2025-03-01"},
                    {"remark", "+86 备用"},
                    {"resident", true}}});
  ok("SaveFeeRecord", {{{"houseId", id},
                        {"itemId", 1},
                        {"period", "2026-10"},
                        {"receivableCents", 30070},
                        {"receivedCents", 30070},
                        {"payMethod", "微信"},
                        {"payDate", "2026-10-05"}}});
  // Taken while the original rows are still stored; the lists rebuilt by the imports are compared
  // with these at the end.
  json houses = list("ListHouses"), owners = list("ListOwners"), fees = list("ListFeeRecords");
  auto files = OfficeConvert({save("ExportHouses", "houses.xlsx"),
                              save("ExportOwners", "owners.xlsx"), save("ExportFees", "fees.xlsx")},
                             "xlsx", dir_.path());

  // First the check against the full database: each row is recognised as already there, so all are
  // skipped and none is an error or a new record.
  EXPECT_EQ(import("ImportHouses", files[0], true)["skipped"], 2);
  EXPECT_EQ(import("ImportOwners", files[1], true)["skipped"], 1);
  auto feeCheck = import("ImportOpeningFees", files[2], true);
  EXPECT_EQ(feeCheck["skipped"], 1);
  EXPECT_EQ(feeCheck["errors"], json::array());
  EXPECT_EQ(feeCheck["notes"], json({"表头：第 1 行"}));

  {
    // The block ends the lease before the imports below need the database. Rows that refer to a
    // house go before the houses themselves.
    auto c = (*app_->db())->lease();
    ASSERT_TRUE(
        c.db.exec("DELETE FROM payment_line; DELETE FROM payment; DELETE FROM fee_record; "
                  "DELETE FROM owner; DELETE FROM house"));
  }
  // Houses come first, since owners and fees are matched to a house by its room.
  EXPECT_EQ(import("ImportHouses", files[0], false)["created"], 2);
  EXPECT_EQ(import("ImportOwners", files[1], false)["skipped"], 1);  // 主业主 came with it
  EXPECT_EQ(import("ImportOpeningFees", files[2], false)["created"], 1);
  // The lists are taken by value, so dropping keys leaves the caller's copies whole. The dropped
  // keys are those the round trip can't bring back, such as ids and creation times given anew.
  auto same = [](json a, json b, std::vector<std::string> drop) {
    for (auto* j : {&a, &b})
      for (auto& row : *j)
        for (const auto& k : drop) row.erase(k);
    EXPECT_EQ(a, b);
  };
  same(houses, list("ListHouses"), {"id", "createdAt"});
  // The owner was created from the house sheet and the owner sheet's row was then skipped, so the
  // ID number, move-in date, residence and remark are not compared.
  same(owners, list("ListOwners"),
       {"id", "houseId", "createdAt", "idCard", "resident", "moveInDate", "attachments", "remark"});
  same(fees, list("ListFeeRecords"), {"id", "houseId", "createdAt", "updatedAt"});
}
