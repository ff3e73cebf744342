/*
 * Drives the fee operations through the app's call interface: saving payments, generating
 * receivables, urging debtors and exporting workbooks. The fixture has two ways into the same
 * store. Operations that change data leave log rows, while rows_ writes straight to the tables and
 * leaves none, so changes() shows just what the operations logged. Money is in cents in the calls
 * and in yuan in the workbooks and log texts. Expected dates and receipt numbers follow the
 * fixture's clock, which stands at 6 November 2026.
 */
#include <gtest/gtest.h>

#include "core/dict.h"
#include "core/fee_fixture.h"
#include "core/store.h"
#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

class FeeApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    rows_ = std::make_unique<FeeRows>(**app_->db());
    // The area of 89.5 explains the recurring amount 22375: 89.5 at 2.50 yuan is 223.75 yuan,
    // which SuggestedReceivable works out for item 1.
    house_ = rows_->house("3", "2", "1801", 89.5);
    rows_->owner(house_, "王主", "13800000002");
    app_->setDialogs(dialogs_);
  }
  core::Store& db() { return **app_->db(); }
  // Log rows after the first administrator's own.
  std::vector<std::string> changes() {
    // Needs at least one log row, since begin() + 1 on an empty vector is undefined; createAdmin
    // in SetUp supplies it.
    auto all = logRows();
    return std::vector<std::string>(all.begin() + 1, all.end());
  }

  std::unique_ptr<FeeRows> rows_;
  int64_t house_ = 0;
};

TEST_F(FeeApiTest, PaymentTakesTheCashierAndPrefixAndLogsTheReceivedAmount) {
  ASSERT_TRUE(core::SetConfig(db(), {{"receipt_prefix", "WY"}}));
  json in = {{"houseId", house_},      {"itemId", 1},
             {"period", "2026-11"},    {"receivableCents", 22375},
             {"receivedCents", 10000}, {"payMethod", "微信"}};
  auto id = ok("SaveFeeRecord", json::array({in}));
  ASSERT_TRUE(id.is_number_integer());
  EXPECT_NE(err("SaveFeeRecord", json::array({in})), "");  // duplicate: no log row
  auto first = ok("ListFeeRecords", {{{"page", 1}, {"size", 20}}})["list"][0];
  // Prefix, clock date and a four-digit counter: WY, 20261106, 0001. The request carried no
  // receipt number.
  EXPECT_EQ(first["receiptNo"], "WY202611060001");
  EXPECT_EQ(first["status"], "部分缴纳");

  // With an id the call changes the stored record rather than adding one. receivedCents is the new
  // total, not a further payment, so 22375 replaces the earlier 10000 and settles the fee.
  in["id"] = id;
  in["receivedCents"] = 22375;
  in["receiptNo"] = first["receiptNo"];
  EXPECT_EQ(ok("SaveFeeRecord", json::array({in})), id);
  auto list = ok("ListFeeRecords", {{{"page", 1}, {"size", 20}}});
  ASSERT_EQ(list["list"].size(), 1u);
  EXPECT_EQ(list["list"][0]["cashier"], "系统管理员");
  EXPECT_EQ(list["list"][0]["status"], "已结清");
  EXPECT_EQ(list["summary"], json({{"receivableCents", 22375},
                                   {"receivedCents", 22375},
                                   {"arrearsCents", 0},
                                   {"count", 1}}));
  // Two rows for three saves, as the refused duplicate leaves none. The amount is what was
  // received, 10000 and 22375 cents, shown as 100.00 and 223.75.
  EXPECT_EQ(changes(), (std::vector<std::string>{
                           "收费登记|金额 100.00 元||admin|管理员|成功",
                           "修改收费记录|金额 223.75 元||admin|管理员|成功",
                       }));
  auto receipt = ok("GetReceipt", json::array({id}));
  EXPECT_EQ(receipt["amountCents"], 22375);
  EXPECT_EQ(receipt["roomText"], "3栋2单元1801");
  EXPECT_EQ(ok("SuggestedReceivable", {house_, 1}), 22375);
}

