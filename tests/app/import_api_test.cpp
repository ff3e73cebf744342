/*
 * Exercises workbook import from choosing a file to the stored rows, mostly with real .xlsx files.
 * A file is first chosen or uploaded, which keeps a copy in the imports folder of the data
 * directory and answers with its stored name; the import calls take that name, either to check the
 * rows or to store them. A scripted dialog plays the user, so save and choose set its answer
 * before they call the app. The last test drives the progress counter alone, without the app.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "core/store.h"
#include "excel/reader.h"
#include "excel/writer.h"
#include "excel/xlsx_reader.h"
#include "support/dialogs.h"
#include "support/fixture.h"

using namespace testing_support;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class ImportApiTest : public AppTest {
 protected:
  void SetUp() override {
    app_->setDialogs(dialogs_);
    start();
    createAdmin();
  }
  // The first sheet's rows as text.
  std::vector<std::vector<std::string>> sheet(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    auto r = excel::ReadActiveSheet(path, [&](int64_t, const std::vector<excel::Value>& cells) {
      rows.emplace_back();
      for (const auto& c : cells) rows.back().push_back(excel::ValueText(c));
      return true;
    });
    EXPECT_TRUE(r) << r.error().message;
    return rows;
  }
  std::string save(const std::string& op, json args = json::array()) {
    // The counter gives each save its own file, so a second export by the same operation doesn't
    // overwrite the first.
    dialogs_->answer = (dir_.path() / (op + std::to_string(++saved_) + ".xlsx")).string();
    return ok(op, args).get<std::string>();
  }
  // Chooses `path` in the open dialog; returns the stored name.
  std::string choose(const std::string& path) {
    dialogs_->answer = path;
    return ok("ChooseImportFile")["file"];
  }
  // With checkOnly the rows are judged but not stored. 房屋.xlsx is just the display name that goes
  // to the log, whatever file or operation is used.
  json import(const std::string& op, const std::string& file, bool checkOnly) {
    return ok(op, {file, "房屋.xlsx", checkOnly});
  }
  void house(const std::string& b, const std::string& u, const std::string& r) {
    ok("SaveHouse", {{{"buildingNo", b}, {"unitNo", u}, {"roomNo", r}, {"area", 88.25}}});
  }
  json list(const std::string& op) { return ok(op, json::array({json::object()}))["list"]; }

  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  int saved_ = 0;
};

}  // namespace

TEST_F(ImportApiTest, TemplatesCarryTheExportsHeadersTextColumnsNotesAndExamplesThatCheckClean) {
  house("1", "1", "101");  // the examples' house
  struct Case {
    const char *templ, *exportOp, *importOp;
    size_t exportColumns;  // the fee template has a subset of the fee export's columns
    size_t examples;
    const char* textColumns;  // the columns formatted as text, by letter
  } cases[] = {
      {"HouseImportTemplate", "ExportHouses", "ImportHouses", 10, 1, "ABCH"},
      {"OwnerImportTemplate", "ExportOwners", "ImportOwners", 9, 1, "ACD"},
      {"OpeningFeeImportTemplate", "ExportFees", "ImportOpeningFees", 14, 2, "ACH"},
  };
  for (const auto& c : cases) {
    std::string path = save(c.templ);
    auto templ = sheet(path);
    auto exported = sheet(save(c.exportOp, json::array({json::object()})));
    ASSERT_EQ(templ.size(), c.examples + 1) << c.templ;
    ASSERT_EQ(exported.at(0).size(), c.exportColumns) << c.exportOp;
    for (const auto& column : templ[0])
      EXPECT_NE(std::find(exported[0].begin(), exported[0].end(), column), exported[0].end())
          << c.templ << ": " << column;
    // Where the counts agree, the order has to agree as well; the fee template, 8 columns against
    // 14, is held to the loop above only.
    if (c.exportColumns == templ[0].size()) {
      EXPECT_EQ(templ[0], exported[0]) << c.templ;
    }
    json wb = ReadXlsx(path);
    EXPECT_EQ(wb["sheets"], json({"导入模板", "填写说明"})) << c.templ;
    std::string text;
    // "@" is Excel's text format. The JSON object keeps its keys sorted, so the letters join in
    // alphabetical order whatever order they were added in.
    for (const auto& [letter, format] : wb["columnFormats"].items())
      if (format == "@") text += letter;
    EXPECT_EQ(text, c.textColumns) << c.templ;
    auto check = import(c.importOp, choose(path), true);
    EXPECT_EQ(check["errors"], json::array()) << c.templ;
    EXPECT_EQ(check["rows"], c.examples) << c.templ;
    EXPECT_EQ(check["notes"], json({"表头：第 1 行"})) << c.templ;
    if (c.examples == 2) {
      EXPECT_EQ(templ[0],
                (std::vector<std::string>{"房号", "收费项目", "费用期间", "应收金额(元)",
                                          "实收金额(元)", "收费方式", "收费日期", "收据号"}));
      EXPECT_EQ(templ[2][4], "250") << "the second example is paid";
      EXPECT_EQ(templ[2][6], "2026-09-05");
    }
  }
}

TEST_F(ImportApiTest, ExportsImportBackUnchanged) {
  house("3", "2", "1801");
  house("3", "", "1802");
  // Has to travel as text: read back as a number, 0101 would become 101 and no longer match its
  // house.
  house("12", "1", "0101");
  int64_t id = list("ListHouses")[0]["id"];
  ok("SaveOwner", {{{"houseId", id},
                    {"name", "王五"},
                    {"phone", "13800138000"},
                    {"moveInDate", "2025-03-01"},
                    {"resident", true}}});
  // Paid in part, 220.63 yuan due and 100.01 received: amounts that must survive the way from
  // cents to the sheet and back.
  ok("SaveFeeRecord", {{{"houseId", id},
                        {"itemId", 1},
                        {"period", "2026-10"},
                        {"receivableCents", 22063},
                        {"receivedCents", 10001},
                        {"payMethod", "微信"},
                        {"payDate", "2026-10-05"}}});
  json houses = list("ListHouses"), owners = list("ListOwners");
  json fees = ok("ListFeeRecords", json::array({json::object()}))["list"];
  // The files are kept before the tables are emptied. A check leaves them in place, so the same
  // three names serve again for the real import.
  std::string houseFile = choose(save("ExportHouses", json::array({json::object()})));
  std::string ownerFile = choose(save("ExportOwners", json::array({json::object()})));
  std::string feeFile = choose(save("ExportFees", json::array({json::object()})));

  // Everything is present: all rows skipped.
  EXPECT_EQ(import("ImportHouses", houseFile, true)["skipped"], 3);
  EXPECT_EQ(import("ImportOwners", ownerFile, true)["skipped"], 1);
  EXPECT_EQ(import("ImportOpeningFees", feeFile, true)["skipped"], 1);

  {
    // The block ends the lease before the imports run. Owners and fees are deleted before the
    // houses they refer to.
    auto c = (*app_->db())->lease();
    ASSERT_TRUE(
        c.db.exec("DELETE FROM payment_line; DELETE FROM payment; DELETE FROM fee_record; "
                  "DELETE FROM owner; DELETE FROM house"));
  }
  // Houses come first, since owner and fee rows name a room that has to exist again. The house
  // sheet also carries the primary owner, so 王五 is back after this step and the owner file has
  // nothing to add.
  auto stored = import("ImportHouses", houseFile, false);
  EXPECT_EQ(stored["created"], 3);
  EXPECT_TRUE(stored["stored"]);
  EXPECT_EQ(import("ImportOwners", ownerFile, false)["skipped"], 1);  // 主业主 came with it
  EXPECT_EQ(import("ImportOpeningFees", feeFile, false)["created"], 1);

  auto same = [](json a, json b, std::vector<std::string> drop) {
    for (auto* j : {&a, &b})
      for (auto& row : *j)
        for (const auto& k : drop) row.erase(k);
    EXPECT_EQ(a, b);
  };
  // Rebuilt rows get new ids and creation times, so those keys can't match and are dropped from
  // both sides.
  same(houses, list("ListHouses"), {"id", "createdAt"});
  // 王五 was rebuilt from the house sheet, which has no columns for the move-in date or residence,
  // and his skipped owner row doesn't fill them in, so those keys are left out as well.
  same(owners, list("ListOwners"),
       {"id", "houseId", "createdAt", "phone", "resident", "moveInDate", "attachments"});
  same(fees, ok("ListFeeRecords", json::array({json::object()}))["list"],
       {"id", "houseId", "createdAt", "updatedAt"});
}

TEST_F(ImportApiTest, ForeignWorkbooksErrorsAndTheLogRow) {
  std::string sample = std::string(HOLLENBY_SOURCE_DIR) + "/tests/excel/data/shared.xlsx";
  std::string file = choose(sample);
  EXPECT_EQ(dialogs_->title, "选择导入文件");
  EXPECT_EQ(dialogs_->filter.patterns, std::vector<std::string>{"*.xlsx"});
  auto r = import("ImportHouses", file, false);
  EXPECT_EQ(r["created"], 2);
  auto houses = list("ListHouses");
  ASSERT_EQ(houses.size(), 2u);
  EXPECT_EQ(houses[1]["roomText"], "3栋1802");
  EXPECT_EQ(houses[1]["handoverDate"], "2021-01-05");
  EXPECT_EQ(houses[0]["remark"], "张 三");
  EXPECT_EQ(logRows().back(), "导入房屋|房屋.xlsx|共 2 行，新增 2 条，跳过 0 条|admin|管理员|成功");
  // A stored import is done with its file; a check keeps it for the confirmation.
  EXPECT_EQ(err("ImportHouses", {file, "x", true}), "导入文件不存在或已失效，请重新选择文件");

  std::string bad = (dir_.path() / "bad.xlsx").string();
  ASSERT_TRUE(
      excel::Write(bad, "房屋", {"楼栋", "房号", "建筑面积(㎡)"}, [n = 0](auto& row) mutable {
        // Data row n is sheet row n + 1, as the header takes row 1: n = 2 leaves the room blank
        // and is reported as row 3, n = 4 has words for the area and is reported as row 5.
        // Returning false on the fifth call ends the sheet.
        if (++n > 4) return false;
        row = {std::string("8"), std::string(n == 2 ? "" : "80" + std::to_string(n)),
               n == 4 ? excel::Cell(std::string("九十")) : excel::Cell(90.5)};
        return true;
      }));
  file = choose(bad);
  r = import("ImportHouses", file, false);
  // One bad row holds back the whole file: sheet rows 2 and 4 are valid, yet the list stays at two
  // houses. The kept file stays too, and ExportImportErrors reads it by the same name.
  EXPECT_FALSE(r["stored"]);
  EXPECT_EQ(r["errors"], json({"第 3 行：楼栋与房号为必填项", "第 5 行：建筑面积需为数字：九十"}));
  EXPECT_EQ(list("ListHouses").size(), 2u);
  auto errors = sheet(save("ExportImportErrors", {"houses", file}));
  EXPECT_EQ(errors, (std::vector<std::vector<std::string>>{{"错误信息"},
                                                           {"第 3 行：楼栋与房号为必填项"},
                                                           {"第 5 行：建筑面积需为数字：九十"}}));
  // Twelve bytes are the four characters of 导入房屋, three bytes each in UTF-8.
  EXPECT_EQ(logRows().back().substr(0, 12), "导入房屋");  // a failed import logs nothing new

  for (const char* name : {"../imports/x.xlsx", "", "..", "/etc/passwd"})
    EXPECT_EQ(err("ImportHouses", {name, "x", true}), "导入文件不存在或已失效，请重新选择文件")
        << name;
  std::ofstream(dir_.path() / "a.csv") << "楼栋,房号\n";
  dialogs_->answer = (dir_.path() / "a.csv").string();
  EXPECT_EQ(err("ChooseImportFile"), "请选择 .xlsx 格式的 Excel 文件");
  // Choosing accepts this file by its extension; the content fails only when the import opens it.
  std::ofstream(dir_.path() / "junk.xlsx") << "not a zip";
  EXPECT_TRUE(err("ImportHouses", {choose((dir_.path() / "junk.xlsx").string()), "x", true})
                  .starts_with("无法打开 Excel 文件"));
  dialogs_->answer = "";
  EXPECT_TRUE(ok("ChooseImportFile").is_null());
}

TEST_F(ImportApiTest, ServeModeUploadsKeepTheFileUnderImports) {
  auto r = app_->uploadImportBytes("房屋.xlsx", "PK");
  ASSERT_TRUE(r.ok) << r.error;
  auto kept = json::parse(r.result);
  EXPECT_EQ(kept["name"], "房屋.xlsx");
  EXPECT_TRUE(
      fs::exists(fs::path((*app_->db())->DataDir) / "imports" / kept["file"].get<std::string>()));
  EXPECT_EQ(app_->uploadImportBytes("a.txt", "x").error, "请选择 .xlsx 格式的 Excel 文件");
  // One byte over 20 × 1024 × 1024 = 20971520.
  EXPECT_EQ(app_->uploadImportBytes("big.xlsx", std::string(20 * 1024 * 1024 + 1, 'x')).error,
            "导入文件不能超过 20MB");
  const fs::path imports = fs::path((*app_->db())->DataDir) / "imports";
  // The first upload created the folder. A plain file now takes its place, so the next upload has
  // nowhere to write.
  fs::remove_all(imports);
  std::ofstream(imports) << "x";
  EXPECT_EQ(app_->uploadImportBytes("房屋.xlsx", "PK").error,
            "保存导入文件失败：" + imports.string() +
                " 处是一个文件而不是文件夹，请将该文件移走或改名后重试");
}

// A workbook is kept (20 MB, for a day) only for an account that may run its import.
TEST_F(ImportApiTest, KeepingAWorkbookNeedsWriteOnThePageOfItsImport) {
  const std::string noPage = "当前账号没有该功能的访问权限",
                    readOnly = "当前账号仅有查询权限，不能修改数据";
  // any is the expected error when no import type is given. The engineer shows how it is chosen:
  // read access to houses and owners gives the read-only text even though fees is closed to that
  // role, while staff_none, with all three closed, gets the no-access text.
  struct Case {
    const char *user, *role, *perms;
    std::string any, houses, owners, fees;  // "" = kept
  } cases[] = {
      {"staff_ro", "普通员工", "houses,fees", readOnly, readOnly, readOnly, readOnly},
      {"staff_none", "普通员工", "dashboard", noPage, noPage, noPage, noPage},
      {"engineer", "工程维修", "", readOnly, readOnly, readOnly, noPage},
      {"cashier", "收费员", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    signInAs(c.user, c.role, c.perms);
    EXPECT_EQ(app_->uploadImportBytes("a.xlsx", "PK").error, c.any) << c.user;
    EXPECT_EQ(app_->uploadImportBytes("a.xlsx", "PK", "houses").error, c.houses) << c.user;
    EXPECT_EQ(app_->uploadImportBytes("a.xlsx", "PK", "owners").error, c.owners) << c.user;
    EXPECT_EQ(app_->uploadImportBytes("a.xlsx", "PK", "fees").error, c.fees) << c.user;
    EXPECT_EQ(call("ChooseImportFile", R"(["houses"])").error, c.houses) << c.user;
  }
  // Still signed in as the cashier, who may run all three imports, so the refusal is about the
  // type.
  EXPECT_EQ(app_->uploadImportBytes("a.xlsx", "PK", "users").error, "未知的导入类型");
}

TEST_F(ImportApiTest, ProgressIsReadWhileAPassRunsAndASecondPassIsRefused) {
  std::string path = (dir_.path() / "many.xlsx").string();
  ASSERT_TRUE(excel::Write(path, "房屋", {"楼栋", "房号"}, [n = 0](auto& row) mutable {
    if (++n > 600) return false;
    row = {std::string("5"), std::to_string(n)};
    return true;
  }));
  std::string file = choose(path);

  // The pass stops at its first figure until the other calls were made on this thread.
  std::promise<app::ImportProgress> reached;
  std::promise<void> go;
  auto held = go.get_future().share();
  bool first = true;
  // Runs on the importing thread. Only the first call may go on, because setting a promise twice
  // throws; waiting here keeps the import open while the main thread makes its calls.
  app_->importRun().onUpdate = [&](const app::ImportProgress& p) {
    if (!first) return;
    first = false;
    reached.set_value(p);
    held.wait();
  };
  json result;
  // The locals are captured by reference, so the thread must be joined before they go. Between
  // here and the join use EXPECT, not ASSERT: an early return would destroy a joinable thread,
  // which ends the process.
  std::thread pass([&] { result = ok("ImportHouses", {file, "多.xlsx", false}); });
  auto atFirst = reached.get_future().get();
  EXPECT_EQ(atFirst.done, 250);
  auto during = ok("GetImportProgress");
  EXPECT_EQ(during, json({{"phase", "import"}, {"done", 250}, {"total", 600}}));
  // A check is refused just like a storing import, and fees just like houses: the running pass
  // blocks both kinds.
  for (const char* op : {"ImportHouses", "ImportOpeningFees"})
    EXPECT_EQ(err(op, {file, "多.xlsx", true}), "已有导入正在进行，请等待其完成后再试") << op;
  // Must come before the join, or both threads wait for each other.
  go.set_value();
  pass.join();

  EXPECT_EQ(result["created"], 600);
  // The phase empties at the end, while the last figures stay readable.
  EXPECT_EQ(ok("GetImportProgress"), json({{"phase", ""}, {"done", 600}, {"total", 600}}));
  EXPECT_EQ(list("ListHouses").size(), 600u);
  // Free again for the next pass.
  app_->importRun().onUpdate = nullptr;
  EXPECT_EQ(import("ImportHouses", choose(path), true)["skipped"], 600);
}

TEST_F(ImportApiTest, KeptFilesADayOldAreRemovedWhenANewOneIsKept) {
  std::string sample = std::string(HOLLENBY_SOURCE_DIR) + "/tests/excel/data/shared.xlsx";
  std::string first = choose(sample);  // stamped 2026-11-06 08:30:15
  fs::path dir = fs::path((*app_->db())->DataDir) / "imports";
  // Age is read from the stamp in the name, as these files are all written just now. Against
  // 08:30:15 on 6 November, 083014 the day before is a second over a day and goes, while 083016 is
  // a second short and stays. The last two don't have the form of a stored name, so they are left
  // alone.
  for (const char* name :
       {"20261105083014-3.xlsx", "20261105083016-4.xlsx", "手工.xlsx", "20261101000000-1.xlsx.bak"})
    std::ofstream(dir / name) << "x";
  auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  };

  std::string second = choose(sample);
  EXPECT_EQ(names(), (std::set<std::string>{first, second, "20261105083016-4.xlsx", "手工.xlsx",
                                            "20261101000000-1.xlsx.bak"}));

  // first and second are now 86401 seconds old, a second over the day, and 20261105083016 is older
  // still, so the next choice clears all three.
  clock_->advance(24 * 60 * 60 + 1);
  std::string third = choose(sample);
  EXPECT_EQ(names(), (std::set<std::string>{third, "手工.xlsx", "20261101000000-1.xlsx.bak"}));
  EXPECT_EQ(err("ImportHouses", {first, "x", true}), "导入文件不存在或已失效，请重新选择文件");
  EXPECT_EQ(import("ImportHouses", third, true)["rows"], 2);
}

TEST(ImportRun, ASheetWithoutASizeHasNoTotalUntilTheEnd) {
  app::ImportRun run;
  ASSERT_TRUE(run.begin("check"));
  EXPECT_FALSE(run.begin("import"));
  // No sheet size was given, so the total stays 0 until the call with true marks the rows as
  // complete and the 300 done become the total.
  run.rowsDone(250, false);
  EXPECT_EQ(run.figures().total, 0);
  run.rowsDone(300, true);
  EXPECT_EQ(run.figures().total, 300);

  run.end();
  ASSERT_TRUE(run.begin("check"));  // a new pass starts from nothing
  EXPECT_EQ(run.figures().done, 0);
  run.sheetRows(101);        // header and 100 rows declared
  run.rowsDone(250, false);  // more than declared: the figure follows the rows
  EXPECT_EQ(run.figures().total, 250);
}
