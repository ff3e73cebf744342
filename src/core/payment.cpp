// Payments: recording one with its lines, voiding, bringing the fee records in step, the
// payment list with its summary, a record's payments and a payment's receipt.
#include "core/payment.h"

#include <fmt/format.h>
#include <map>
#include <set>
#include <unordered_map>

#include "core/amount_words.h"
#include "core/bounds.h"
#include "core/dict.h"
#include "core/fee_rules.h"
#include "core/period.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kPaymentMissing = "收款记录不存在";
// Serves both an id with no record and a record of another house, so the answer does not tell the
// two apart.
constexpr const char* kNotTheHouses = "收费记录不存在或不属于该房屋";
constexpr const char* kNoOwner = "未登记业主";

// The columns of one payment over payment p and house h, in Payment's order.
std::string paymentColumnsSql() {
  // The aliases p and h must stand in the caller's FROM. readPayment takes these columns by
  // position, so a column added or moved here must be added or moved there too.
  return "SELECT p.id, p.house_id, p.receipt_no, h.building_no, h.unit_no, h.room_no, " +
         principalOwnerSql("h", "name") +
         ", p.pay_method, p.pay_date, p.cashier, p.amount_cents, p.remark, p.voided, "
         "p.source_fee_id, p.void_time, p.void_by, p.void_reason, p.created_at";
}
constexpr const char* kPaymentJoin = " FROM payment p JOIN house h ON h.id = p.house_id";

// Each read takes the next column, and a braced initialiser evaluates its members in order, so the
// sequence here is the select list's. The room's three columns go to readRoomText together; the
// state columns after the remark are read by the statements below.
Payment readPayment(sql::Row& r) {
  Payment p{.id = r.i64(),
            .houseId = r.i64(),
            .receiptNo = r.text(),
            .roomText = readRoomText(r),
            .ownerName = r.text(),
            .payMethod = r.text(),
            .payDate = r.text(),
            .cashier = r.text(),
            .amountCents = r.i64(),
            .remark = r.text()};
  p.status = r.flag() ? kPaymentVoided : kPaymentValid;
  // source_fee_id is set just by addRecordPayment for history; ordinary payments store 0.
  p.broughtOver = r.i64() > 0;
  p.voidTime = r.text();
  p.voidBy = r.text();
  p.voidReason = r.text();
  p.createdAt = r.text();
  return p;
}

// Both loadLines and readPayments append their own WHERE and ORDER BY. The payment id comes first
// so that lines of several payments can be told apart.
constexpr const char* kLineColumns =
    "SELECT l.payment_id, l.fee_id, i.name, f.period, l.amount_cents FROM payment_line l "
    "JOIN fee_record f ON f.id = l.fee_id JOIN fee_item i ON i.id = f.item_id";

PaymentLine readLine(sql::Row& row) {
  row.skip();  // the payment's id, read by the caller
  return PaymentLine{
      .feeId = row.i64(), .itemName = row.text(), .period = row.text(), .amountCents = row.i64()};
}

// Needs p.lines already filled and in line order. RecordPayment builds the same text itself, so a
// payment just stored reads like one loaded later.
void summarise(Payment& p) {
  std::vector<std::string> parts;
  for (const auto& l : p.lines) parts.push_back(l.itemName + " " + l.period);
  p.items = join(parts, "、");
}

// The payment's lines in the order they were taken, and their one-line summary.
Status loadLines(sql::Db& db, Payment& p) {
  sql::Stmt st(db, std::string(kLineColumns) + " WHERE l.payment_id = ? ORDER BY l.id");
  st.bind({p.id});
  // Cleared first, so loading into a payment that already has lines does not double them.
  p.lines.clear();
  auto r = sql::forEachRow(st, [&](sql::Row& row) { p.lines.push_back(readLine(row)); });
  if (!r) return r;
  summarise(p);
  return {};
}

