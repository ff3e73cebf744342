// The cashier's day close: the day's payments with their totals, the recorded close (once per
// cashier and day), the administrator's reopening and the list of closes.
#include <fmt/format.h>

#include "core/dict.h"
#include "core/payment.h"
#include "core/period.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kCloseMissing = "日结记录不存在";
constexpr const char* kBadCloseDate = "日结日期格式不正确，应为 年-月-日，例如 2026-11-06";

// Reads the columns in the order kCloseColumns selects them, so both change together. The braced
// initialiser runs its reads left to right, which keeps them in step. The methods are not filled
// here; loadMethods adds them.
DayCloseRecord readClose(sql::Row& r) {
  DayCloseRecord d{.id = r.i64(),
                   .date = r.text(),
                   .cashier = r.text(),
                   .count = r.i64(),
                   .amountCents = r.i64()};
  d.voidedCount = r.i64();
  d.voidedCents = r.i64();
  d.firstReceiptNo = r.text();
  d.lastReceiptNo = r.text();
  d.closedAt = r.text();
  d.closedBy = r.text();
  d.status = r.flag() ? kDayReopened : kDayClosed;
  d.reopenTime = r.text();
  d.reopenBy = r.text();
  d.reopenReason = r.text();
  return d;
}

// Callers append their own WHERE, ordering and paging to this text.
constexpr const char* kCloseColumns =
    "SELECT id, close_date, cashier, count, amount_cents, voided_count, voided_cents, "
    "first_receipt, last_receipt, closed_at, closed_by, reopened, reopen_time, reopen_by, "
    "reopen_reason FROM day_close";

// Rowid order gives the methods back as CloseDay inserted them. Rows are appended to d.methods, so
// calling this twice on one record would double them.
Status loadMethods(sql::Db& db, DayCloseRecord& d) {
  sql::Stmt st(db,
               "SELECT method, count, amount_cents FROM day_close_method WHERE close_id = ? "
               "ORDER BY rowid");
  st.bind({d.id});
  return sql::forEachRow(st, [&](sql::Row& r) {
    d.methods.push_back(MethodTotal{.method = r.text(), .count = r.i64(), .amountCents = r.i64()});
  });
}

// Takes its own lease although CloseDay and ReopenDay already hold one when they call it, so
// leases must be able to nest. An unknown id answers kCloseMissing.
Result<DayCloseRecord> closeById(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, std::string(kCloseColumns) + " WHERE id = ?");
  st.bind({id});
  auto d = sql::readOne(st, kCloseMissing, readClose);
  if (!d) return d;
  if (auto r = loadMethods(c.db, *d); !r) return std::unexpected(r.error());
  return d;
}

// A blank date, or one of spaces only, means today; other text must pass validDate.
Result<std::string> dayOf(Store& s, std::string date) {
  date = trim(date);
  if (date.empty()) return s.Today();
  if (!validDate(date)) return fail(kBadCloseDate);
  return date;
}

}  // namespace

// A reopened close does not count, so the day reads as open again after ReopenDay.
Result<bool> dayClosed(Store& s, const std::string& cashier, const std::string& date) {
  auto c = s.lease();
  auto n = sql::scalarInt(c.db,
                          "SELECT COUNT(*) FROM day_close WHERE close_date = ? AND cashier = ? "
                          "AND reopened = 0",
                          {date, cashier});
  if (!n) return std::unexpected(n.error());
  return *n > 0;
}

// Works the sheet out afresh from the payments, even for a day already closed. The stored close
// supplies only closeId and closedAt, so the figures here can differ from those CloseDay recorded.
Result<DayClose> GetDayClose(Store& s, const Cashier& who, DayCloseQuery q) {
  auto date = dayOf(s, q.date);
  if (!date) return std::unexpected(date.error());
  std::string cashier = trim(q.cashier);
  // Without a cashier in the query, the sheet is the caller's own.
  if (cashier.empty()) cashier = who.name;
  auto cfg = Config(s);
  if (!cfg) return std::unexpected(cfg.error());
  auto setting = [&](const char* key) { return ConfigValue(*cfg, key); };
  // The trim drops the leading space that is left when community_name is empty.
  DayClose out{.date = *date,
               .cashier = cashier,
               .title = trim(setting("community_name") + " 收费日结单"),
               .company = setting("company_name")};
  PaymentQuery day{.cashier = cashier, .from = *date, .to = *date};
  // The whole day, oldest first: the drawer is counted in the order the money came in.
  day.size = 0;
  auto list = ListPayments(s, day);
  if (!list) return std::unexpected(list.error());
  out.count = list->summary.count;
  out.amountCents = list->summary.amountCents;
  out.methods = list->summary.methods;
  out.voidedCount = list->summary.voidedCount;
  out.voidedCents = list->summary.voidedCents;
  // The list is turned round, so the first and last receipt numbers below follow the order of
  // payment: rows C, B, A become A, B, C, with A first and C last.
  out.payments.assign(list->list.rbegin(), list->list.rend());
  if (!out.payments.empty()) {
    out.firstReceiptNo = out.payments.front().receiptNo;
    out.lastReceiptNo = out.payments.back().receiptNo;
  }
  // With no valid close the loop runs no row and closeId keeps its default, which CloseDay tests
  // with > 0.
  auto c = s.lease();
  sql::Stmt st(c.db,
               "SELECT id, closed_at FROM day_close WHERE close_date = ? AND cashier = ? AND "
               "reopened = 0");
  st.bind({*date, cashier});
  auto found = sql::forEachRow(st, [&](sql::Row& r) {
    out.closeId = r.i64();
    out.closedAt = r.text();
  });
  if (!found) return std::unexpected(found.error());
  return out;
}

