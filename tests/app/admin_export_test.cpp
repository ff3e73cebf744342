// The administrator's exports: accounts, the log and dictionaries, read back from the file.
#include <gtest/gtest.h>

#include "core/store.h"
#include "excel/xlsx_reader.h"
#include "support/dialogs.h"
#include "support/fixture.h"

using json = nlohmann::json;
using testing_support::AppTest;
using testing_support::ReadXlsx;

namespace {

// Signs in as administrator with scripted dialogs, so a test sets the save path before it exports.
// An empty answer stands for a cancelled dialog.
class AdminExportTest : public AppTest {
 protected:
  void SetUp() override {
    app_->setDialogs(dialogs_);
    start();
    createAdmin();
  }
  // The workbook's rows as texts and numbers (an empty text reads as null).
  json rows(const std::string& path) {
    json wb = ReadXlsx(path);
    json out = json::array();
    for (const auto& r : wb["rows"]) {
      json row = json::array();
      // A cell is itself an array with its value first; only that value is kept.
      for (const auto& cell : r) row.push_back(cell[0]);
      out.push_back(row);
    }
    // Stored as a side effect, so a check of sheets has to follow the rows() call it belongs to.
    sheets = wb["sheets"];
    return out;
  }
  std::string saveTo(const std::string& file) {
    // The answer stays in force until it is set again, so a later export without a new saveTo
    // writes to the same file.
    return dialogs_->answer = (dir_.path() / file).string();
  }
  json sheets;
  std::shared_ptr<testing_support::ScriptedDialogs> dialogs_ =
      std::make_shared<testing_support::ScriptedDialogs>();
};

// Arguments for CreateUser: an array holding one object. The login name doubles as the display
// name.
json user(const std::string& username, const std::string& role, const std::string& perms) {
  return {{{"username", username},
           {"name", username},
           {"role", role},
           {"password", "secret123"},
           {"perms", perms}}};
}

}  // namespace

TEST_F(AdminExportTest, UsersWithTheirPagesAndTheLogRowEvenWhenCancelled) {
  ok("CreateUser", user("staff1", "普通员工", "houses, fees"));
  ok("CreateUser", user("staff2", "普通员工", ""));
  ok("CreateUser", user("cash1", "收费员", ""));
  // keys the label table does not know are dropped when read
  {
    // Writes the table directly to plant an unknown key without going through CreateUser; the
    // inner block ends the lease before the next call.
    auto c = (*app_->db())->lease();
    ASSERT_TRUE(c.db.exec("UPDATE sys_user SET perms = 'users,foo' WHERE username = 'staff2'"));
  }

  EXPECT_EQ(ok("ExportUsers", json::array({json::object()})), "");
  EXPECT_EQ(dialogs_->suggested, "账号管理.xlsx");
  EXPECT_EQ(logRows().back(), "导出账号|账号管理||admin|管理员|成功");

  saveTo("users.xlsx");
  // With paging, size 1 would leave one account; the header and both staff accounts make three
  // rows.
  std::string path = ok("ExportUsers", json::array({{{"role", "普通员工"}, {"size", 1}}}));
  json r = rows(path);
  EXPECT_EQ(sheets, json({"账号管理"}));
  EXPECT_EQ(r[0], json({"登录账号", "姓名", "角色", "状态", "可访问页面", "最后登录", "创建时间"}));
  ASSERT_EQ(r.size(), 3u);  // the list is never paged
  EXPECT_EQ(r[1], json({"staff1", "staff1", "普通员工", "启用", "房屋业主档案、物业费收缴", nullptr,
                        "2026-11-06 08:30:15"}));
  EXPECT_EQ(r[2][4], "未分配");

  path = ok("ExportUsers", json::array({json::object()}));
  r = rows(path);
  EXPECT_EQ(r[1][0], "admin");
  EXPECT_EQ(r[1][4], "全部页面");
  EXPECT_EQ(r[1][5], nullptr);  // empty cell; CreateFirstAdmin signs in without a sign-in time
  // Four accounts fill rows 1 to 4. Both staff accounts show other texts, as checked above, so
  // this is cash1, whose role opens all pages although its perms are empty.
  EXPECT_EQ(r[4][4], "全部页面");
}

TEST_F(AdminExportTest, LogsKeepTheFilterDropThePagingAndLogBeforeTheDialog) {
  ok("SaveDict", {{{"dtype", "报修类型"}, {"value", "漏水"}, {"sort", 9}, {"enabled", true}}});
  ok("SaveDict", {{{"dtype", "报修类型"}, {"value", "断电"}, {"sort", 10}, {"enabled", false}}});

  EXPECT_EQ(ok("ExportLogs", json::array({json::object()})), "");
  EXPECT_EQ(dialogs_->suggested, "操作日志.xlsx");
  EXPECT_EQ(logRows().back(), "导出日志|操作日志||admin|管理员|成功");

  saveTo("logs.xlsx");
  // Page 2 of size 1 would hold a single entry, but both saved entries come back below the header.
  json r =
      rows(ok("ExportLogs", json::array({{{"action", "保存字典"}, {"page", 2}, {"size", 1}}})));
  EXPECT_EQ(sheets, json({"操作日志"}));
  EXPECT_EQ(r[0], json({"时间", "操作人", "角色", "操作", "对象", "结果", "备注"}));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1], json({"2026-11-06 08:30:15", "admin", "管理员", "保存字典", "报修类型/断电",
                        "成功", nullptr}));  // newest first
  EXPECT_EQ(r[2][4], "报修类型/漏水");

  saveTo("dict.xlsx");
  r = rows(ok("ExportDicts", {"报修类型"}));
  EXPECT_EQ(dialogs_->suggested, "报修类型.xlsx");
  EXPECT_EQ(sheets, json({"字典"}));
  EXPECT_EQ(r[0], json({"字典类型", "字典值", "排序", "状态"}));
  ASSERT_EQ(r.size(), 9u);  // six seeded entries and the two new ones
  // Row 0 is the header and rows 1 to 6 are seeded, so the new entries sit at 7 and 8. The sort
  // value reads back as a number, not as text.
  EXPECT_EQ(r[7], json({"报修类型", "漏水", 9, "启用"}));
  EXPECT_EQ(r[8], json({"报修类型", "断电", 10, "停用"}));

  size_t before = logRows().size();
  // Clears the dict.xlsx path still in force, so this export is cancelled.
  dialogs_->answer = "";
  EXPECT_EQ(ok("ExportDicts", {""}), "");
  EXPECT_EQ(dialogs_->suggested, "字典数据.xlsx");
  EXPECT_EQ(logRows().size(), before);  // the dictionary export writes no row
}