// The payments a statement yields, each with its lines: the lines of all of them in one
// statement, since a database server answers each statement over the network.
Result<std::vector<Payment>> readPayments(sql::Db& db, sql::Stmt& st) {
  std::vector<Payment> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readPayment(row)); });
  if (!r) return std::unexpected(r.error());
  // Without payments the id list below would be empty, and not every SQL database accepts "IN ()".
  if (out.empty()) return out;
  // Holds pointers into out, which must not grow or be reordered from here until the lines are
  // read.
  std::unordered_map<int64_t, Payment*> byId;
  std::string ids;
  for (auto& p : out) {
    byId[p.id] = &p;
    // Pasting the ids into the SQL is sound because they are integers: payments 7 and 9 give
    // "7,9".
    ids += (ids.empty() ? "" : ",") + std::to_string(p.id);
  }
  sql::Stmt lines(db, std::string(kLineColumns) + " WHERE l.payment_id IN (" + ids +
                          ") ORDER BY l.payment_id, l.id");
  auto read = sql::forEachRow(lines, [&](sql::Row& row) {
    // Reads the first column by index, while readLine skips that column in its own sequence. at()
    // finds an entry because the statement asks for these ids alone.
    Payment* p = byId.at(lines.i64(0));
    p->lines.push_back(readLine(row));
  });
  if (!read) return std::unexpected(read.error());
  for (auto& p : out) summarise(p);
  return out;
}

// Shared by ListPayments and the export cursor, so both select the same payments. The conditions
// name only alias p, which lets the summary and the page's inner query run on payment without
// joining house.
sql::Filter paymentWhere(const PaymentQuery& q) {
  sql::Filter out;
  out.addKeywordIn(q.keyword,
                   std::string("(p.house_id IN ") + kKeywordHousesSql + " OR p.receipt_no LIKE ?)");
  out.addTrimmed(std::string("p.house_id IN ") + kBuildingHousesSql, q.building);
  out.addTrimmed("p.cashier = ?", q.cashier);
  out.addTrimmed("p.pay_method = ?", q.method);
  // Both ends are inclusive: the same day in from and to selects that one day.
  if (!q.from.empty()) out.add("p.pay_date >= ?", {q.from});
  if (!q.to.empty()) out.add("p.pay_date <= ?", {q.to});
  // "有效" binds 0 and "已作废" binds 1; other text binds -1, a value the voided column does not hold.
  if (std::string st = trim(q.status); !st.empty()) {
    // Any other status, like the fee list's, matches nothing.
    out.add("p.voided = ?", {st == kPaymentValid ? 0 : st == kPaymentVoided ? 1 : -1});
  }
  return out;
}

// Voided payments count as well, which is why a voided receipt's number stays taken.
Result<bool> receiptTaken(sql::Db& db, const std::string& receiptNo) {
  auto n = sql::scalarInt(db, "SELECT COUNT(*) FROM payment WHERE receipt_no = ?", {receiptNo});
  if (!n) return std::unexpected(n.error());
  return *n > 0;
}

// Stores the cashier twice: the name is what lists and day closes match on, the id is what
// VoidPayment compares to decide whose payment it is. sourceFeeId is 0 except for brought-over
// history.
Result<int64_t> insertPayment(sql::Db& db, const Cashier& who, int64_t houseId,
                              const std::string& receiptNo, const std::string& method,
                              const std::string& payDate, int64_t amountCents,
                              const std::string& remark, int64_t sourceFeeId,
                              const std::string& createdAt) {
  sql::Stmt st(db,
               "INSERT INTO payment(house_id, receipt_no, pay_method, pay_date, cashier, "
               "cashier_id, amount_cents, remark, source_fee_id, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
  auto r = sql::insertedId(st.bind({houseId, receiptNo, method, payDate, who.name, who.id,
                                    amountCents, remark, sourceFeeId, createdAt}));
  if (!r) {
    // Another desk issued the same number between our look-up and this insert.
    if (r.error().code == ErrorCode::Conflict)
      return fail("收据号已被使用：" + receiptNo, ErrorCode::Conflict);
    return std::unexpected(r.error());
  }
  return *r;
}

Status insertLine(sql::Db& db, int64_t paymentId, int64_t feeId, int64_t amountCents) {
  sql::Stmt st(db, "INSERT INTO payment_line(payment_id, fee_id, amount_cents) VALUES (?, ?, ?)");
  return st.bind({paymentId, feeId, amountCents}).run();
}

// A typed number (trimmed) must be free; an empty one is issued by the number rule.
Result<std::string> receiptFor(Store& s, sql::Db& db, const std::string& typed,
                               const std::string& payDate, bool mayRepeat) {
  std::string no = trim(typed);
  if (no.empty()) return nextReceiptNo(s, ReceiptPrefix(s), payDate);
  if (mayRepeat) return no;
  auto taken = receiptTaken(db, no);
  if (!taken) return std::unexpected(taken.error());
  if (*taken) return fail("收据号已被使用：" + no, ErrorCode::Conflict);
  return no;
}

// Goes by the pay date, not the day of entry, so a payment dated back into a closed day is refused
// too. A failed look-up also refuses.
Status refuseClosedDay(Store& s, const Cashier& who, const std::string& payDate) {
  auto closed = dayClosed(s, who.name, payDate);
  if (!closed) return std::unexpected(closed.error());
  if (*closed) return fail(fmt::format("您已完成 {} 的日结，不能再登记该日的收款", payDate));
  return {};
}

}  // namespace

