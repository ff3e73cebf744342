/*
 * Tests single fee records from registration to receipt: validation, receipt numbers, status,
 * edits, payments, lists, filters, paging and the export cursor. FeeTest starts with an empty
 * record table and saves through pay() or SaveFeeRecord, then reads the outcome back with record()
 * or raw SQL. FeeListTest adds four fixed records in its SetUp and checks what the list functions
 * make of them. Dates and numbers such as SF202611060001 depend on the fixture's clock standing at
 * 2026-11-06. Money is in cents, and a payment is kept apart from the record it pays, joined by
 * payment_line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "core/bounds.h"
#include "core/dict.h"
#include "core/fee.h"
#include "core/fee_fixture.h"
#include "core/fee_item.h"
#include "core/fee_rules.h"
#include "core/period.h"
#include "core/schema.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class FeeTest : public StoreTest {
 protected:
  FeeRows& rows() {
    if (!rows_) rows_ = std::make_unique<FeeRows>(store());
    return *rows_;
  }
  // A paid registration on the fixture's day (2026-11-06) unless told otherwise.
  core::Result<int64_t> pay(int64_t house, int64_t item, const std::string& period,
                            int64_t receivable, int64_t received,
                            const std::string& method = "现金", const std::string& receiptNo = "",
                            const std::string& payDate = "", const std::string& prefix = "SF") {
    // Id 0 registers a new record and the result is its id. An empty pay date or receipt number
    // leaves it to the save to fill them in when money is received.
    return core::SaveFeeRecord(
        store(), "张会计", prefix,
        {0, house, item, period, receivable, received, method, payDate, receiptNo, ""});
  }
  // Searches the unfiltered list on its default page, so the tests see a row with the fields the
  // list derives. An unknown id fails the test and gives a default record back.
  core::FeeRecord record(int64_t id) {
    auto all = core::ListFeeRecords(store(), {});
    EXPECT_TRUE(all);
    for (const auto& r : all->list)
      if (r.id == id) return r;
    ADD_FAILURE() << "no record " << id;
    return {};
  }
  std::unique_ptr<FeeRows> rows_;
};

TEST_F(FeeTest, PaidRegistrationTrimsPeriodDatesItAndIssuesTheFirstNumber) {
  int64_t h = rows().house("5", "", "501", 90);
  auto id = pay(h, 1, " 2026-11 ", 10000, 10000);
  ASSERT_TRUE(id) << id.error().message;
  auto r = record(*id);
  EXPECT_EQ(r.period, "2026-11");
  EXPECT_EQ(r.payDate, "2026-11-06");
  EXPECT_EQ(r.status, "已结清");
  EXPECT_EQ(r.receiptNo, "SF202611060001");
  EXPECT_EQ(r.cashier, "张会计");
  EXPECT_EQ(r.createdAt, "2026-11-06 08:30:15");
  EXPECT_EQ(rows().text("SELECT status FROM fee_record WHERE id = ?", {*id}), "已结清");

  auto second = pay(h, 2, "2026-11", 3000, 3000);
  ASSERT_TRUE(second);
  EXPECT_EQ(record(*second).receiptNo, "SF202611060002");

  auto again = pay(h, 1, "2026-11", 10000, 10000);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "该期间费用已登记，请勿重复录入");
  EXPECT_TRUE(pay(h, 1, "2026Q4", 10000, 10000));
}

TEST_F(FeeTest, ReceiptNumbersStepOverAHandTypedOne) {
  int64_t h = rows().house("1", "", "101");
  std::vector<std::string> got;
  // The typed number is trimmed and counts as the day's first, so automatic numbering begins at
  // 0002. By the sixth call six numbers exist, the candidate 0007 is taken, and 0008 is used.
  ASSERT_TRUE(pay(h, 1, "2026-12", 100, 100, "现金", " SF202611060007 "));
  for (int m = 1; m <= 6; ++m) {
    auto id = pay(h, 1, "2026-0" + std::to_string(m), 100, 100);
    ASSERT_TRUE(id);
    got.push_back(record(*id).receiptNo);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"SF202611060002", "SF202611060003", "SF202611060004",
                                           "SF202611060005", "SF202611060006", "SF202611060008"}));
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record WHERE receipt_no = 'SF202611060007'"),
            1);
}

// The count that starts the sequence counts every row whose number starts with exactly this
// prefix and date ("_", "%" and letter case mean themselves); the check of a candidate is exact.
TEST_F(FeeTest, ReceiptNumberStartsAfterTheCountAndSkipsExactMatchesOnly) {
  int64_t h = rows().house("1", "", "101");
  // The next number is the count plus one, moved up while taken. Two copies of 0005 count 2 and
  // give 0003; 0002 to 0004 count 3, find 0004 taken and give 0005. A number of just prefix and
  // date also counts, giving 0002.
  struct Case {
    std::vector<const char*> stored;
    const char* next;
  } cases[] = {
      {{}, "SF202611060001"},
      {{"SF202611050001", "WY202611060001"}, "SF202611060001"},
      {{"sf202611060002"}, "SF202611060001"},
      {{"SF2026110600099", "SF_02611060001"}, "SF202611060002"},
      {{"SF202611060005", "SF202611060005"}, "SF202611060003"},
      {{"SF202611060002", "SF202611060003", "SF202611060004"}, "SF202611060005"},
      {{"SF20261106"}, "SF202611060002"},
  };
  // Numbers are counted over payments (brought-over ones here, which may repeat).
  auto paid = [&](const char* no, int n) {
    // Raw rows skip the period check, so p1, p2 and so on keep the records distinct. The amount
    // received makes the fixture add a payment, which then gets the number.
    int64_t id = rows().fee(h, 1, "p" + std::to_string(n), 100, 100, "2026-11-06");
    rows().exec("UPDATE payment SET receipt_no = ? WHERE source_fee_id = ?", {no, id});
  };
  auto clear = [&] {
    // Lines hold the ids of payments and records, so they go first.
    rows().exec("DELETE FROM payment_line");
    rows().exec("DELETE FROM payment");
    rows().exec("DELETE FROM fee_record");
  };
  for (const auto& c : cases) {
    clear();
    int n = 0;
    for (const char* no : c.stored) paid(no, ++n);
    EXPECT_EQ(core::nextReceiptNo(store(), "SF", "2026-11-06"), c.next)
        << (c.stored.empty() ? "none" : c.stored[0]);
  }
  // Wildcards in a prefix are literal: "S_" and "S%" count only their own numbers.
  clear();
  int n = 0;
  // One stored number starts with "S_" and its date, so the next is 0002; none starts with "S%",
  // so that begins at 0001.
  for (const char* no : {"SX202611060001", "SF202611060001", "S_202611060001"}) paid(no, ++n);
  EXPECT_EQ(core::nextReceiptNo(store(), "S_", "2026-11-06"), "S_202611060002");
  EXPECT_EQ(core::nextReceiptNo(store(), "S%", "2026-11-06"), "S%202611060001");
}

TEST_F(FeeTest, ReceiptNumberPrefixAndDatePart) {
  int64_t h = rows().house("1", "", "101");
  // An empty prefix falls back to SF, and the date part comes from the pay date rather than the
  // current day. The WY number starts at 0001 again because the count is kept per prefix.
  auto noPrefix = pay(h, 1, "2026-01", 100, 100, "现金", "", "2026-10-01", "");
  auto other = pay(h, 1, "2026-02", 100, 100, "现金", "", "2026-10-01", "WY");
  ASSERT_TRUE(noPrefix && other);
  EXPECT_EQ(record(*noPrefix).receiptNo, "SF202610010001");
  EXPECT_EQ(record(*other).receiptNo, "WY202610010001");
}

TEST_F(FeeTest, SaveRefusesInvalidInputInOrder) {
  int64_t h = rows().house("1", "", "101");
  // Fields left bad after the first one show that the first failing check decides the message. A
  // method is demanded only with money received, while a bad pay date is refused even with 0
  // received. INT64_MAX must hit the bound rather than overflow.
  struct Case {
    core::FeeInput in;
    const char* message;
  } cases[] = {
      {{0, 0, 0, "", 0, -1, "", "", "", ""}, "请选择房屋"},
      {{0, h, 0, "", 0, -1, "", "", "", ""}, "请选择收费项目"},
      {{0, h, 1, "  ", 0, -1, "", "", "", ""}, "请填写费用期间，例如 2026-11 或 2026Q4"},
      {{0, h, 1, "2026-11", 0, -1, "", "", "", ""}, "应收金额必须大于 0"},
      {{0, h, 1, "2026-11", 10000, -1, "", "", "", ""}, "实收金额不能为负数"},
      {{0, h, 1, "2026-11", 10000, 10001, "", "", "", ""}, "实收金额不能大于应收金额"},
      {{0, h, 1, "2026-11", 10000, 3000, "", "2026-11-01", "", ""}, "请选择收费方式"},
      {{999999, h, 1, "2026-11", 10000, 0, "", "", "", ""}, "收费记录不存在"},
      // Periods and payment dates are real ones; amounts stay within what an office has.
      {{0, h, 1, "2026-13", 10000, 0, "", "", "", ""}, core::kBadPeriod},
      {{0, h, 1, "0000", 10000, 0, "", "", "", ""}, core::kBadPeriod},
      {{0, h, 1, "+202Q1", 10000, 0, "", "", "", ""}, core::kBadPeriod},
      {{0, h, 1, "2026-11", 10000, 100, "现金", "26年11月6日", "", ""}, core::kBadPayDate},
      {{0, h, 1, "2026-11", 10000, 100, "现金", "2026/11/06", "", ""}, core::kBadPayDate},
      {{0, h, 1, "2026-11", 10000, 0, "", "2026-02-30", "", ""}, core::kBadPayDate},
      {{0, h, 1, "2026-11", core::kMaxMoneyCents + 1, 0, "", "", "", ""},
       "应收金额不能超过 99,999,999.99 元"},
      {{0, h, 1, "2026-11", INT64_MAX, INT64_MAX, "现金", "", "", ""},
       "应收金额不能超过 99,999,999.99 元"},
  };
  for (const auto& c : cases) {
    auto r = core::SaveFeeRecord(store(), "张会计", "SF", c.in);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM fee_record"), 0);
}

TEST_F(FeeTest, StatusFollowsTheAmountsThroughEdits) {
  int64_t h = rows().house("1", "", "101");
  auto id = pay(h, 1, "2026-11", 10000, 0, "");
  ASSERT_TRUE(id);
  auto unpaid = record(*id);
  EXPECT_EQ(unpaid.status, "未缴纳");
  EXPECT_EQ(unpaid.receiptNo, "");
  EXPECT_EQ(unpaid.payDate, "");

  // House, item and period are sent wrong on purpose; an edit must keep those of the stored
  // record.
  auto edit = [&](int64_t receivable, int64_t received, const std::string& reason = "") {
    return core::SaveFeeRecord(
        store(), "李出纳", "SF",
        {*id, 999, 999, "2030", receivable, received, "微信", "", "", reason});
  };
  // The same receivable needs no reason. 10000 - 3000 leaves 7000 in arrears, and the empty pay
  // date becomes the current day.
  ASSERT_TRUE(edit(10000, 3000));
  auto partial = record(*id);
  EXPECT_EQ(partial.status, "部分缴纳");
  EXPECT_EQ(partial.arrearsCents, 7000);
  EXPECT_EQ(partial.payDate, "2026-11-06");
  EXPECT_EQ(partial.cashier, "李出纳");
  // An edit never moves the record; its first payment issues the receipt number.
  EXPECT_EQ(partial.houseId, h);
  EXPECT_EQ(partial.itemId, 1);
  EXPECT_EQ(partial.period, "2026-11");
  EXPECT_EQ(partial.receiptNo, "SF202611060001");

  // A reason of blanks counts as none, and one is needed because the receivable changes from 10000
  // to 8000.
  auto noReason = edit(8000, 3000, "  ");
  ASSERT_FALSE(noReason);
  EXPECT_EQ(noReason.error().message, "调整应收金额时必须填写调整原因");
  ASSERT_TRUE(edit(8000, 8000, "空置房按 80% 收取"));
  EXPECT_EQ(record(*id).status, "已结清");
  EXPECT_EQ(core::GetReceipt(store(), *id)->remark, "空置房按 80% 收取");
  // Money taken is never edited away: lowering it is refused, voiding its payments is the way.
  auto lower = edit(8000, 0, "空置房按 80% 收取");
  ASSERT_FALSE(lower);
  EXPECT_EQ(lower.error().message, "已收金额不能直接减少，请作废对应的收款记录");
  EXPECT_EQ(record(*id).receivedCents, 8000);
  // The number stays that of the first payment.
  EXPECT_EQ(record(*id).receiptNo, "SF202611060001");
}

TEST_F(FeeTest, ReceiptNumbersOfEdits) {
  int64_t h = rows().house("1", "", "101");
  // A batch bill (nothing received, no number) paid later by edits: each raise is a payment
  // of its own with its own number; the record shows its first payment's number.
  int64_t billed = rows().fee(h, 1, "2026-10", 10000);
  // The receivable stays at 10000 in these saves, so no reason is needed. The received argument is
  // the new total, not the sum handed over.
  auto save = [&](int64_t id, int64_t received, const std::string& no, const std::string& date) {
    return core::SaveFeeRecord(store(), "李出纳", "SF",
                               {id, h, 1, "2026-10", 10000, received, "现金", date, no, ""});
  };
  // In the third step the record's own number is sent back, which must not be taken as typed: the
  // raise of 2000 gets SF202611060001 instead. The fourth step raises nothing, so SD-0009 is
  // dropped.
  struct Step {
    int64_t received;
    const char* sent;
    const char* date;
    const char* stored;
    int64_t payments;
  } steps[] = {
      {0, "", "", "", 0},                                           // still unpaid: no number
      {4000, "", "2026-11-05", "SF202611050001", 1},                // first payment: issued
      {6000, "SF202611050001", "2026-11-06", "SF202611050001", 2},  // sent back: a new one
      {6000, " SD-0009 ", "2026-11-06", "SF202611050001", 2},       // no raise: no payment
      {10000, " SD-0010 ", "2026-11-06", "SF202611050001", 3},      // typed, trimmed
  };
  for (const auto& k : steps) {
    ASSERT_TRUE(save(billed, k.received, k.sent, k.date)) << k.sent;
    EXPECT_EQ(record(billed).receiptNo, k.stored) << k.received << " " << k.sent;
    EXPECT_EQ(rows().scalar("SELECT COUNT(*) FROM payment_line WHERE fee_id = ?", {billed}),
              k.payments);
  }
  EXPECT_EQ(rows().joined("SELECT receipt_no FROM payment ORDER BY id"),
            "SF202611050001 SF202611060001 SD-0010");
  // A typed number already taken is refused and nothing is stored.
  int64_t other = rows().fee(h, 1, "2026-09", 10000);
  auto taken = save(other, 10000, "SD-0010", "2026-11-05");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "收据号已被使用：SD-0010");
  EXPECT_EQ(record(other).receivedCents, 0);
  // The refused save used up no number: one payment is dated 2026-11-05 so far, so this is 0002.
  ASSERT_TRUE(save(other, 10000, "", "2026-11-05"));
  EXPECT_EQ(record(other).receiptNo, "SF202611050002");
}

TEST_F(FeeTest, ReceiptCarriesPayerAndAmountInWords) {
  int64_t owned = rows().house("1", "", "101");
  int64_t empty = rows().house("1", "", "102");
  rows().exec(
      "INSERT INTO owner(house_id, name, relation, created_at) VALUES (?, '张三', '主业主', '')",
      {owned});
  // 12345 cents are 123.45, written out to jiao and fen. 100100 cents are 1001.00, where the two
  // inner zeros give a single 零 and the missing fraction ends in 整.
  auto a = pay(owned, 1, "2026-11", 12345, 12345);
  auto b = pay(empty, 1, "2026-11", 100100, 100100);
  ASSERT_TRUE(a && b);
  auto ra = core::GetReceipt(store(), *a);
  auto rb = core::GetReceipt(store(), *b);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->payer, "张三");
  EXPECT_EQ(ra->amountWords, "壹佰贰拾叁元肆角伍分");
  EXPECT_EQ(rb->payer, "未登记业主");
  EXPECT_EQ(rb->amountWords, "壹仟零壹元整");
}

TEST_F(FeeTest, GetFeeRecordIsTheListsRow) {
  int64_t h = rows().house("3", "2", "1801");
  auto id = pay(h, 1, "2026-11", 10000, 3000);
  ASSERT_TRUE(id);
  auto one = core::GetFeeRecord(store(), *id);
  ASSERT_TRUE(one);
  auto listed = core::ListFeeRecords(store(), {});
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->list.size(), 1u);
  EXPECT_EQ(one->roomText, listed->list[0].roomText);
  EXPECT_EQ(one->arrearsCents, 7000);
  EXPECT_EQ(one->receiptNo, listed->list[0].receiptNo);
  EXPECT_EQ(one->status, "部分缴纳");
  auto missing = core::GetFeeRecord(store(), 999);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "收费记录不存在");
}

TEST_F(FeeTest, DuplicateThatSlipsPastTheCountIsReportedThroughTheUniqueIndex) {
  SKIP_ON_SERVER();  // the stand-in second desk is an SQLite trigger
  int64_t h = rows().house("1", "", "101");
  // Stands for a second save landing between the count and the insert.
  rows().exec(
      "CREATE TRIGGER sneak BEFORE INSERT ON fee_record WHEN NEW.cashier = '张会计' BEGIN "
      "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, created_at, "
      "updated_at) VALUES (NEW.house_id, NEW.item_id, NEW.period, 1, '', ''); END");
  // The planted row takes the same house, item and period first, so the insert itself fails on the
  // unique index and must give the message of the ordinary duplicate check. The trigger's own
  // insert does not carry this cashier, so it does not meet the trigger's condition again.
  auto r = pay(h, 1, "2026-11", 10000, 0, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "该期间费用已登记，请勿重复录入");

  // A failed insert for an unknown house must not be taken for a duplicate, so the trigger has to
  // be gone first.
  rows().exec("DROP TRIGGER sneak");
  auto noHouse = pay(999, 1, "2026-11", 10000, 0, "");
  ASSERT_FALSE(noHouse);
  EXPECT_NE(noHouse.error().message, "该期间费用已登记，请勿重复录入");
  EXPECT_EQ(noHouse.error().message, "房屋或收费项目不存在");
}

class FeeListTest : public FeeTest {
 protected:
  // Records are added oldest first, so newest-first lists read partial2_, settled_, partial_,
  // unpaid_. House a_ has two owners with the family member entered first, which shows that the
  // principal is picked by relation, not by order; b_ has no owner. The settled payment lies in
  // October, just before the November ranges of the filter test.
  void SetUp() override {
    auto& r = rows();
    a_ = r.house("3", "2", "1801", 89.5);
    b_ = r.house("3", "", "1802", 100);
    c_ = r.house("12", "", "101", 50);
    r.owner(a_, "家属甲", "13900000001", "家庭成员");
    r.owner(a_, "王主", "13800000002");
    r.owner(c_, "Zhao", "13700000003");
    unpaid_ = r.fee(a_, 1, "2026-11", 22375);
    partial_ = r.fee(b_, 1, "2026-11", 25000, 10000, "2026-11-03");
    settled_ = r.fee(c_, 2, "2026-11", 3000, 3000, "2026-10-31");
    partial2_ = r.fee(a_, 2, "2026-11", 3000, 1000, "2026-11-05");
  }
  // Returns the ids in list order, so comparisons check sorting together with filtering. A failed
  // query is recorded and gives an empty vector.
  std::vector<int64_t> ids(const core::Query& q) {
    auto r = core::ListFeeRecords(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    std::vector<int64_t> out;
    if (r)
      for (const auto& x : r->list) out.push_back(x.id);
    return out;
  }
  int64_t a_, b_, c_, unpaid_, partial_, settled_, partial2_;
};

TEST_F(FeeListTest, RowsCarryDerivedFieldsNewestFirst) {
  auto all = core::ListFeeRecords(store(), {});
  ASSERT_TRUE(all);
  ASSERT_EQ(all->list.size(), 4u);
  const auto& r = all->list.back();
  EXPECT_EQ(r.id, unpaid_);
  EXPECT_EQ(r.roomText, "3栋2单元1801");
  EXPECT_EQ(r.ownerName, "王主");
  EXPECT_EQ(r.ownerPhone, "13800000002");
  EXPECT_EQ(r.itemName, "物业服务费");
  EXPECT_EQ(r.cycle, "月");
  EXPECT_DOUBLE_EQ(r.area, 89.5);
  EXPECT_EQ(r.unitPriceCents, 250);
  EXPECT_EQ(r.arrearsCents, 22375);
  EXPECT_EQ(r.status, "未缴纳");
  EXPECT_EQ(all->list[0].id, partial2_);
  // settled_ belongs to a house without a unit, so the unit part is left out of the text; the row
  // after it belongs to b_, which has no owner.
  EXPECT_EQ(all->list[1].roomText, "12栋101");
  EXPECT_EQ(all->list[2].ownerName, "");
}

TEST_F(FeeListTest, SummaryCoversEveryMatchingRowNotOnlyThePage) {
  core::Query q;
  // Page 2 of size 3 over four records holds only the oldest one, yet total and summary still
  // speak of the four.
  q.page = 2;
  q.size = 3;
  auto page = core::ListFeeRecords(store(), q);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->list.size(), 1u);
  EXPECT_EQ(page->list[0].id, unpaid_);
  EXPECT_EQ(page->total, 4);
  EXPECT_EQ(page->summary.count, 4);
  EXPECT_EQ(page->summary.receivableCents, 22375 + 25000 + 3000 + 3000);
  EXPECT_EQ(page->summary.receivedCents, 10000 + 3000 + 1000);
  EXPECT_EQ(page->summary.arrearsCents, 22375 + 15000 + 2000);

  // Resetting the query also brings back the default page. The padded status is trimmed and
  // matches two records: 25000 + 3000 due, 15000 + 2000 open.
  q = {};
  q.status = " 部分缴纳 ";
  auto partial = core::ListFeeRecords(store(), q);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->summary.count, 2);
  EXPECT_EQ(partial->summary.receivableCents, 28000);
  EXPECT_EQ(partial->summary.arrearsCents, 17000);

  q.status = "没有这种状态";
  auto none = core::ListFeeRecords(store(), q);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->list.empty());
  EXPECT_EQ(none->summary.receivableCents, 0);
}

// The whole list's summary and the items' counts come from sums kept beside the records; every
// kind of write keeps them equal to the records' own sums.
TEST_F(FeeListTest, TheKeptSumsFollowEveryWriteToTheRecords) {
  auto& db = rows();
  // Compares the listed summary and the items' counts with figures taken straight from fee_record.
  // The step name goes into the messages, since the same checks run after many different writes.
  auto expectInStep = [&](const char* step) {
    auto all = core::ListFeeRecords(store(), {});
    ASSERT_TRUE(all) << step;
    EXPECT_EQ(all->summary.count, db.scalar("SELECT COUNT(*) FROM fee_record")) << step;
    EXPECT_EQ(all->summary.receivableCents,
              db.scalar("SELECT COALESCE(SUM(receivable_cents), 0) FROM fee_record"))
        << step;
    EXPECT_EQ(all->summary.receivedCents,
              db.scalar("SELECT COALESCE(SUM(received_cents), 0) FROM fee_record"))
        << step;
    // Arrears are cut off at 0 per record, so an overpaid one cannot offset what others owe.
    EXPECT_EQ(all->summary.arrearsCents,
              db.scalar("SELECT COALESCE(SUM(CASE WHEN receivable_cents > received_cents THEN "
                        "receivable_cents - received_cents ELSE 0 END), 0) "
                        "FROM fee_record"))
        << step;
    auto items = core::ListFeeItems(store(), true);
    ASSERT_TRUE(items) << step;
    for (const auto& it : *items)
      EXPECT_EQ(it.refCount,
                db.scalar("SELECT COUNT(*) FROM fee_record WHERE item_id = ?", {int64_t{it.id}}))
          << step << ": " << it.name;
  };
  expectInStep("as filled");
  int64_t other = db.item("停车费", "固定金额", 10000);
  int64_t fresh = db.scalar("SELECT MAX(id) FROM fee_record");
  db.exec("UPDATE fee_record SET received_cents = received_cents + 500 WHERE id = ?", {fresh});
  expectInStep("paid towards");
  db.exec("UPDATE fee_record SET received_cents = receivable_cents + 700 WHERE id = ?", {fresh});
  expectInStep("overpaid: no negative arrears");
  // Changing item and amount in one statement means the old values leave one item's sums and the
  // new ones enter another's. Due 1 with 3700 received keeps it overpaid.
  db.exec("UPDATE fee_record SET item_id = ?, receivable_cents = 1 WHERE id = ?", {other, fresh});
  expectInStep("moved to another item");
  // Runs the statements of migration 3 over tables that are already filled; they must rebuild the
  // sums, not add to them.
  for (const auto& m : core::Migrations(store().engine()))
    if (m.version == 3)
      for (auto stmt : m.statements) db.exec(std::string(stmt));
  expectInStep("filled again by the migration");
  db.exec("DELETE FROM payment_line WHERE fee_id = ?", {fresh});
  db.exec("DELETE FROM fee_record WHERE id = ?", {fresh});
  expectInStep("deleted");
  db.exec("DELETE FROM fee_item WHERE id = ?", {other});
  expectInStep("its item deleted");
  db.exec("DELETE FROM payment_line");
  db.exec("DELETE FROM fee_record");
  expectInStep("all gone");
  // Rows may stay in the table as long as they hold zeros. The columns are tested one by one so
  // that opposite errors cannot cancel out.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM fee_item_stats WHERE records <> 0 OR "
                      "receivable_cents <> 0 OR received_cents <> 0 OR arrears_cents <> 0"),
            0);
}

TEST_F(FeeListTest, Filters) {
  auto q = [](auto set) {
    core::Query x;
    set(x);
    return x;
  };
  using V = std::vector<int64_t>;
  // The keyword is matched against building, unit and room written together, 3 + 2 + 1801, not
  // against the displayed text, so 3栋 finds nothing.
  EXPECT_EQ(ids(q([](auto& x) { x.keyword = " 321801 "; })), (V{partial2_, unpaid_}));
  EXPECT_EQ(ids(q([](auto& x) { x.keyword = "3栋"; })), V{});
  EXPECT_EQ(ids(q([](auto& x) { x.keyword = "家属"; })), (V{partial2_, unpaid_}));  // any owner
  EXPECT_EQ(ids(q([](auto& x) { x.keyword = "zhao"; })), V{settled_});
  // Part of a phone number is enough. Both owners of a_ match here, yet its records come once
  // each; partial_ is missing because b_ has no owner.
  EXPECT_EQ(ids(q([](auto& x) { x.keyword = "0000000"; })), (V{partial2_, settled_, unpaid_}));
  EXPECT_EQ(ids(q([](auto& x) { x.building = " 12 "; })), V{settled_});
  EXPECT_EQ(ids(q([](auto& x) { x.itemId = 2; })), (V{partial2_, settled_}));
  EXPECT_EQ(ids(q([](auto& x) { x.status = "已结清"; })), V{settled_});
  EXPECT_EQ(ids(q([](auto& x) { x.status = "未缴纳"; })), V{unpaid_});
  EXPECT_EQ(ids(q([](auto& x) { x.from = "2026-11-01"; })), (V{partial2_, partial_}));
  // A date range keeps the records with a payment dated in it: never an unpaid one.
  EXPECT_EQ(ids(q([](auto& x) { x.to = "2026-11-30"; })).size(), 3u);
  // Of the payments on 10-31, 11-03 and 11-05 only the middle one lies in the range.
  EXPECT_EQ(ids(q([](auto& x) {
              x.from = "2026-11-01";
              x.to = "2026-11-04";
            })),
            V{partial_});
  EXPECT_EQ(ids(q([](auto& x) { x.onlyArrears = true; })), (V{partial2_, partial_, unpaid_}));
}

// Each status filter keeps exactly the records feeStatus names so, stored amounts at their
// edges included, and is answered by its own partial index (the condition and the index's
// WHERE are two spellings that must stay the same).
TEST_F(FeeListTest, EachStatusIsTheRuleOfItsRecordsAndReadsItsOwnIndex) {
  auto& r = rows();
  // Rows no save writes today, but an older file may hold: nothing owed, more than owed.
  const std::tuple<const char*, int64_t, int64_t> odd[] = {
      {"2025-01", 0, 0}, {"2025-02", 0, 500}, {"2025-03", -100, 0}, {"2025-04", 3000, 4000}};
  for (auto [period, due, got] : odd)
    r.exec(
        "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, received_cents, "
        "created_at, updated_at) VALUES (?, 1, ?, ?, ?, 'x', 'x')",
        {c_, period, due, got});
  auto all = core::ListFeeRecords(store(), {});
  ASSERT_TRUE(all);
  ASSERT_EQ(all->list.size(), 8u);
  const std::pair<const char*, const char*> cases[] = {
      {"未缴纳", "idx_fee_unpaid"}, {"部分缴纳", "idx_fee_partial"}, {"已结清", "idx_fee_settled"}};
  for (auto [status, index] : cases) {
    // The expected ids are gathered with feeStatus in list order, so the SQL condition is held
    // against the C++ rule and not against hand-written ids.
    std::vector<int64_t> want;
    int64_t due = 0;
    for (const auto& f : all->list)
      if (std::string(core::feeStatus(f.receivableCents, f.receivedCents)) == status) {
        want.push_back(f.id);
        due += f.receivableCents;
      }
    core::Query q;
    q.status = status;
    auto got = core::ListFeeRecords(store(), q);
    ASSERT_TRUE(got);
    EXPECT_EQ(ids(q), want) << status;
    EXPECT_EQ(got->summary.receivableCents, due) << status;
    if (OnServer()) continue;  // the plan below is SQLite's
    std::string plan;
    core::sql::Db db;
    ASSERT_TRUE(store().Connect(db));
    // SQLite uses a partial index only when it can see that the query's condition implies the
    // index's own, so rewording feeStatusCondition alone may lose it. Text 3 of a plan row is the
    // step's description, which names the index.
    core::sql::Stmt st(db, std::string("EXPLAIN QUERY PLAN SELECT f.id FROM fee_record f WHERE ") +
                               core::feeStatusCondition(status) + " ORDER BY f.id DESC LIMIT 20");
    ASSERT_TRUE(core::sql::forEach(st, [&](auto& s) { plan += s.text(3); }));
    EXPECT_NE(plan.find(index), std::string::npos) << status << ": " << plan;
  }
}

TEST_F(FeeListTest, CursorStreamsTheWholeFilteredListWhateverThePage) {
  // Page and size are set to values that would leave one row, to show that the cursor ignores them
  // while keeping the arrears filter.
  core::Query q;
  q.page = 2;
  q.size = 1;
  q.onlyArrears = true;
  auto cursor = core::OpenFeeCursor(store(), q);
  ASSERT_TRUE(cursor);
  std::vector<int64_t> got;
  // One record is reused for the rows. partial_, without an owner, comes right after a record of
  // a_, so an owner name left over from the row before would be caught.
  core::FeeRecord r;
  for (;;) {
    auto more = (*cursor)->next(r);
    ASSERT_TRUE(more);
    if (!*more) break;
    got.push_back(r.id);
    if (r.id == unpaid_) {
      EXPECT_EQ(r.roomText, "3栋2单元1801");
    }
    // The principal owner of each record's own house, empty for a house without owners.
    EXPECT_EQ(r.ownerName, r.houseId == a_ ? "王主" : "") << r.id;
    EXPECT_EQ(r.ownerPhone, r.houseId == a_ ? "13800000002" : "") << r.id;
  }
  EXPECT_EQ(got, (std::vector<int64_t>{partial2_, partial_, unpaid_}));
}

TEST_F(FeeListTest, EveryPageIsItsSliceOfTheWholeListFromWhicheverEndItIsRead) {
  auto whole = core::ListFeeRecords(store(), core::Query{});
  ASSERT_TRUE(whole);
  std::vector<int64_t> all;
  for (const auto& f : whole->list) all.push_back(f.id);
  ASSERT_EQ(all.size(), 4u);
  // Goes beyond the real four rows: size 5 is larger than the list, and later pages are empty.
  // Page 0 counts as page 1.
  for (int64_t size = 1; size <= 5; ++size) {
    for (int64_t page = 0; page <= 6; ++page) {
      core::Query q;
      q.page = page;
      q.size = size;
      auto got = core::ListFeeRecords(store(), q);
      ASSERT_TRUE(got);
      // Both bounds are capped at 4. Size 3, page 2 gives 3 to 4, one row; page 3 gives 4 to 4,
      // none.
      size_t from =
          std::min<size_t>(static_cast<size_t>((std::max<int64_t>(page, 1) - 1) * size), 4);
      size_t to = std::min<size_t>(from + static_cast<size_t>(size), 4);
      std::vector<int64_t> ids;
      for (const auto& f : got->list) ids.push_back(f.id);
      EXPECT_EQ(ids, std::vector<int64_t>(all.begin() + from, all.begin() + to))
          << "page " << page << " size " << size;
      EXPECT_EQ(got->total, 4);
    }
  }
}

TEST_F(FeeListTest, AnOpenCursorReadsOneSnapshotAndHoldsNoOtherCallBack) {
  auto cursor = core::OpenFeeCursor(store(), core::Query{});
  ASSERT_TRUE(cursor);
  core::FeeRecord r;
  // Reading one row puts the cursor in the middle of its rows before the save starts; an error
  // counts as no row.
  ASSERT_TRUE((*cursor)->next(r).value_or(false));
  // A payment on another thread while the export is in its rows: it must not wait for the
  // cursor, and the cursor must not see it.
  auto save = std::async(std::launch::async, [&] {
    core::FeeInput in{.houseId = b_, .itemId = 3, .period = "2026-12", .receivableCents = 500};
    return core::SaveFeeRecord(store(), "张三", "SF", in);
  });
  // A bounded wait turns a save held up by the cursor into a failed check.
  ASSERT_EQ(save.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto saved = save.get();
  ASSERT_TRUE(saved) << saved.error().message;
  // Starts at 1 for the row read before the save.
  int rows = 1;
  for (;;) {
    auto more = (*cursor)->next(r);
    ASSERT_TRUE(more);
    if (!*more) break;
    EXPECT_NE(r.id, *saved);
    ++rows;
  }
  EXPECT_EQ(rows, 4);
}

TEST_F(FeeListTest, ReceiptShowsTheReceivedAmountAndTheTitleFallback) {
  auto unpaid = core::GetReceipt(store(), unpaid_);
  ASSERT_TRUE(unpaid);
  // Without a title of its own the receipt uses the community name, here the seeded one, plus a
  // fixed text.
  EXPECT_EQ(unpaid->title, "我的小区 物业费收据");
  EXPECT_EQ(unpaid->company, "");
  // The receipt is about money received, so an unpaid record gives 0 instead of its 22375.
  EXPECT_EQ(unpaid->amountCents, 0);
  EXPECT_EQ(unpaid->receiptNo, "");
  EXPECT_EQ(unpaid->payMethod, "");
  EXPECT_EQ(unpaid->payDate, "");
  EXPECT_EQ(unpaid->roomText, "3栋2单元1801");
  EXPECT_EQ(unpaid->ownerName, "王主");
  EXPECT_EQ(unpaid->itemName, "物业服务费");

  ASSERT_TRUE(
      core::SetConfig(store(), {{"receipt_title", "锦园收费凭证"}, {"company_name", "锦园物业"}}));
  // The changed title and company reach a record that was there before them. The amount is the
  // 10000 received, not the 25000 due.
  auto partial = core::GetReceipt(store(), partial_);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->title, "锦园收费凭证");
  EXPECT_EQ(partial->company, "锦园物业");
  EXPECT_EQ(partial->amountCents, 10000);
  EXPECT_EQ(partial->payDate, "2026-11-03");
  EXPECT_EQ(partial->period, "2026-11");
  EXPECT_EQ(core::GetReceipt(store(), 999).error().message, "收费记录不存在");
}

}  // namespace
