/*
 * Checks how app::saveExcel turns a row source into an .xlsx file at the path a save dialog
 * returns. The app is never started here, since the export needs only the dialogs object that the
 * fixture hands it. A test sets the scripted answer, calls save(), then inspects the returned path
 * or error, what the dialog was asked, and the files in a temporary folder. Without an answer the
 * result is an empty path rather than an error, so cancelling and failing stay distinct.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/app.h"
#include "app/export.h"
#include "excel/xlsx_reader.h"
#include "support/dialogs.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// The flag lives behind a shared_ptr, so copies of the lambda share it and the row is handed out
// once in total: the first call fills the row and returns true, the next returns false to end the
// data.
excel::RowSource oneRow() {
  auto done = std::make_shared<bool>(false);
  return [done](std::vector<excel::Cell>& row) {
    if (*done) return false;
    *done = true;
    row = {std::string("1栋101"), 12.5};
    return true;
  };
}

class SaveExcelTest : public ::testing::Test {
 protected:
  SaveExcelTest() { app_.setDialogs(dialogs_); }
  core::Result<std::string> save(const std::string& name = "报修/类型.xlsx") {
    return app::saveExcel(app_, name, "字典", {"房号", "金额"}, oneRow());
  }
  size_t filesInDir() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
  }

  TempDir dir_;
  app::App app_;
  std::shared_ptr<testing_support::ScriptedDialogs> dialogs_ =
      std::make_shared<testing_support::ScriptedDialogs>();
};

}  // namespace

TEST_F(SaveExcelTest, CancelWritesNothingAndOffersTheSanitizedName) {
  auto r = save();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, "");
  EXPECT_EQ(dialogs_->title, "导出 Excel");
  EXPECT_EQ(dialogs_->suggested, "报修-类型.xlsx");
  EXPECT_EQ(dialogs_->filter.name, "Excel 文件 (*.xlsx)");
  EXPECT_EQ(dialogs_->filter.patterns, std::vector<std::string>{"*.xlsx"});
  EXPECT_EQ(filesInDir(), 0u);
}

// The extension is compared without regard to case and must be exactly .xlsx: Report.XLSX stays,
// while report.xls becomes report.xls.xlsx.
TEST_F(SaveExcelTest, AppendsTheExtensionOnlyWhenMissing) {
  const std::pair<std::string, std::string> cases[] = {
      {"Report", "Report.xlsx"},
      {"Report.XLSX", "Report.XLSX"},
      {"欠费催缴清单.xlsx", "欠费催缴清单.xlsx"},
      {"report.xls", "report.xls.xlsx"},
  };
  for (const auto& [typed, saved] : cases) {
    dialogs_->answer = (dir_.path() / typed).string();
    auto r = save();
    ASSERT_TRUE(r) << typed << ": " << r.error().message;
    EXPECT_EQ(*r, (dir_.path() / saved).string());
    auto wb = testing_support::ReadXlsx(*r);
    ASSERT_TRUE(wb.is_object()) << typed;
    EXPECT_EQ(wb["sheets"], nlohmann::json::array({"字典"}));
    // Row 0 holds the headers, so row 1 is the one data row. Each cell reads back as value and
    // type, and 12.5 must still be a number.
    EXPECT_EQ(wb["rows"][1][1], nlohmann::json({12.5, "n"}));
  }
  // Four saves, four files and no leftovers. Report.xlsx and Report.XLSX count separately, which
  // takes a case-sensitive file system.
  EXPECT_EQ(filesInDir(), std::size(cases));
  // Residents' names, phones and ID numbers: owner-only like every other data file.
  for (const auto& [typed, saved] : cases)
    EXPECT_EQ(fs::status(dir_.path() / saved).permissions(),
              fs::perms::owner_read | fs::perms::owner_write)
        << saved;
}

TEST_F(SaveExcelTest, WriteFailureIsReturned) {
  dialogs_->answer = (dir_.path() / "missing" / "x.xlsx").string();
  auto r = save();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("保存 Excel 失败：")) << r.error().message;

  // A file where the folder should be (serve mode's exports folder) is named, with what to do.
  std::ofstream(dir_.path() / "exports") << "x";
  dialogs_->answer = (dir_.path() / "exports" / "x.xlsx").string();
  r = save();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "保存 Excel 失败：" + (dir_.path() / "exports").string() +
                                   " 处是一个文件而不是文件夹，请将该文件移走或改名后重试");
}

TEST(SaveExcel, WithoutTheShellsDialogsTheAppIsNotReady) {
  app::App app;
  auto r =
      app::saveExcel(app, "a.xlsx", "s", {"h"}, [](std::vector<excel::Cell>&) { return false; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "应用尚未就绪");
}