std::string ReceiptPrefix(Store& s) {
  auto cfg = Config(s);
  return cfg ? ConfigValue(*cfg, "receipt_prefix") : "";
}

// Rebuilds each record from its valid lines instead of adjusting it, so repeating an id or a call
// does no harm and an empty list does nothing. It must see lines the caller has inserted but not
// yet committed, so it has to run on the caller's connection, inside its transaction.
Status syncFeeRecords(Store& s, const std::vector<int64_t>& feeIds) {
  auto c = s.lease();
  std::string now = s.Now();
  for (int64_t feeId : feeIds) {
    sql::Stmt st(c.db,
                 "SELECT p.pay_method, p.pay_date, p.cashier, p.receipt_no, l.amount_cents "
                 "FROM payment_line l JOIN payment p ON p.id = l.payment_id "
                 "WHERE l.fee_id = ? AND p.voided = 0 ORDER BY p.pay_date, p.id");
    st.bind({feeId});
    int64_t received = 0;
    bool any = false;
    std::string method, date, cashier, firstReceipt;
    // Rows come oldest first, so the last one leaves its method, date and cashier, while the
    // receipt number is kept from the first. Example: 3000 on 2026-11-02 with receipt A, then 2000
    // on 2026-11-10 with receipt B, give 5000, 2026-11-10 and A.
    auto r = sql::forEachRow(st, [&](sql::Row& row) {
      method = row.text();
      date = row.text();
      cashier = row.text();
      std::string receipt = row.text();
      if (!any) firstReceipt = receipt;
      any = true;
      received += row.i64();
    });
    if (!r) return r;
    // Without a valid payment the record keeps the cashier who last touched it.
    sql::Stmt up(c.db, fmt::format("UPDATE fee_record SET received_cents = ?1, pay_method = ?2, "
                                   "pay_date = ?3, cashier = CASE WHEN ?4 THEN ?5 ELSE cashier "
                                   "END, receipt_no = ?6, status = CASE WHEN ?1 >= "
                                   "receivable_cents AND receivable_cents > 0 THEN '{}' WHEN ?1 "
                                   "> 0 THEN '{}' ELSE '{}' END, updated_at = ?7 WHERE id = ?8",
                                   kFeeSettled, kFeePartial, kFeeUnpaid));
    // The values follow the numbers ?1 to ?8. With 8000 receivable, 8000 received is settled, 5000
    // partial and 0 unpaid; a record with nothing receivable and nothing received stays unpaid.
    // Without a valid payment, method, date and receipt number become empty.
    if (auto u = up.bind({received, method, date, any, cashier, firstReceipt, now, feeId}).run();
        !u)
      return u;
  }
  return {};
}