TEST_F(FeeApiTest, ItemGenerationAndDunningLogTheirArgumentsAsSent) {
  ok("SaveFeeItem", {{{"name", " 水费 "},
                      {"method", "按户"},
                      {"unitPriceCents", 500},
                      {"cycle", "月"},
                      {"enabled", true}}});
  // The stored name was trimmed, so this one clashes with the padded one saved above, while the
  // log keeps the spaces as sent.
  EXPECT_EQ(err("SaveFeeItem", {{{"name", "水费"}, {"method", "按户"}, {"cycle", "月"}}}),
            "收费项目名称已存在");
  auto items = ok("ListFeeItems", {true});
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[6]["name"], "水费");
  ok("DeleteFeeItem", json::array({items[6]["id"]}));

  auto gen = ok("GenerateReceivables", {{{"itemId", 2}, {"period", " 2026-11 "}}});
  EXPECT_EQ(gen,
            json({{"created", 1}, {"skipped", 0}, {"total", 1}, {"skippedHouses", json::array()}}));
  // No house is in building 99, so nothing is created, yet the run is still logged with zero
  // counts.
  ok("GenerateReceivables", {{{"itemId", 2}, {"period", "2026-12"}, {"buildingNo", "99"}}});

  auto arrears = ok("ListArrears", json::array({json::object()}));
  ASSERT_EQ(arrears.size(), 1u);
  int64_t fee = arrears[0]["items"][0]["feeId"];
  // An empty method is stored as 电话, but the log keeps the blank. The list is newest first, so
  // this first urge is read back as urges[1].
  ok("AddUrge", {fee, "", " 周末交 "});
  ok("AddUrge", {fee, " 短信", ""});
  auto urges = ok("ListUrges", {fee});
  ASSERT_EQ(urges.size(), 2u);
  EXPECT_EQ(urges[0]["operator"], "系统管理员");
  EXPECT_EQ(urges[1]["method"], "电话");
  EXPECT_EQ(urges[1]["reply"], "周末交");

  std::string f = std::to_string(fee);
  EXPECT_EQ(changes(), (std::vector<std::string>{
                           "保存收费项目| 水费 ||admin|管理员|成功",
                           "删除收费项目|项目 ID " + items[6]["id"].dump() + "||admin|管理员|成功",
                           "批量生成应收|期间  2026-11 |生成 1 条，跳过 0 条|admin|管理员|成功",
                           "批量生成应收|期间 2026-12|生成 0 条，跳过 0 条|admin|管理员|成功",
                           "欠费催缴|收费记录 ID " + f + "|方式：|admin|管理员|成功",
                           "欠费催缴|收费记录 ID " + f + "|方式： 短信|admin|管理员|成功",
                       }));
}

// Paying from the arrears list starts from the record's stored amounts, so the remainder
// can be taken without an adjustment and the earlier payment is kept.
TEST_F(FeeApiTest, ArrearItemCarriesTheStoredAmountsForTakingTheRest) {
  int64_t fee = rows_->fee(house_, 1, "2026-10", 22375, 5000, "2026-10-20");
  auto item = ok("ListArrears", json::array({json::object()}))[0]["items"][0];
  EXPECT_EQ(item["feeId"], fee);
  EXPECT_EQ(item["outstandingCents"], 17375);
  EXPECT_EQ(item["receivableCents"], 22375);
  EXPECT_EQ(item["receivedCents"], 5000);
  // From 31 October, the last day of the period, to 6 November is 6 days.
  EXPECT_EQ(item["days"], 6);
  EXPECT_EQ(item["status"], "逾期");

  ok("SaveFeeRecord", {{{"id", item["feeId"]},
                        {"houseId", house_},
                        {"itemId", 1},
                        {"period", item["period"]},
                        {"receivableCents", item["receivableCents"]},
                        {"receivedCents", item["receivableCents"]},
                        {"payMethod", "现金"},
                        {"payDate", "2026-11-06"}}});
  auto rec = ok("ListFeeRecords", json::array({json::object()}))["list"][0];
  EXPECT_EQ(rec["receivableCents"], 22375);
  EXPECT_EQ(rec["receivedCents"], 22375);
  EXPECT_EQ(rec["adjustReason"], "");
  EXPECT_TRUE(ok("ListArrears", json::array({json::object()})).empty());
}

