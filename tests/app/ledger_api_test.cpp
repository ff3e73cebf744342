// Ledger operations through App::call: the handler filled in, the log rows, the export.
#include <gtest/gtest.h>

#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Each test starts with a running app, an administrator and the scripted dialogs that an export
// asks for its target file. The calls run as that administrator, so the log rows end in admin and
// 管理员.
class LedgerApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    app_->setDialogs(dialogs_);
  }
  // An id of 0 adds an entry and the id of a listed entry edits it, which the log tells apart as
  // 新增 and 修改.
  json entry(int64_t id, const std::string& date, const std::string& kind,
             const std::string& category, int64_t cents, const std::string& handler = "") {
    return {{"id", id},
            {"date", date},
            {"kind", kind},
            {"category", category},
            {"amountCents", cents},
            {"counterpart", "某公司"},
            {"handler", handler},
            {"remark", "备注"},
            {"attachment", ""}};
  }
};

TEST_F(LedgerApiTest, SaveFillsAnEmptyHandlerAndLogsKindCategoryAndAmount) {
  ok("SaveLedger", json::array({entry(0, "2026-11-06", "支出", "维修材料", 12340)}));
  ok("SaveLedger", json::array({entry(0, "2026-11-05", "收入", "其他收入", 5, "  ")}));
  // Zero cents is refused while 5 cents passes. The refused entry shows up neither in the total of
  // 2 nor in the log rows below.
  EXPECT_EQ(err("SaveLedger", json::array({entry(0, "2026-11-05", "收入", "其他收入", 0)})),
            "金额必须大于 0");
  auto list = ok("ListLedger", {{{"page", 1}, {"size", 10}}});
  ASSERT_EQ(list["total"], 2);
  // The entry dated 2026-11-06 leads the list. Its handler was sent empty, so it got the display
  // name of the signed-in user.
  EXPECT_EQ(list["list"][0]["handler"], "系统管理员");
  EXPECT_EQ(list["list"][1]["handler"], "  ");  // blanks are a handler as sent
  // The balance is income less expense and may go negative: 5 - 12340 = -12335.
  EXPECT_EQ(list["summary"], json::parse(R"x({"incomeCents":5,"expenseCents":12340,
      "balanceCents":-12335,"count":2})x"));

  const int64_t id = list["list"][0]["id"];
  ok("SaveLedger", json::array({entry(id, "2026-11-06", "支出", "维修材料", 12000, "会计乙")}));
  ok("DeleteLedger", json::array({id}));
  EXPECT_EQ(err("DeleteLedger", json::array({id})), "收支记录不存在");
  auto rows = logRows();
  // The row from before the test's own calls is skipped. Four rows remain for the four changes
  // that succeeded; the zero amount and the second delete left none.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
            (std::vector<std::string>{
                "新增支出|维修材料|123.40 元|admin|管理员|成功",
                "新增收入|其他收入|0.05 元|admin|管理员|成功",
                "修改支出|维修材料|120.00 元|admin|管理员|成功",
                "删除收支记录|记录 ID " + std::to_string(id) + "||admin|管理员|成功",
            }));
}

TEST_F(LedgerApiTest, ExportHoldsEveryFilteredEntryInListOrder) {
  ok("SaveLedger", json::array({entry(0, "2026-10-01", "收入", "停车费收入", 15000)}));
  ok("SaveLedger", json::array({entry(0, "2026-11-02", "收入", "广告位收入", 99)}));
  ok("SaveLedger", json::array({entry(0, "2026-11-03", "支出", "人员工资", 800000)}));
  // Page 3 of size 1 lies beyond the two matching entries, yet both are exported: the export keeps
  // the filter and ignores the paging. The entry of 2026-10-01 falls before the from date, which
  // leaves a header and two rows.
  auto wb =
      workbook("ExportLedger", {{{"page", 3}, {"size", 1}, {"from", "2026-11-01"}}}, "ledger.xlsx");
  EXPECT_EQ(dialogs_->suggested, "收支台账.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"收支台账"}));
  ASSERT_EQ(wb["rows"].size(), 3u);
  EXPECT_EQ(wb["rows"][0], json::parse(R"x([["日期","s"],["类型","s"],["分类","s"],
      ["金额(元)","s"],["往来单位/人","s"],["经办人","s"],["备注","s"]])x"));
  // Amounts leave as numbers in yuan, so 800000 cents reads back as 8000, and the date is a real
  // date cell rather than text.
  EXPECT_EQ(wb["rows"][1], json::parse(R"x([["2026-11-03","d"],["支出","s"],["人员工资","s"],
      [8000,"n"],["某公司","s"],["系统管理员","s"],["备注","s"]])x"));
  EXPECT_EQ(wb["rows"][2][3], json::parse(R"x([0.99,"n"])x"));
}

}  // namespace