// Input checks that need no database come first. Then every line is checked against its record
// before the first write, and only after that are the payment, its lines and the records written.
// A return before the commit at the end leaves nothing stored.
Result<Payment> RecordPayment(Store& s, const Cashier& who, PaymentInput in) {
  if (in.houseId < 1) return fail("请选择房屋");
  if (in.lines.empty()) return fail("请选择要收款的费用");
  // A repeated record must be refused here, because each line is later compared with the stored
  // balance alone: two lines of 6000 against 10000 owing would both pass and take 12000.
  std::set<int64_t> seen;
  for (const auto& l : in.lines) {
    if (l.amountCents <= 0) return fail("本次收款金额必须大于 0");
    if (auto r = checkMoney(l.amountCents, "本次收款金额"); !r) return std::unexpected(r.error());
    if (!seen.insert(l.feeId).second) return fail("同一笔费用不能重复收款");
  }
  if (trim(in.payMethod).empty()) return fail("请选择收费方式");
  // The default has to be set before the date and day-close checks, which both work on the final
  // date.
  if (in.payDate.empty()) in.payDate = s.Today();
  if (!validDate(in.payDate)) return fail(kBadPayDate);
  in.remark = trim(in.remark);

  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  if (auto r = refuseClosedDay(s, who, in.payDate); !r) return std::unexpected(r.error());

  // A record as it stood before this payment. records runs parallel to in.lines, and the write
  // loop pairs the two by index.
  struct Owing {
    int64_t houseId, receivableCents, receivedCents;
    std::string itemName, period, payDate;
  };
  sql::Stmt fee(c.db,
                "SELECT f.house_id, f.receivable_cents, f.received_cents, i.name, f.period, "
                "f.pay_date FROM fee_record f JOIN fee_item i ON i.id = f.item_id WHERE f.id = ?");
  std::string now = s.Now();
  // Filled in step by step below and returned as it is, so the stored payment need not be read
  // back.
  Payment out{.houseId = in.houseId,
              .payMethod = in.payMethod,
              .payDate = in.payDate,
              .cashier = who.name,
              .remark = in.remark,
              .status = kPaymentValid,
              .createdAt = now};
  std::vector<Owing> records;
  std::vector<std::string> parts;
  for (const auto& l : in.lines) {
    fee.bind({l.feeId});
    auto owing = sql::readOne(fee, kNotTheHouses, [](sql::Row& r) {
      return Owing{.houseId = r.i64(),
                   .receivableCents = r.i64(),
                   .receivedCents = r.i64(),
                   .itemName = r.text(),
                   .period = r.text(),
                   .payDate = r.text()};
    });
    if (!owing) return std::unexpected(owing.error());
    if (owing->houseId != in.houseId) return fail(kNotTheHouses, ErrorCode::NotFound);
    // If 6000 is left, a line of 6000 is accepted and one of 6001 refused.
    int64_t left = outstandingCents(owing->receivableCents, owing->receivedCents);
    if (left == 0)
      return fail(fmt::format("{} {} 已结清，无需收款", owing->itemName, owing->period));
    if (l.amountCents > left)
      return fail(fmt::format("本次收款不能超过欠费金额 ¥{}（{} {}）", yuan(left), owing->itemName,
                              owing->period));
    out.amountCents += l.amountCents;
    out.lines.push_back(PaymentLine{.feeId = l.feeId,
                                    .itemName = owing->itemName,
                                    .period = owing->period,
                                    .amountCents = l.amountCents});
    parts.push_back(owing->itemName + " " + owing->period);
    records.push_back(std::move(*owing));
  }
  out.items = join(parts, "、");
  // Lines that each keep within the money limit can still exceed it together.
  if (auto r = checkMoney(out.amountCents, "本次收款合计"); !r) return std::unexpected(r.error());
  // Asked for only once every line has passed, so a refused selection does not get as far as a
  // number.
  auto receipt = receiptFor(s, c.db, in.receiptNo, in.payDate, false);
  if (!receipt) return std::unexpected(receipt.error());
  out.receiptNo = *receipt;
  auto id = insertPayment(c.db, who, in.houseId, *receipt, in.payMethod, in.payDate,
                          out.amountCents, in.remark, 0, now);
  if (!id) return std::unexpected(id.error());
  out.id = *id;
  std::vector<int64_t> backdated;
  for (size_t i = 0; i < in.lines.size(); ++i) {
    const auto& l = in.lines[i];
    if (auto r = insertLine(c.db, *id, l.feeId, l.amountCents); !r)
      return std::unexpected(r.error());
    const Owing& was = records[i];
    // The usual payment is the record's latest: its amounts move by this line alone. One dated
    // before the latest is brought in step from all the record's payments.
    if (was.receivedCents > 0 && in.payDate < was.payDate) {
      // Example: the record has 4000 received, last paid 2026-11-10, and this payment is dated
      // 2026-11-05. Its method and date must not replace the later ones. A payment of the same day
      // takes the direct path, since its higher id makes it the latest in syncFeeRecords' order
      // too.
      backdated.push_back(l.feeId);
      continue;
    }
    int64_t received = was.receivedCents + l.amountCents;
    // The CASE sees received_cents as it was before this update, so the receipt number is set by
    // the first payment and kept by later ones. With 10000 receivable and 4000 received, a line of
    // 6000 brings the record to 10000.
    sql::Stmt up(c.db,
                 "UPDATE fee_record SET received_cents = ?, pay_method = ?, pay_date = ?, "
                 "cashier = ?, receipt_no = CASE WHEN received_cents = 0 THEN ? ELSE "
                 "receipt_no END, status = ?, updated_at = ? WHERE id = ?");
    if (auto r = up.bind({received, in.payMethod, in.payDate, who.name, *receipt,
                          feeStatus(was.receivableCents, received), now, l.feeId})
                     .run();
        !r)
      return std::unexpected(r.error());
  }
  // Runs after the loop because it sums the stored lines, this payment's included.
  if (auto r = syncFeeRecords(s, backdated); !r) return std::unexpected(r.error());
  // The payer as every list shows the house.
  sql::Stmt house(c.db, "SELECT h.building_no, h.unit_no, h.room_no, " +
                            principalOwnerSql("h", "name") + " FROM house h WHERE h.id = ?");
  house.bind({in.houseId});
  // The row goes straight into out; the returned true only gives readOne a value to carry.
  auto shown = sql::readOne(house, kNotTheHouses, [&](sql::Row& r) {
    out.roomText = readRoomText(r);
    out.ownerName = r.text();
    return true;
  });
  if (!shown) return std::unexpected(shown.error());
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return out;
}

