/*
 * Drives taking, voiding, closing and exporting payments through the app's operations and checks
 * the receipts, log rows and stored sums they leave. The fixture writes a house, its owner and two
 * open November fees straight into the database, so the log holds no rows for them. Tests then pay
 * against those fees, mostly through pay(), and read the outcome back from lists, the log or SQL.
 * Receipt numbers count up within the fixture's day, 2026-11-06, so the order of the payments in a
 * test decides the numbers it expects.
 */
#include <gtest/gtest.h>

#include "core/fee_fixture.h"
#include "core/store.h"
#include "support/export_fixture.h"

using namespace testing_support;
using nlohmann::json;

namespace {

class PaymentApiTest : public ExportAppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
    // Needs the database that start() opens, so it can't move above it.
    rows_ = std::make_unique<FeeRows>(**app_->db());
    house_ = rows_->house("1", "2", "501");
    rows_->owner(house_, "王芳", "13800000001");
    nov_ = rows_->fee(house_, 1, "2026-11", 50000);
    park_ = rows_->fee(house_, 2, "2026-11", 15000);
    app_->setDialogs(dialogs_);
  }
  // Puts all the lines into one payment of the fixture's house, so several fees share one receipt.
  // Each pair is a fee id and the cents paid towards it.
  json pay(std::vector<std::pair<int64_t, int64_t>> lines, const std::string& method = "现金") {
    json l = json::array();
    for (auto [fee, cents] : lines) l.push_back({{"feeId", fee}, {"amountCents", cents}});
    return ok("RecordPayment",
              json::array({{{"houseId", house_}, {"lines", l}, {"payMethod", method}}}));
  }
  // Drops the row that is there before a test makes its own calls.
  std::vector<std::string> changes() {
    auto all = logRows();
    return std::vector<std::string>(all.begin() + 1, all.end());
  }
  std::unique_ptr<FeeRows> rows_;
  int64_t house_ = 0, nov_ = 0, park_ = 0;
};

// A payment, a void and a day close each write their row, in the same commit as the change;
// a refused one writes none.
TEST_F(PaymentApiTest, PaymentsVoidsAndClosesAreLogged) {
  auto p = pay({{nov_, 30000}, {park_, 15000}});
  // The number is SF, the day and a counter of four digits. The two lines add up to 30000 + 15000
  // = 45000 cents.
  EXPECT_EQ(p["receiptNo"], "SF202611060001");
  EXPECT_EQ(p["cashier"], "系统管理员");
  EXPECT_EQ(p["amountCents"], 45000);
  // A payment without lines is refused.
  EXPECT_NE(err("RecordPayment", json::array({{{"houseId", house_}, {"payMethod", "现金"}}})), "");
  ok("VoidPayment", {p["id"], "收错金额"});
  EXPECT_EQ(err("VoidPayment", {p["id"], "再次作废"}), "该收款已作废");
  // The void freed the 30000 paid before, so the full 50000 is owed again. The voided receipt
  // keeps its number and this payment gets 0002.
  auto again = pay({{nov_, 50000}}, "微信");
  // An empty date closes today. The voided payment isn't counted, so the close covers one payment
  // of 500.00.
  auto close = ok("CloseDay", json::array({""}));
  EXPECT_EQ(close["count"], 1);
  ok("ReopenDay", {close["id"], "补录"});
  EXPECT_EQ(changes(),
            (std::vector<std::string>{
                "收款|1栋2单元501：物业服务费 2026-11、公共能耗分摊 2026-11|合计 450.00 元，收据号 "
                "SF202611060001|admin|管理员|成功",
                "作废收款|收据号 SF202611060001|金额 450.00 元，原因：收错金额|admin|管理员|成功",
                "收款|1栋2单元501：物业服务费 2026-11|合计 500.00 元，收据号 "
                "SF202611060002|admin|管理员|成功",
                "日结|日期 2026-11-06|收款 1 笔，合计 500.00 元|admin|管理员|成功",
                "撤销日结|日期 2026-11-06 收费员 系统管理员|原因：补录|admin|管理员|成功",
            }));
  // Newest first, with the voided payment kept in the history.
  auto history = ok("ListFeePayments", json::array({nov_}));
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["receiptNo"], again["receiptNo"]);
  EXPECT_EQ(history[1]["status"], "已作废");
  EXPECT_EQ(ok("GetPaymentReceipt", json::array({again["id"]}))["amountWords"], "伍佰元整");
}

