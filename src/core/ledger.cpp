// The income and expense ledger.
#include "core/ledger.h"

#include "core/bounds.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Reported by SaveLedger and DeleteLedger when their statement ran without error but matched no
// row.
constexpr const char* kEntryMissing = "收支记录不存在";

// Builds the filter shared by the list, its totals and the export cursor, so all three agree on
// which entries match. An empty field adds no condition.
sql::Filter ledgerWhere(const Query& q) {
  sql::Filter f;
  f.addKeyword(q.keyword, {"category", "counterpart", "handler", "remark"});
  // Kind and category are compared as sent: the page sends dictionary values.
  if (!q.kind.empty()) f.add("kind = ?", {q.kind});
  if (!q.category.empty()) f.add("category = ?", {q.category});
  // Both ends are inclusive. The comparison is on text, so it follows the calendar only while
  // dates are written year first with padded months and days.
  if (!q.from.empty()) f.add("date >= ?", {q.from});
  if (!q.to.empty()) f.add("date <= ?", {q.to});
  return f;
}

// The id breaks ties between entries of one date, which keeps the order fixed from one page to the
// next.
std::string ledgerRowsSql(const sql::Filter& f) {
  return "SELECT id, date, kind, category, amount_cents, counterpart, handler, remark, "
         "attachment, created_at FROM ledger" +
         f.where() + " ORDER BY date DESC, id DESC";
}

// Each call takes the next column, and braced initialisers run left to right, so the fields must
// stay in the order of the SELECT list in ledgerRowsSql.
Ledger readLedger(sql::Row& row) {
  return Ledger{.id = row.i64(),
                .date = row.text(),
                .kind = row.text(),
                .category = row.text(),
                .amountCents = row.i64(),
                .counterpart = row.text(),
                .handler = row.text(),
                .remark = row.text(),
                .attachment = row.text(),
                .createdAt = row.text()};
}

}  // namespace

Result<LedgerListResult> ListLedger(Store& s, const Query& q) {
  sql::Filter f = ledgerWhere(q);
  auto c = s.lease();
  LedgerListResult out;
  {
    // SUM gives NULL when no row has the kind, hence the COALESCE to 0. An aggregate without GROUP
    // BY answers one row even when nothing matches.
    sql::Stmt st(c.db,
                 "SELECT COALESCE(SUM(CASE WHEN kind = '收入' THEN amount_cents END), 0), "
                 "COALESCE(SUM(CASE WHEN kind = '支出' THEN amount_cents END), 0), COUNT(*) "
                 "FROM ledger" +
                     f.where());
    st.bind(f.args);
    auto sum = sql::readOne(st, kNoRows, [](sql::Row& r) {
      return LedgerSummary{
          .incomeCents = r.i64(), .expenseCents = r.i64(), .balanceCents = 0, .count = r.i64()};
    });
    if (!sum) return std::unexpected(sum.error());
    out.summary = *sum;
    // Derived here rather than in SQL: income 500000 and expense 120000 cents give a balance of
    // 380000.
    out.summary.balanceCents = out.summary.incomeCents - out.summary.expenseCents;
    out.total = out.summary.count;
  }
  // Only this statement carries the page clause; the totals above are taken over the whole filter.
  sql::Stmt st(c.db, ledgerRowsSql(f) + pageClause(q));
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readLedger(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<Ledger>> OpenLedgerCursor(Store& s, const Query& q) {
  sql::Filter f = ledgerWhere(q);
  return OpenStmtCursor<Ledger>(s, ledgerRowsSql(f), f.args, readLedger);
}

Status SaveLedger(Store& s, const Ledger& e) {
  if (trim(e.date).empty()) return fail("请选择日期");
  // The totals match these same two literals, so an entry of another kind would be counted but
  // added to neither sum.
  if (e.kind != kIncome && e.kind != kExpense) return fail("请选择收入或支出");
  if (trim(e.category).empty()) return fail("请选择收支分类");
  // Amounts are stored positive; the kind alone decides whether an entry adds to the balance or
  // reduces it.
  if (e.amountCents <= 0) return fail("金额必须大于 0");
  if (auto ok = checkMoney(e.amountCents, "金额"); !ok) return ok;

  auto c = s.lease();
  // created_at is written only on this path; the update below leaves it as it was.
  if (e.id <= 0) {
    sql::Stmt st(c.db,
                 "INSERT INTO ledger(date, kind, category, amount_cents, counterpart, handler, "
                 "remark, attachment, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return st
        .bind({e.date, e.kind, e.category, e.amountCents, e.counterpart, e.handler, e.remark,
               e.attachment, s.Now()})
        .run();
  }
  sql::Stmt st(c.db,
               "UPDATE ledger SET date = ?, kind = ?, category = ?, amount_cents = ?, "
               "counterpart = ?, handler = ?, remark = ?, attachment = ? WHERE id = ?");
  if (auto r = st.bind({e.date, e.kind, e.category, e.amountCents, e.counterpart, e.handler,
                        e.remark, e.attachment, e.id})
                   .run();
      !r)
    return r;
  // The count belongs to the statement just run, so it must be read before another write on this
  // connection.
  if (c.db.changes() == 0) return fail(kEntryMissing);
  return {};
}

Status DeleteLedger(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, "DELETE FROM ledger WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kEntryMissing);
  return {};
}

Result<std::vector<LedgerReportRow>> MonthlyLedgerSummary(Store& s, const sql::Filter& where) {
  auto c = s.lease();
  // The month is cut from the date text: 2026-11-05 falls in 2026-11. Grouping on it leaves out
  // months without entries.
  sql::Stmt st(c.db,
               "SELECT substr(date, 1, 7) AS month, "
               "COALESCE(SUM(CASE WHEN kind = '收入' THEN amount_cents END), 0), "
               "COALESCE(SUM(CASE WHEN kind = '支出' THEN amount_cents END), 0) FROM ledger" +
                   where.where() + " GROUP BY month ORDER BY month");
  st.bind(where.args);
  std::vector<LedgerReportRow> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    out.push_back(
        LedgerReportRow{.month = row.text(), .incomeCents = row.i64(), .expenseCents = row.i64()});
    out.back().balanceCents = out.back().incomeCents - out.back().expenseCents;
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