// Opens no transaction, does not check the amount against the balance and leaves the fee record's
// own columns alone: all of that rests with the caller.
Result<int64_t> addRecordPayment(Store& s, const Cashier& who, int64_t feeId, int64_t amountCents,
                                 const std::string& payMethod, const std::string& payDate,
                                 const std::string& receiptNo, bool broughtOver) {
  auto c = s.lease();
  // History is not part of a cashier's day, so a closed day does not stop it.
  if (!broughtOver)
    if (auto r = refuseClosedDay(s, who, payDate); !r) return std::unexpected(r.error());
  auto houseId = sql::scalarInt(c.db, "SELECT house_id FROM fee_record WHERE id = ?", {feeId});
  if (!houseId) return std::unexpected(houseId.error());
  auto receipt = receiptFor(s, c.db, receiptNo, payDate, broughtOver);
  if (!receipt) return std::unexpected(receipt.error());
  // A brought-over payment carries its record's id as source_fee_id, from which readPayment sets
  // broughtOver.
  auto id = insertPayment(c.db, who, *houseId, *receipt, payMethod, payDate, amountCents, "",
                          broughtOver ? feeId : 0, s.Now());
  if (!id) return id;
  if (auto r = insertLine(c.db, *id, feeId, amountCents); !r) return std::unexpected(r.error());
  return id;
}

Result<Payment> VoidPayment(Store& s, const Cashier& who, int64_t paymentId,
                            const std::string& reason) {
  std::string why = trim(reason);
  if (why.empty()) return fail("请填写作废原因");
  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  // Read inside the transaction and before the update: its status, cashier, dates and lines decide
  // what follows.
  auto p = GetPayment(s, paymentId);
  if (!p) return p;
  if (p->status == kPaymentVoided) return fail("该收款已作废");
  // Two dates matter here. The day of entry must be today, and the pay date must not be closed: a
  // payment entered today but dated yesterday passes the first test and is still refused if
  // yesterday is closed.
  if (!who.admin) {
    auto cashierId =
        sql::scalarInt(c.db, "SELECT cashier_id FROM payment WHERE id = ?", {paymentId});
    if (!cashierId) return std::unexpected(cashierId.error());
    // Brought-over payments (cashier id 0) belong to no account: the administrator's.
    if (*cashierId != who.id || *cashierId == 0 || !p->createdAt.starts_with(s.Today()))
      return fail("只能作废本人当天的收款，请联系管理员");
    auto closed = dayClosed(s, p->cashier, p->payDate);
    if (!closed) return std::unexpected(closed.error());
    if (*closed) return fail("该日已日结，只有管理员可以作废");
  }
  // The lines stay in place; sums leave them out through the payment's voided flag. The condition
  // on voided keeps an earlier void's time, name and reason from being overwritten.
  sql::Stmt st(c.db,
               "UPDATE payment SET voided = 1, void_time = ?, void_by = ?, void_reason = ? "
               "WHERE id = ? AND voided = 0");
  if (auto r = st.bind({s.Now(), who.name, why, paymentId}).run(); !r)
    return std::unexpected(r.error());
  std::vector<int64_t> feeIds;
  for (const auto& l : p->lines) feeIds.push_back(l.feeId);
  // Must follow the update, or the voided amount would still be counted. A record paid 4000 and
  // 6000 falls back to 4000 when the second is voided, and takes its method and date from the
  // first again.
  if (auto r = syncFeeRecords(s, feeIds); !r) return std::unexpected(r.error());
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return GetPayment(s, paymentId);
}