// A payment is never stored without its log row: a log write that fails undoes the change,
// at the counter and in a paid registration alike.
TEST_F(PaymentApiTest, AFailingLogRowLeavesNoPayment) {
  // From here on each insert into op_log fails with the given message. The name no_log is what
  // AllowInserts uses below to lift this again.
  RefuseInserts(rows_->db(), "no_log", "op_log", "true", "日志已满");
  auto paid =
      call("RecordPayment", json::array({{{"houseId", house_},
                                          {"lines", {{{"feeId", nov_}, {"amountCents", 100}}}},
                                          {"payMethod", "现金"}}})
                                .dump());
  EXPECT_FALSE(paid.ok);
  EXPECT_EQ(paid.error, "写入操作日志失败：日志已满");
  EXPECT_EQ(paid.code, "Internal");
  // This registration would store a fee record, a payment and a log row in one go, so the failing
  // log row has to take the other two with it.
  auto registered = call("SaveFeeRecord", json::array({{{"houseId", house_},
                                                        {"itemId", 1},
                                                        {"period", "2026-12"},
                                                        {"receivableCents", 50000},
                                                        {"receivedCents", 50000},
                                                        {"payMethod", "现金"},
                                                        {"payDate", "2026-11-06"}}})
                                              .dump());
  EXPECT_EQ(registered.error, "写入操作日志失败：日志已满");
  EXPECT_EQ(rows_->scalar("SELECT COUNT(*) FROM payment"), 0);
  EXPECT_EQ(rows_->scalar("SELECT COUNT(*) FROM fee_record WHERE period = '2026-12'"), 0);
  // The fee's received sum must be back at 0 too, not just the payment gone.
  EXPECT_EQ(rows_->scalar("SELECT received_cents FROM fee_record WHERE id = ?", {nov_}), 0);

  // The same kind of payment goes through once logging works, so the refusals above came from the
  // log alone.
  AllowInserts(rows_->db(), "no_log", "op_log");
  pay({{nov_, 100}});
  EXPECT_EQ(rows_->scalar("SELECT COUNT(*) FROM payment"), 1);
}

// A cashier voids own payments of today; another cashier's or the administrator's are refused,
// and reopening a day is the administrator's alone.
TEST_F(PaymentApiTest, ACashierVoidsOnlyOwnPayments) {
  // Taken by the administrator before the switch. Both payments are of the same day and amount, so
  // the refusal below can only turn on who took them.
  auto admins = pay({{nov_, 100}});
  signInAs("zhao", "收费员");
  auto own = pay({{nov_, 100}});
  EXPECT_EQ(err("VoidPayment", {admins["id"], "录错"}), "只能作废本人当天的收款，请联系管理员");
  ok("VoidPayment", {own["id"], "录错"});
  auto close = ok("CloseDay", json::array({"2026-11-06"}));
  EXPECT_NE(err("ReopenDay", {close["id"], "补录"}), "");
  // The close is still in force after the refused reopening.
  EXPECT_EQ(ok("GetDayClose", json::array({json::object()}))["closeId"], close["id"]);
}

// A paid registration stores its payment; raising the received amount by an edit is a payment
// of the difference; lowering it is refused.
TEST_F(PaymentApiTest, RegistrationAndEditsTakePayments) {
  json in = {{"houseId", house_},        {"itemId", 3},           {"period", "2026"},
             {"receivableCents", 12000}, {"receivedCents", 5000}, {"payMethod", "现金"}};
  auto id = ok("SaveFeeRecord", json::array({in}));
  in["id"] = id;
  in["receivedCents"] = 12000;
  in["payMethod"] = "微信";
  // This number already belongs to the first payment. It is ignored and the edit's payment gets
  // the next one, 0002.
  in["receiptNo"] = "SF202611060001";
  ok("SaveFeeRecord", json::array({in}));
  auto history = ok("ListFeePayments", json::array({id}));
  ASSERT_EQ(history.size(), 2u);
  // The edit raises the received sum from 5000 to 12000, so the new payment is the difference of
  // 7000, with the edit's own pay method.
  EXPECT_EQ(history[0]["amountCents"], 7000);
  EXPECT_EQ(history[0]["payMethod"], "微信");
  EXPECT_EQ(history[0]["receiptNo"], "SF202611060002");
  EXPECT_EQ(history[1]["amountCents"], 5000);
  in["receivedCents"] = 2000;
  EXPECT_EQ(err("SaveFeeRecord", json::array({in})), "已收金额不能直接减少，请作废对应的收款记录");
  // Only the two November fees are left: the yearly fee is paid in full, and the refused lowering
  // to 2000 didn't reopen it.
  auto owing = ok("ListOwingFees", json::array({house_}));
  ASSERT_EQ(owing.size(), 2u);
  EXPECT_EQ(owing[0]["id"], nov_);
  EXPECT_EQ(owing[1]["id"], park_);
}

TEST_F(PaymentApiTest, ExportWritesEveryPaymentWithItsLines) {
  auto p = pay({{nov_, 30000}, {park_, 15000}});
  pay({{nov_, 100}}, "微信");
  ok("VoidPayment", {p["id"], "收错金额"});
  // An empty query exports voided payments as well, each as one row however many fees it covers.
  auto wb = workbook("ExportPayments", json::array({json::object()}), "payments.xlsx");
  EXPECT_EQ(dialogs_->suggested, "收款流水.xlsx");
  EXPECT_EQ(wb["sheets"], json::array({"收款流水"}));
  ASSERT_EQ(wb["rows"].size(), 3u);
  EXPECT_EQ(wb["rows"][0][0][0], "收据号");
  json row = wb["rows"][1];  // oldest first
  EXPECT_EQ(row[0][0], "SF202611060001");
  EXPECT_EQ(row[4][0], "物业服务费 2026-11、公共能耗分摊 2026-11");
  // Cents become a number in yuan: 45000 is written as 450. The void leaves the amount as it was
  // and shows in the status and reason columns.
  EXPECT_EQ(row[5], json({450, "n"}));
  EXPECT_EQ(row[8][0], "已作废");
  EXPECT_EQ(row[9][0], "收错金额");
  EXPECT_EQ(wb["rows"][2][6][0], "微信");
  // The filter drops the voided payment, leaving the header and one row.
  auto valid = workbook("ExportPayments", {{{"status", "有效"}}}, "valid.xlsx");
  EXPECT_EQ(valid["rows"].size(), 2u);
}

}  // namespace