// Closes the caller's own day only: the cashier is who.name, for the sheet as for the row. The
// sheet is read inside the transaction that stores it, so the recorded totals and the check for an
// earlier close belong to the same state. An error before commit leaves the close unrecorded.
Result<DayCloseRecord> CloseDay(Store& s, const Cashier& who, std::string date) {
  auto day = dayOf(s, date);
  if (!day) return std::unexpected(day.error());
  // Comparing the texts compares the dates, as year, month and day are zero-padded and in that
  // order: "2026-11-07" > "2026-11-06".
  if (*day > s.Today()) return fail("不能对今天之后的日期日结");
  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  auto sheet = GetDayClose(s, who, DayCloseQuery{.date = *day, .cashier = who.name});
  if (!sheet) return std::unexpected(sheet.error());
  if (sheet->closeId > 0) return fail(fmt::format("您已完成 {} 的日结", *day));
  sql::Stmt st(c.db,
               "INSERT INTO day_close(close_date, cashier, count, amount_cents, voided_count, "
               "voided_cents, first_receipt, last_receipt, closed_at, closed_by) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
  auto r = sql::insertedId(st.bind({*day, who.name, sheet->count, sheet->amountCents,
                                    sheet->voidedCount, sheet->voidedCents, sheet->firstReceiptNo,
                                    sheet->lastReceiptNo, s.Now(), who.name}));
  if (!r) {
    // A conflict reported by the insert itself gets the same sentence as the check above.
    if (r.error().code == ErrorCode::Conflict) return fail(fmt::format("您已完成 {} 的日结", *day));
    return std::unexpected(r.error());
  }
  int64_t id = *r;
  // One row per payment method, in the sheet's order, tied to the close by the id just returned.
  // They share its transaction, so a close is not stored with part of its methods.
  for (const auto& m : sheet->methods) {
    sql::Stmt mt(c.db,
                 "INSERT INTO day_close_method(close_id, method, count, amount_cents) "
                 "VALUES (?, ?, ?, ?)");
    if (auto w = mt.bind({id, m.method, m.count, m.amountCents}).run(); !w)
      return std::unexpected(w.error());
  }
  if (auto done = tx.commit(); !done) return std::unexpected(done.error());
  // Read back after the commit, so the answer is the stored record with its methods.
  return closeById(s, id);
}

// The close is flagged, not deleted: its totals and method rows stay as they were. dayClosed and
// GetDayClose filter on reopened = 0 and so no longer find it, while ListDayCloses still shows it.
Result<DayCloseRecord> ReopenDay(Store& s, const Cashier& who, int64_t closeId,
                                 const std::string& reason) {
  std::string why = trim(reason);
  if (why.empty()) return fail("请填写撤销原因");
  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  auto d = closeById(s, closeId);
  if (!d) return d;
  // Refusing a second reopening keeps the first one's time, name and reason from being
  // overwritten.
  if (d->status == kDayReopened) return fail("该日结已撤销");
  sql::Stmt st(c.db,
               "UPDATE day_close SET reopened = 1, reopen_time = ?, reopen_by = ?, "
               "reopen_reason = ? WHERE id = ?");
  if (auto r = st.bind({s.Now(), who.name, why, closeId}).run(); !r)
    return std::unexpected(r.error());
  if (auto done = tx.commit(); !done) return std::unexpected(done.error());
  return closeById(s, closeId);
}

// Uses only the dates, cashier and paging of q. Reopened closes are listed too, told apart by
// their status.
Result<ListResult<DayCloseRecord>> ListDayCloses(Store& s, const PaymentQuery& q) {
  sql::Filter where;
  // An empty bound leaves that side open; a given one includes its own day.
  if (!q.from.empty()) where.add("close_date >= ?", {q.from});
  if (!q.to.empty()) where.add("close_date <= ?", {q.to});
  where.addTrimmed("cashier = ?", q.cashier);
  auto c = s.lease();
  ListResult<DayCloseRecord> out;
  // The total is counted with the same filter but without paging, so it covers every page.
  auto n = sql::scalarInt(c.db, "SELECT COUNT(*) FROM day_close" + where.clause(), where.args);
  if (!n) return std::unexpected(n.error());
  out.total = *n;
  // The id settles the order among closes of one date, so rows do not shift between pages.
  sql::Stmt st(c.db, std::string(kCloseColumns) + where.clause() +
                         " ORDER BY close_date DESC, id DESC" +
                         pageClause(Query{.page = q.page, .size = q.size}));
  st.bind(where.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readClose(row)); });
  if (!r) return std::unexpected(r.error());
  // The methods are loaded once the row loop has ended, with one query per close on the page.
  for (auto& d : out.list)
    if (auto m = loadMethods(c.db, d); !m) return std::unexpected(m.error());
  return out;
}

}  // namespace core