Result<Payment> GetPayment(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, paymentColumnsSql() + kPaymentJoin + " WHERE p.id = ?");
  st.bind({id});
  auto p = sql::readOne(st, kPaymentMissing, readPayment);
  if (!p) return p;
  if (auto l = loadLines(c.db, *p); !l) return std::unexpected(l.error());
  return p;
}

// The summary runs first because its total is what the page window is worked out from. Both
// statements use the same filter and arguments.
Result<PaymentListResult> ListPayments(Store& s, const PaymentQuery& q) {
  sql::Filter where = paymentWhere(q);
  auto c = s.lease();
  PaymentListResult out;
  // One pass groups every matching payment by method and state; the summary is read off it.
  sql::Stmt sum(c.db,
                "SELECT p.pay_method, p.voided, COUNT(*), SUM(p.amount_cents) FROM payment p" +
                    where.clause() + " GROUP BY p.pay_method, p.voided ORDER BY 1, 2");
  sum.bind(where.args);
  // Example: 3 valid cash payments of 30000 and 1 voided of 5000 arrive as two rows and give total
  // 4, count 3, voidedCount 1. The total includes voided payments because the list shows them.
  // Grouping leaves one valid row per method, so methods has no repeats.
  auto summed = sql::forEachRow(sum, [&](sql::Row& r) {
    std::string method = r.text();
    bool voided = r.flag();
    int64_t n = r.i64(), cents = r.i64();
    out.total += n;
    if (voided) {
      out.summary.voidedCount += n;
      out.summary.voidedCents += cents;
      return;
    }
    out.summary.count += n;
    out.summary.amountCents += cents;
    out.summary.methods.push_back(MethodTotal{.method = method, .count = n, .amountCents = cents});
  });
  if (!summed) return std::unexpected(summed.error());
  Query paging{.page = q.page, .size = q.size};
  PageWindow w = pageWindow(paging, out.total);
  // The inner query picks the page's ids from payment alone, and only those rows are joined to
  // house. A reversed window walks the ids upwards instead; the outer ORDER BY puts the page
  // newest first either way.
  sql::Stmt st(c.db, fmt::format("{} FROM (SELECT p.id FROM payment p{} ORDER BY p.id{}{}) x "
                                 "JOIN payment p ON p.id = x.id JOIN house h ON h.id = p.house_id "
                                 "ORDER BY p.id DESC",
                                 paymentColumnsSql(), where.clause(), w.reversed ? "" : " DESC",
                                 w.clause()));
  st.bind(where.args);
  auto rows = readPayments(c.db, st);
  if (!rows) return std::unexpected(rows.error());
  out.list = std::move(*rows);
  return out;
}

namespace {

// Pages by id instead of by offset: each chunk starts after the last id of the one before, so no
// rows are walked again. With 4500 payments it reads 2000, 2000 and 500, and the empty fourth
// chunk marks the end.
class ChunkedPaymentCursor final : public PaymentCursor {
 public:
  // text_ is built from where_, so where_ must stay declared before it: members are initialised in
  // declaration order, and the parameter has been moved from by then. An "AND" follows where(),
  // which therefore has to yield a condition even for an empty filter.
  ChunkedPaymentCursor(std::unique_ptr<Store::Reader> reader, sql::Filter where)
      : reader_(std::move(reader)),
        where_(std::move(where)),
        text_(paymentColumnsSql() + kPaymentJoin + where_.where() +
              " AND p.id > ? ORDER BY p.id LIMIT 2000") {}

