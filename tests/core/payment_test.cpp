/*
 * Checks that money taken, voided and closed by day agrees with the fee records, lists, receipts
 * and monthly figures. Most tests add houses and fees through FeeRows, take money through take(),
 * and compare amounts in cents. Fee records hold totals that must follow from their valid
 * payments, which expectInStep() recomputes after each step of a long sequence. The clock starts
 * at 2026-11-06 08:30:15, and this day decides default pay dates, receipt numbers and who may
 * still void. The last test builds an older database file itself and opens it twice.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/dashboard.h"
#include "core/fee.h"
#include "core/fee_fixture.h"
#include "core/payment.h"
#include "core/schema.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// Two ordinary cashiers are needed because voiding and day closing depend on whose payment it is.
// The administrator is used for what they may not do, such as voiding after a close.
const core::Cashier kZhao{.id = 7, .name = "赵收银"};
const core::Cashier kQian{.id = 8, .name = "钱收银"};
const core::Cashier kAdmin{.id = 1, .name = "系统管理员", .admin = true};

class PaymentTest : public StoreTest {
 protected:
  // Built on first use, so the test that prepares its own older file can run without opening the
  // fixture's store through it.
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  // Amounts are in cents, one line per fee record. An empty date means today and an empty number
  // has one generated, so tests pass them only where they matter.
  core::Result<core::Payment> take(const core::Cashier& who, int64_t house,
                                   std::vector<core::PaymentLineInput> lines,
                                   const std::string& method = "现金", const std::string& date = "",
                                   const std::string& no = "") {
    return core::RecordPayment(store(), who,
                               {.houseId = house,
                                .lines = std::move(lines),
                                .payMethod = method,
                                .payDate = date,
                                .receiptNo = no});
  }
  // On an error this returns an empty record after noting the failure, so the comparisons that
  // follow fail too instead of reading a missing value.
  core::FeeRecord record(int64_t id) {
    auto r = core::GetFeeRecord(store(), id);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r.value_or(core::FeeRecord{});
  }
  // A record's stored payment fields against its valid payments: received is their sum,
  // method and date the latest's, the receipt number the first's, the status derived.
  void expectInStep(int64_t feeId, const std::string& step) {
    // Rebuilds the stored fields from the payments alone, so it can be called after any kind of
    // change. With no valid payment left, the method, date and receipt number must be empty and
    // the sum 0.
    auto f = record(feeId);
    auto all = core::ListFeePayments(store(), feeId);
    ASSERT_TRUE(all);
    std::vector<core::Payment> valid;
    // ListFeePayments gives the newest first. Reading it backwards and then sorting stably by pay
    // date keeps registration order within a day, so front() is the first payment and back() the
    // latest.
    for (auto it = all->rbegin(); it != all->rend(); ++it)
      if (it->status == core::kPaymentValid) valid.push_back(*it);
    std::stable_sort(valid.begin(), valid.end(),
                     [](const auto& a, const auto& b) { return a.payDate < b.payDate; });
    int64_t sum = 0;
    // A payment may cover several records, so its total can't be used here: of 16000 paid for two
    // items, just the lines of this record count.
    for (const auto& p : valid)
      for (const auto& l : p.lines)
        if (l.feeId == feeId) sum += l.amountCents;
    EXPECT_EQ(f.receivedCents, sum) << step;
    EXPECT_EQ(f.payMethod, valid.empty() ? "" : valid.back().payMethod) << step;
    EXPECT_EQ(f.payDate, valid.empty() ? "" : valid.back().payDate) << step;
    EXPECT_EQ(f.receiptNo, valid.empty() ? "" : valid.front().receiptNo) << step;
    // Compares the status column with the one GetFeeRecord returned, so a stale stored status
    // shows up even if the returned one is right.
    EXPECT_EQ(rows().text("SELECT status FROM fee_record WHERE id = ?", {feeId}), f.status) << step;
  }
  std::unique_ptr<FeeRows> rows_;
};

// The cashier: ¥500 owed, ¥300 cash on 11-06, ¥200 WeChat on 12-06; then several
// items at once, a void, a payment again and a changed receivable. After every step each
// record is in step with its payments.
TEST_F(PaymentTest, RecordsStayInStepWithTheirPaymentsThroughEverySequence) {
  int64_t h = rows().house("1", "2", "501");
  int64_t nov = rows().fee(h, 1, "2026-11", 50000);
  int64_t park = rows().fee(h, 2, "2026-11", 15000);
  int64_t water = rows().fee(h, 3, "2026-11", 3000);
  std::vector<int64_t> all = {nov, park, water};
  // Filled by the first three steps, so ids[0] is the first cash payment and ids[2] the one for
  // two items. Steps added or moved before the voids would shift these positions.
  std::vector<int64_t> ids;
  struct Step {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"pay 300 cash",
       [&] {
         auto p = take(kZhao, h, {{nov, 30000}}, "现金", "2026-11-06");
         ASSERT_TRUE(p) << p.error().message;
         EXPECT_EQ(p->receiptNo, "SF202611060001");
         ids.push_back(p->id);
       }},
      {"pay the other 200 by WeChat a month later",
       [&] {
         auto p = take(kZhao, h, {{nov, 20000}}, "微信", "2026-12-06");
         ASSERT_TRUE(p) << p.error().message;
         // The count restarts with each pay date, so the first payment dated 2026-12-06 gets 0001
         // although another payment already has 0001 for 2026-11-06.
         EXPECT_EQ(p->receiptNo, "SF202612060001");
         ids.push_back(p->id);
         auto f = record(nov);
         EXPECT_EQ(f.status, "已结清");
         EXPECT_EQ(f.payMethod, "微信");
         EXPECT_EQ(f.receiptNo, "SF202611060001");  // the first payment's
       }},
      {"pay two items at once",
       [&] {
         auto p = take(kQian, h, {{park, 15000}, {water, 1000}}, "支付宝", "2026-11-07");
         ASSERT_TRUE(p) << p.error().message;
         EXPECT_EQ(p->amountCents, 16000);
         EXPECT_EQ(p->lines.size(), 2u);
         EXPECT_EQ(p->items, "公共能耗分摊 2026-11、垃圾清运费 2026-11");
         ids.push_back(p->id);
       }},
      {"void the first payment",
       [&] {
         // Of 50000 paid, 30000 is taken back, which leaves 20000. The December payment is now the
         // first valid one, so the record takes over its receipt number.
         auto v = core::VoidPayment(store(), kAdmin, ids[0], "收款金额录错");
         ASSERT_TRUE(v) << v.error().message;
         auto f = record(nov);
         EXPECT_EQ(f.receivedCents, 20000);
         EXPECT_EQ(f.receiptNo, "SF202612060001");
         EXPECT_EQ(f.status, "部分缴纳");
       }},
      {"void the two-item payment",
       [&] { ASSERT_TRUE(core::VoidPayment(store(), kAdmin, ids[2], "重复收款")); }},
      {"pay again",
       [&] {
         // The voids have freed exactly these amounts: nov owes 50000 - 20000 = 30000 again, and
         // water its full 3000.
         auto p = take(kZhao, h, {{nov, 30000}, {water, 3000}}, "现金", "2026-11-06");
         ASSERT_TRUE(p) << p.error().message;
         // The voided number stays reserved.
         EXPECT_EQ(p->receiptNo, "SF202611060002");
       }},
      {"edit one receivable, raise another",
       [&] {
         // The received amount repeats the 50000 already paid, and the payment fields are blank.
         // The edit must neither add a payment nor wipe the method, date and number; the total of
         // 4 further down confirms the first.
         auto r = core::SaveFeeRecord(store(), "钱收银", "SF",
                                      {nov, h, 1, "2026-11", 50000, 50000, "", "", "", ""});
         ASSERT_TRUE(r) << r.error().message;
         // Its payment has been voided, so raising the receivable from 15000 to 20000 leaves the
         // whole 20000 owing.
         auto raised = core::SaveFeeRecord(
             store(), "钱收银", "SF", {park, h, 2, "2026-11", 20000, 0, "", "", "", "车位调价"});
         ASSERT_TRUE(raised) << raised.error().message;
         EXPECT_EQ(record(park).arrearsCents, 20000);
       }},
  };
  for (const auto& s : steps) {
    // The three records are compared after each step, including those the step did not touch, so a
    // side effect on a neighbour is noticed where it happens.
    s.run();
    for (int64_t f : all) expectInStep(f, s.name);
  }
  auto list = core::ListPayments(store(), {});
  ASSERT_TRUE(list);
  // Voided payments stay in the list and its total, but the summary counts them apart: two valid
  // ones of 20000 and 33000, two voided ones of 30000 and 16000.
  EXPECT_EQ(list->total, 4);
  EXPECT_EQ(list->summary.count, 2);
  EXPECT_EQ(list->summary.amountCents, 20000 + 33000);
  EXPECT_EQ(list->summary.voidedCount, 2);
  EXPECT_EQ(list->summary.voidedCents, 30000 + 16000);
  // The list reads every payment's lines at once; each row carries its own, as read alone.
  for (const auto& p : list->list) {
    // Guards against lines being handed to the wrong payment when they are read in bulk.
    auto one = core::GetPayment(store(), p.id);
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(p.items, one->items) << p.receiptNo;
    EXPECT_EQ(p.lines.size(), one->lines.size()) << p.receiptNo;
  }
}

TEST_F(PaymentTest, RefusesBadPaymentsAndStoresNothing) {
  int64_t h = rows().house("1", "", "101");
  int64_t other = rows().house("1", "", "102");
  int64_t owing = rows().fee(h, 1, "2026-11", 20000, 5000, "2026-11-01");
  int64_t settled = rows().fee(h, 2, "2026-11", 3000, 3000, "2026-11-01");
  int64_t theirs = rows().fee(other, 1, "2026-11", 20000);
  // This leaves 20000 - 5000 - 100 = 14900 owing and uses up the number SJ-1, which the cases
  // below depend on.
  ASSERT_TRUE(take(kZhao, h, {{owing, 100}}, "现金", "2026-11-06", "SJ-1"));
  struct Case {
    int64_t house;
    std::vector<core::PaymentLineInput> lines;
    // 14901 is one cent over what is owed. Where a good line stands beside a settled or foreign
    // one, the whole payment is refused, and the good line is not booked on its own.
    const char *method, *date, *no, *message;
  } cases[] = {
      {0, {{owing, 100}}, "现金", "", "", "请选择房屋"},
      {h, {}, "现金", "", "", "请选择要收款的费用"},
      {h, {{owing, 0}}, "现金", "", "", "本次收款金额必须大于 0"},
      {h, {{owing, -5}}, "现金", "", "", "本次收款金额必须大于 0"},
      {h, {{owing, 100}, {owing, 200}}, "现金", "", "", "同一笔费用不能重复收款"},
      {h, {{owing, 100}}, " ", "", "", "请选择收费方式"},
      {h,
       {{owing, 100}},
       "现金",
       "2026-02-30",
       "",
       "收费日期格式不正确，应为 年-月-日，例如 2026-11-06"},
      {h,
       {{owing, 14901}},
       "现金",
       "",
       "",
       "本次收款不能超过欠费金额 ¥149.00（物业服务费 2026-11）"},
      {h, {{owing, 100}, {settled, 100}}, "现金", "", "", "公共能耗分摊 2026-11 已结清，无需收款"},
      {h, {{owing, 100}, {theirs, 100}}, "现金", "", "", "收费记录不存在或不属于该房屋"},
      {h, {{999, 100}}, "现金", "", "", "收费记录不存在或不属于该房屋"},
      {h, {{owing, 100}}, "现金", "", " SJ-1 ", "收据号已被使用：SJ-1"},
  };
  for (const auto& c : cases) {
    auto r = take(kZhao, c.house, c.lines, c.method, c.date, c.no);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  // Payments brought over from a fee's own received amount carry that fee's id in source_fee_id.
  // Filtering on 0 leaves those taken as payments, here SJ-1 alone.
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM payment WHERE source_fee_id = 0"), 1);
  EXPECT_EQ(record(owing).receivedCents, 5100);
  // Exactly what is owed is accepted.
  ASSERT_TRUE(take(kZhao, h, {{owing, 14900}}));
  EXPECT_EQ(record(owing).status, "已结清");
}

TEST_F(PaymentTest, WhoMayVoidWhat) {
  int64_t h = rows().house("1", "", "101");
  int64_t f = rows().fee(h, 1, "2026-11", 100000);
  auto pay = [&](const core::Cashier& who) {
    auto p = take(who, h, {{f, 100}});
    EXPECT_TRUE(p) << (p ? "" : p.error().message);
    return p ? p->id : 0;
  };
  int64_t zhaosToday = pay(kZhao);
  int64_t qiansToday = pay(kQian);
  int64_t zhaosEarlier = pay(kZhao);
  // Only the registration time moves to the day before; the pay date is still today. Zhao is
  // refused below, so "the same day" goes by when the payment was registered.
  rows().exec("UPDATE payment SET created_at = '2026-11-05 17:00:00' WHERE id = ?", {zhaosEarlier});
  // Read before the fee is added, because the 5000 it comes with becomes a payment of its own,
  // which takes the next id.
  int64_t broughtOver = rows().scalar("SELECT MAX(id) FROM payment") + 1;
  rows().fee(h, 2, "2026-10", 5000, 5000, "2026-10-08");  // a brought-over payment

  struct Case {
    core::Cashier who;
    int64_t payment;
    const char* reason;
    const char* message;  // "" = voided
  } cases[] = {
      {kZhao, zhaosToday, "  ", "请填写作废原因"},
      {kZhao, 999, "录错", "收款记录不存在"},
      {kZhao, qiansToday, "录错", "只能作废本人当天的收款，请联系管理员"},
      {kZhao, zhaosEarlier, "录错", "只能作废本人当天的收款，请联系管理员"},
      {kZhao, broughtOver, "录错", "只能作废本人当天的收款，请联系管理员"},
      {kZhao, zhaosToday, "录错", ""},
      {kZhao, zhaosToday, "录错", "该收款已作废"},
      {kAdmin, zhaosEarlier, "收错户", ""},
      {kAdmin, broughtOver, "期初数据有误", ""},
  };
  for (const auto& c : cases) {
    auto r = core::VoidPayment(store(), c.who, c.payment, c.reason);
    // An empty expected message marks a void that must succeed, and the result then has to name
    // who did it.
    if (*c.message == 0) {
      ASSERT_TRUE(r) << c.payment << " " << r.error().message;
      EXPECT_EQ(r->status, "已作废");
      EXPECT_EQ(r->voidBy, c.who.name);
    } else {
      ASSERT_FALSE(r) << c.payment << " " << c.message;
      EXPECT_EQ(r.error().message, c.message);
    }
  }
  auto voided = core::GetPayment(store(), zhaosToday);
  ASSERT_TRUE(voided);
  EXPECT_EQ(voided->voidReason, "录错");
  EXPECT_EQ(voided->voidTime, "2026-11-06 08:30:15");
  // Voided payments stay listed; the record counts only Qian's 100.
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM payment"), 4);
  EXPECT_EQ(record(f).receivedCents, 100);

  // A closed day: only the administrator voids.
  int64_t late = pay(kZhao);
  ASSERT_TRUE(core::CloseDay(store(), kQian, ""));
  ASSERT_TRUE(core::CloseDay(store(), kZhao, ""));
  auto closed = core::VoidPayment(store(), kZhao, late, "录错");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "该日已日结，只有管理员可以作废");
  EXPECT_TRUE(core::VoidPayment(store(), kAdmin, late, "日结后发现录错"));
}

// Zhao's day is 10000 + 3000 in cash and 500 by WeChat, 13500 in three payments. The voided 2000
// is counted apart, Qian's 7000 belongs to her own day, and the 900 dated 2026-11-05 stays out
// although it was registered today: a close goes by pay date.
TEST_F(PaymentTest, DayCloseCountsTheCashiersDayAndLocksIt) {
  int64_t h = rows().house("1", "", "101");
  int64_t f = rows().fee(h, 1, "2026-11", 100000);
  ASSERT_TRUE(take(kZhao, h, {{f, 10000}}, "现金"));
  auto voided = take(kZhao, h, {{f, 2000}}, "微信");
  ASSERT_TRUE(voided);
  ASSERT_TRUE(take(kZhao, h, {{f, 3000}}, "现金"));
  ASSERT_TRUE(take(kZhao, h, {{f, 500}}, "微信"));
  ASSERT_TRUE(take(kQian, h, {{f, 7000}}, "现金"));
  ASSERT_TRUE(take(kZhao, h, {{f, 900}}, "现金", "2026-11-05"));
  ASSERT_TRUE(core::VoidPayment(store(), kZhao, voided->id, "录错"));

  auto day = core::GetDayClose(store(), kZhao, {});
  ASSERT_TRUE(day) << day.error().message;
  EXPECT_EQ(day->date, "2026-11-06");
  EXPECT_EQ(day->cashier, "赵收银");
  EXPECT_EQ(day->count, 3);
  EXPECT_EQ(day->amountCents, 13500);
  ASSERT_EQ(day->methods.size(), 2u);
  // WeChat comes first although cash was taken earlier and brought in more, so the methods are
  // sorted neither by amount nor by first use.
  EXPECT_EQ(day->methods[0].method, "微信");
  EXPECT_EQ(day->methods[0].amountCents, 500);
  EXPECT_EQ(day->methods[1].method, "现金");
  EXPECT_EQ(day->methods[1].count, 2);
  EXPECT_EQ(day->methods[1].amountCents, 13000);
  EXPECT_EQ(day->voidedCount, 1);
  EXPECT_EQ(day->voidedCents, 2000);
  EXPECT_EQ(day->payments.size(), 4u);  // the voided one listed too, oldest first
  EXPECT_EQ(day->firstReceiptNo, "SF202611060001");
  // Zhao's fourth payment of the day. The range runs over voided payments too, so the number of
  // the 2000 lies within it.
  EXPECT_EQ(day->lastReceiptNo, "SF202611060004");
  // A day that has not been closed has no close row to refer to, which is shown as 0.
  EXPECT_EQ(day->closeId, 0);

  auto closed = core::CloseDay(store(), kZhao, "2026-11-06");
  ASSERT_TRUE(closed) << closed.error().message;
  EXPECT_EQ(closed->amountCents, 13500);
  EXPECT_EQ(closed->methods.size(), 2u);
  EXPECT_EQ(closed->status, "已日结");
  auto again = core::CloseDay(store(), kZhao, "2026-11-06");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "您已完成 2026-11-06 的日结");
  auto future = core::CloseDay(store(), kZhao, "2026-11-07");
  ASSERT_FALSE(future);
  EXPECT_EQ(future.error().message, "不能对今天之后的日期日结");

  // Later payments of that day are refused for Zhao alone; another day or cashier goes on.
  auto refused = take(kZhao, h, {{f, 100}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "您已完成 2026-11-06 的日结，不能再登记该日的收款");
  // A fee saved with 100 already received would book a payment for today, so it has to meet the
  // same lock as take(). Otherwise the closed day could still grow by this route.
  auto registration =
      core::SaveFeeRecord(store(), kZhao, "SF", {0, h, 2, "2026-11", 100, 100, "现金", "", "", ""});
  ASSERT_FALSE(registration);
  EXPECT_EQ(registration.error().message, refused.error().message);
  EXPECT_TRUE(take(kQian, h, {{f, 100}}));
  // The lock holds for one cashier and one pay date, so Zhao can still register money for
  // 2026-11-05 while 2026-11-06 is closed.
  EXPECT_TRUE(take(kZhao, h, {{f, 100}}, "现金", "2026-11-05"));

  // Reopened by the administrator with a reason: Zhao may take and close again.
  auto noReason = core::ReopenDay(store(), kAdmin, closed->id, " ");
  ASSERT_FALSE(noReason);
  EXPECT_EQ(noReason.error().message, "请填写撤销原因");
  // Reopening keeps the close and marks it 已撤销 with its reason. That is why a second attempt on
  // the same id is refused.
  auto reopened = core::ReopenDay(store(), kAdmin, closed->id, "补录一笔现金");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->status, "已撤销");
  EXPECT_FALSE(core::ReopenDay(store(), kAdmin, closed->id, "再撤销"));
  EXPECT_TRUE(take(kZhao, h, {{f, 100}}));
  auto second = core::CloseDay(store(), kZhao, "");
  ASSERT_TRUE(second);
  // The three valid payments from before plus the 100 taken after reopening. The refused attempts
  // left nothing behind.
  EXPECT_EQ(second->count, 4);
  auto closes = core::ListDayCloses(store(), {.cashier = "赵收银"});
  ASSERT_TRUE(closes);
  // Closing again adds a second row instead of reviving the first, and the newer one is listed
  // first.
  EXPECT_EQ(closes->total, 2);
  EXPECT_EQ(closes->list[0].status, "已日结");
  EXPECT_EQ(closes->list[1].reopenReason, "补录一笔现金");
}

TEST_F(PaymentTest, ListFiltersAndSummaryPerMethod) {
  int64_t a = rows().house("3", "2", "1801");
  int64_t b = rows().house("12", "1", "101");
  rows().owner(a, "王芳", "13800000001");
  int64_t fa = rows().fee(a, 1, "2026-11", 100000);
  int64_t fb = rows().fee(b, 1, "2026-11", 100000);
  ASSERT_TRUE(take(kZhao, a, {{fa, 1000}}, "现金", "2026-11-01"));
  ASSERT_TRUE(take(kQian, b, {{fb, 2000}}, "微信", "2026-11-03"));
  auto v = take(kZhao, b, {{fb, 4000}}, "现金", "2026-11-06", "SD-77");
  ASSERT_TRUE(v);
  // Voided while it is still Zhao's own payment of today. It stays in the lists below but drops
  // out of the valid sums.
  ASSERT_TRUE(core::VoidPayment(store(), kZhao, v->id, "录错"));
  // Reduces a page to its receipt numbers, so one comparison covers both the filter and the
  // newest-first order.
  auto receipts = [&](core::PaymentQuery q) {
    auto r = core::ListPayments(store(), q);
    EXPECT_TRUE(r);
    std::vector<std::string> out;
    for (const auto& p : r->list) out.push_back(p.receiptNo);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(receipts({}), (V{"SD-77", "SF202611030001", "SF202611010001"}));
  // The keyword is matched against building, unit and room joined, so 3, 2 and 1801 become 321801.
  // It also searches the owner's name and the receipt number, the latter ignoring case.
  EXPECT_EQ(receipts({.keyword = "321801"}), V{"SF202611010001"});
  EXPECT_EQ(receipts({.keyword = "王芳"}), V{"SF202611010001"});
  EXPECT_EQ(receipts({.keyword = "sd-7"}), V{"SD-77"});
  EXPECT_EQ(receipts({.building = " 12 "}), (V{"SD-77", "SF202611030001"}));
  EXPECT_EQ(receipts({.cashier = "赵收银"}), (V{"SD-77", "SF202611010001"}));
  EXPECT_EQ(receipts({.method = "微信"}), V{"SF202611030001"});
  EXPECT_EQ(receipts({.from = "2026-11-02", .to = "2026-11-05"}), V{"SF202611030001"});
  EXPECT_EQ(receipts({.status = "已作废"}), V{"SD-77"});
  // An unknown status matches nothing; it is not treated as no filter.
  EXPECT_EQ(receipts({.status = "其他"}), V{});
  EXPECT_EQ(receipts({.page = 2, .size = 2}), V{"SF202611010001"});

  // The page holds one payment, but the summary covers the three that match: 1000 + 2000 = 3000
  // valid and 4000 voided. The voided cash is also left out of the cash line, which stays at 1000.
  auto all = core::ListPayments(store(), {.page = 1, .size = 1});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->total, 3);
  EXPECT_EQ(all->summary.count, 2);
  EXPECT_EQ(all->summary.amountCents, 3000);
  ASSERT_EQ(all->summary.methods.size(), 2u);
  EXPECT_EQ(all->summary.methods[0].method, "微信");
  EXPECT_EQ(all->summary.methods[1].amountCents, 1000);
  EXPECT_EQ(all->summary.voidedCents, 4000);
  auto names = core::PaymentCashiers(store());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (V{"赵收银", "钱收银"}));

  // The fee list's pay-date range reads payments too: a voided payment's day matches nothing.
  auto fees = core::ListFeeRecords(store(), {.from = "2026-11-06", .to = "2026-11-06"});
  ASSERT_TRUE(fees);
  EXPECT_EQ(fees->total, 0);
}

TEST_F(PaymentTest, ReceiptOfOnePaymentListsItsOwnLines) {
  int64_t h = rows().house("1", "2", "501");
  rows().owner(h, "王芳", "13800000001");
  int64_t nov = rows().fee(h, 1, "2026-11", 50000);
  int64_t park = rows().fee(h, 2, "2026-11", 15000);
  ASSERT_TRUE(take(kZhao, h, {{nov, 30000}}));
  auto second = take(kZhao, h, {{nov, 10000}, {park, 15000}}, "微信");
  ASSERT_TRUE(second);
  // The first payment on the same record must not appear on this receipt: its lines are 10000 and
  // 15000, which make 25000, or 250 yuan in words.
  auto r = core::GetPaymentReceipt(store(), second->id);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->receiptNo, "SF202611060002");
  EXPECT_EQ(r->roomText, "1栋2单元501");
  EXPECT_EQ(r->payer, "王芳");
  ASSERT_EQ(r->lines.size(), 2u);
  EXPECT_EQ(r->lines[0].itemName, "物业服务费");
  EXPECT_EQ(r->lines[0].amountCents, 10000);
  EXPECT_EQ(r->lines[1].period, "2026-11");
  EXPECT_EQ(r->amountCents, 25000);
  EXPECT_EQ(r->amountWords, "贰佰伍拾元整");
  EXPECT_EQ(r->payMethod, "微信");
  // Counted over the records on this receipt: nov has 50000 - 30000 - 10000 = 10000 left and park
  // nothing.
  EXPECT_EQ(r->owingAfterCents, 10000);
  EXPECT_EQ(r->status, "有效");
  // A voided payment still has a receipt, which then shows the void and its reason.
  ASSERT_TRUE(core::VoidPayment(store(), kZhao, second->id, "金额有误"));
  auto v = core::GetPaymentReceipt(store(), second->id);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->status, "已作废");
  EXPECT_EQ(v->voidReason, "金额有误");
  EXPECT_FALSE(core::GetPaymentReceipt(store(), 999));
}

// A house's owing records come oldest first by the day each period ends, whatever their text
// order; a settled one is not among them.
TEST_F(PaymentTest, OwingRecordsComeByTheEndOfTheirPeriod) {
  // The records are added out of order on purpose. By end day they run 2026-10-15, 2026-10-31,
  // then 2026-12-31 twice, and the period 2026-11月, which has no readable end, comes last. Sorted
  // as text, "2026" would come first.
  int64_t h = rows().house("1", "", "101");
  int64_t year = rows().fee(h, 3, "2026", 12000);
  int64_t odd = rows().fee(h, 1, "2026-11月", 100);
  int64_t quarter = rows().fee(h, 2, "2026Q4", 9000);
  int64_t oct = rows().fee(h, 1, "2026-10", 100);
  rows().fee(h, 1, "2026-09", 100, 100, "2026-09-05");
  int64_t once = rows().fee(h, 6, "2026-10-15", 50000);
  auto owing = core::ListOwingFees(store(), h);
  ASSERT_TRUE(owing);
  std::vector<int64_t> ids;
  for (const auto& f : *owing) ids.push_back(f.id);
  // The quarter and the year both end on 12-31: registration order between them.
  EXPECT_EQ(ids, (std::vector<int64_t>{once, oct, year, quarter, odd}));
}

// Money collected counts on each payment's own day: November keeps the ¥300 of 11-06 after the
// ¥200 of 12-06, and a voided payment counts nowhere.
TEST_F(PaymentTest, CollectionFiguresReadPaymentsByTheirDate) {
  int64_t h = rows().house("1", "2", "501");
  int64_t nov = rows().fee(h, 1, "2026-11", 50000);
  ASSERT_TRUE(take(kZhao, h, {{nov, 30000}}, "现金", "2026-11-06"));
  ASSERT_TRUE(take(kZhao, h, {{nov, 20000}}, "微信", "2026-12-06"));
  auto d = core::ReadDashboard(store());
  EXPECT_EQ(d.monthReceivedCents, 30000);
  auto trend = core::CollectionTrend(store());
  ASSERT_TRUE(trend);
  EXPECT_EQ(trend->back().month, "2026-11");
  EXPECT_EQ(trend->back().receivedCents, 30000);
  // Moving the clock makes December the current month without touching a payment. The figures must
  // now pick up the 20000 dated 2026-12-06.
  clock_->set(At(2026, 12, 10, 9));
  EXPECT_EQ(core::ReadDashboard(store()).monthReceivedCents, 20000);
  auto december = core::CollectionTrend(store());
  ASSERT_TRUE(december);
  EXPECT_EQ(december->back().receivedCents, 20000);
  // December is the last entry and November the one before it, at index 10, so the trend spans
  // twelve months. November keeps its 30000 even though the record was settled in December.
  EXPECT_EQ((*december)[10].receivedCents, 30000);
}

// An older database: fee records carry their totals and there is no payment table. Opening it
// brings every record with money received over as one payment of one line, once.
TEST_F(PaymentTest, OlderDatabaseGainsOneBroughtOverPaymentPerPaidRecord) {
  SKIP_ON_SERVER();  // an older SQLite file
  // The file has to be in place before open() runs, or a new database would be created and there
  // would be nothing to bring over.
  std::filesystem::create_directories(dir_.path() / "data");
  auto path = dir_.path() / "data" / "hollenby.db";
  {
    core::sql::Db db;
    ASSERT_TRUE(db.open(path.string()));
    for (auto stmt : core::SchemaStatements()) {
      std::string text(stmt);
      // Leaves out each schema statement that mentions payments or day closes, indexes included,
      // which gives a database from before those tables.
      if (text.find("payment") != std::string::npos || text.find("day_close") != std::string::npos)
        continue;
      ASSERT_TRUE(db.exec(text)) << text;
    }
    // The ids are the first in their tables, so house 1, item 1 and records 1 to 3 can be written
    // out. Record 3 has received nothing and must not gain a payment.
    ASSERT_TRUE(db.exec(
        "INSERT INTO house(building_no, unit_no, room_no, created_at) VALUES ('1', '', '101', "
        "'2026-01-01 00:00:00');"
        "INSERT INTO fee_item(name, created_at) VALUES ('物业费', '2026-01-01 00:00:00');"
        "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, received_cents, "
        "pay_method, pay_date, cashier, receipt_no, status, created_at, updated_at) VALUES "
        "(1, 1, '2026-09', 50000, 50000, '现金', '2026-09-03', '老会计', 'SF202609030001', "
        "'已结清', '2026-09-01 08:00:00', '2026-09-03 10:00:00'),"
        "(1, 1, '2026-10', 50000, 20000, '微信', '2026-10-05', '老会计', 'SF202610050001', "
        "'部分缴纳', '2026-10-01 08:00:00', '2026-10-05 10:00:00'),"
        "(1, 1, '2026-11', 50000, 0, '', '', '', '', '未缴纳', '2026-11-01 08:00:00', "
        "'2026-11-01 08:00:00')"));
    // Two records typed with one number: history as it stands.
    ASSERT_TRUE(db.exec("UPDATE fee_record SET receipt_no = 'SF202609030001' WHERE id = 2"));
  }
  // The second round opens the file that is already converted and proves that nothing is brought
  // over twice. Its counts are one higher because of the payment the first round adds and voids.
  for (int start = 0; start < 2; ++start) {
    auto s = open();
    ASSERT_TRUE(s);
    core::sql::Db db;
    ASSERT_TRUE(db.open(s->DBPath));
    // A failed query gives -1, which none of the expected values equals, so it can't pass for an
    // empty table.
    auto n = [&](const char* q) { return core::sql::scalarInt(db, q).value_or(-1); };
    EXPECT_EQ(n("SELECT COUNT(*) FROM payment"), 2 + start) << start;
    EXPECT_EQ(n("SELECT COUNT(*) FROM payment_line"), 2 + start) << start;
    // 50000 + 20000 from the two paid records. The condition leaves out the payments this loop
    // adds, so the sum is the same in both rounds.
    EXPECT_EQ(n("SELECT SUM(amount_cents) FROM payment WHERE source_fee_id > 0"), 70000);
    EXPECT_EQ(n("SELECT version FROM schema_version"), core::Migrations().back().version);
    auto brought = core::ListFeePayments(*s, 2);
    ASSERT_TRUE(brought);
    ASSERT_EQ(brought->size(), 1u + start);  // newest first: the brought-over one last
    EXPECT_TRUE(brought->back().broughtOver);
    EXPECT_EQ(brought->back().payMethod, "微信");
    EXPECT_EQ(brought->back().payDate, "2026-10-05");
    EXPECT_EQ(brought->back().cashier, "老会计");
    EXPECT_EQ(brought->back().receiptNo, "SF202609030001");
    // The records read as before, and a new payment continues the count.
    auto f = core::GetFeeRecord(*s, 2);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->receivedCents, 20000);
    // Pays exactly the 50000 - 20000 = 30000 that record 2 still owes. The void below takes it
    // back, without which the second round would find nothing owing and a different received
    // amount.
    auto p = core::RecordPayment(
        *s, kZhao,
        {.houseId = 1, .lines = {{2, 30000}}, .payMethod = "现金", .payDate = "2026-09-03"});
    ASSERT_TRUE(p) << p.error().message;
    // The two payments brought over share number 0001 but count as two, so the next one is 0003.
    // In the second round the voided 0003 is still reserved, which gives 0004.
    EXPECT_EQ(p->receiptNo, "SF20260903000" + std::to_string(3 + start));
    ASSERT_TRUE(core::VoidPayment(*s, kAdmin, p->id, "测试"));
  }
}

}  // namespace