TEST_F(FeeApiTest, FeeExportWritesEveryFilteredRowWithYuanNumbers) {
  int64_t other = rows_->house("5", "", "101", 60);
  rows_->fee(house_, 1, "2026-10", 22375, 5000, "2026-10-20");
  rows_->fee(other, 2, "2026-11", 3000);
  rows_->exec(
      "UPDATE fee_record SET receipt_no = 'SF202610200001', cashier = '李', "
      "adjust_reason = '减免' WHERE house_id = ?",
      {house_});

  // Page 3 at one row per page would be empty with two records; the export ignores the paging and
  // writes both, plus the header row.
  auto wb = workbook("ExportFees", {{{"page", 3}, {"size", 1}}}, "fees.xlsx");
  EXPECT_EQ(dialogs_->suggested, "物业费收费台账.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"收费台账"}));
  ASSERT_EQ(wb["rows"].size(), 3u);
  json headers = json::array();
  for (const auto& c : wb["rows"][0]) headers.push_back(c[0]);
  EXPECT_EQ(headers, json({"房号", "业主", "联系电话", "收费项目", "费用期间", "应收金额(元)",
                           "实收金额(元)", "欠费金额(元)", "状态", "收费方式", "收费日期", "收据号",
                           "收费员", "调整原因"}));
  EXPECT_EQ(wb["rows"][1][0][0], "5栋101");  // newest first
  json row = wb["rows"][2];
  EXPECT_EQ(row[0][0], "3栋2单元1801");
  EXPECT_EQ(row[1][0], "王主");
  EXPECT_EQ(row[5], json({223.75, "n"}));
  EXPECT_EQ(row[6], json({50, "n"}));
  EXPECT_EQ(row[7], json({173.75, "n"}));
  // A record with the same amounts and period has the status 逾期 in ListArrears; the ledger export
  // shows 部分缴纳.
  EXPECT_EQ(row[8][0], "部分缴纳");
  EXPECT_EQ(row[11][0], "SF202610200001");
  EXPECT_EQ(row[13][0], "减免");

  auto filtered = workbook("ExportFees", {{{"building", "5"}}}, "five.xlsx");
  EXPECT_EQ(filtered["rows"].size(), 2u);
  dialogs_->answer = "";
  EXPECT_EQ(ok("ExportFees", json::array({json::object()})), "");
  EXPECT_TRUE(changes().empty());  // exports of fees write no log row
}

TEST_F(FeeApiTest, ArrearsAndItemExports) {
  rows_->fee(house_, 1, "2026-10", 25000);
  rows_->fee(house_, 3, "2026", 12000);
  auto wb = workbook("ExportArrears", json::array({json::object()}), "arrears.xlsx");
  EXPECT_EQ(dialogs_->suggested, "欠费催缴清单.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"欠费清单"}));
  // Both debts belong to one house and share a row: 25000 + 12000 cents make 370 yuan, and the
  // details are joined in one cell.
  ASSERT_EQ(wb["rows"].size(), 2u);
  json row = wb["rows"][1];
  EXPECT_EQ(row[0][0], "3栋2单元1801");
  EXPECT_EQ(row[2][0], "13800000002");
  EXPECT_EQ(row[3], json({370, "n"}));
  EXPECT_EQ(row[4], json({6, "n"}));
  EXPECT_EQ(row[5][0], "轻度");
  EXPECT_EQ(row[7][0], "物业服务费/2026-10 250.00元；垃圾清运费/2026 120.00元");

  // Id 6 is an existing item, so the sheet still has six items and a header. A disabled item is
  // exported too.
  ok("SaveFeeItem", {{{"id", 6},
                      {"name", "装修管理费"},
                      {"method", "按户"},
                      {"unitPriceCents", 50050},
                      {"cycle", "一次性"},
                      {"enabled", false},
                      {"remark", "装修备案时收取"}}});
  auto items = workbook("ExportFeeItems", json::array(), "items.xlsx");
  EXPECT_EQ(dialogs_->suggested, "收费项目.xlsx");
  EXPECT_EQ(items["sheets"], json::array({"收费项目"}));
  ASSERT_EQ(items["rows"].size(), 7u);
  EXPECT_EQ(items["rows"][1][2], json({2.5, "n"}));
  // The 500.5 cell keeps this literal an array: if each pair began with a string, nlohmann::json
  // would build an object instead.
  EXPECT_EQ(items["rows"][6], json({{"装修管理费", "s"},
                                    {"按户", "s"},
                                    {500.5, "n"},
                                    {"一次性", "s"},
                                    {"停用", "s"},
                                    {"装修备案时收取", "s"}}));
}

}  // namespace