  Result<bool> next(Payment& row) override {
    // Also true on the first call, when both are 0, so the first chunk is loaded here too. A
    // failed read leaves the position as it was, and another call asks for the same chunk.
    if (pos_ == chunk_.size()) {
      if (done_) return false;
      sql::Stmt st(reader_->db, text_);
      st.bind(where_.args);
      // Positions count from 1, so after three filter arguments the id is the fourth.
      st.bind(static_cast<int>(where_.args.size()) + 1, after_);
      auto chunk = readPayments(reader_->db, st);
      if (!chunk) return std::unexpected(chunk.error());
      chunk_ = std::move(*chunk);
      pos_ = 0;
      if (chunk_.empty()) {
        done_ = true;
        return false;
      }
      after_ = chunk_.back().id;
    }
    // Moved out, not copied: each payment is handed over once and its slot is not read again.
    row = std::move(chunk_[pos_++]);
    return true;
  }

 private:
  std::unique_ptr<Store::Reader> reader_;
  sql::Filter where_;
  std::string text_;
  std::vector<Payment> chunk_;
  size_t pos_ = 0;
  int64_t after_ = 0;
  bool done_ = false;
};

}  // namespace

// The query's page and size play no part here.
Result<std::unique_ptr<PaymentCursor>> OpenPaymentCursor(Store& s, const PaymentQuery& q) {
  auto reader = s.openReader();
  if (!reader) return std::unexpected(reader.error());
  return std::make_unique<ChunkedPaymentCursor>(std::move(*reader), paymentWhere(q));
}

// The subquery, unlike a join to the lines, yields each payment once, and readPayments then loads
// all its lines, those of other records included. Voided payments are listed as well.
Result<std::vector<Payment>> ListFeePayments(Store& s, int64_t feeId) {
  auto c = s.lease();
  sql::Stmt st(c.db, paymentColumnsSql() + kPaymentJoin +
                         " WHERE p.id IN (SELECT payment_id FROM payment_line WHERE fee_id = ?) "
                         "ORDER BY p.id DESC");
  st.bind({feeId});
  return readPayments(c.db, st);
}

Result<PaymentReceipt> GetPaymentReceipt(Store& s, int64_t id) {
  auto cfg = Config(s);
  if (!cfg) return std::unexpected(cfg.error());
  auto setting = [&](const char* key) { return ConfigValue(*cfg, key); };
  auto p = GetPayment(s, id);
  if (!p) return std::unexpected(p.error());
  auto c = s.lease();
  // Only records still owing are summed, so one paid beyond its amount does not offset another:
  // 10000 with 4000 received and 5000 with 6000 received give 6000, not 5000. COALESCE turns the
  // NULL of a house owing nothing into 0.
  auto owing = sql::scalarInt(c.db,
                              "SELECT COALESCE(SUM(receivable_cents - received_cents), 0) FROM "
                              "fee_record WHERE house_id = ? AND receivable_cents > received_cents",
                              {p->houseId});
  if (!owing) return std::unexpected(owing.error());
  // payer falls back to the "no owner" text, while ownerName stays empty so that the two cases can
  // be told apart.
  PaymentReceipt out{.title = setting("receipt_title"),
                     .company = setting("company_name"),
                     .receiptNo = p->receiptNo,
                     .roomText = p->roomText,
                     .ownerName = p->ownerName,
                     .payer = p->ownerName.empty() ? kNoOwner : p->ownerName,
                     .lines = p->lines,
                     .amountCents = p->amountCents,
                     .amountWords = amountInWords(p->amountCents),
                     .payMethod = p->payMethod,
                     .payDate = p->payDate,
                     .cashier = p->cashier,
                     .remark = p->remark,
                     .owingAfterCents = *owing,
                     .status = p->status,
                     .voidReason = p->voidReason};
  if (out.title.empty()) out.title = setting("community_name") + " 物业费收据";
  return out;
}

// Each step asks for the smallest name above the last. For A, A, B it yields A, B and then NULL,
// which ends the recursion and is dropped by the outer WHERE. Empty names are left out, and a
// table without payments gives an empty list.
Result<std::vector<std::string>> PaymentCashiers(Store& s) {
  auto c = s.lease();
  // One index probe per name rather than a walk over every payment.
  sql::Stmt st(c.db,
               "WITH RECURSIVE n(name) AS (SELECT MIN(cashier) FROM payment WHERE cashier > '' "
               "UNION ALL SELECT (SELECT MIN(cashier) FROM payment WHERE cashier > n.name) "
               "FROM n WHERE n.name IS NOT NULL) SELECT name FROM n WHERE name IS NOT NULL");
  std::vector<std::string> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(row.text()); });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
