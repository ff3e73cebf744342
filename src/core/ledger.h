// The income and expense ledger: entries typed on the ledger page and the income booked by
// parking renewals; the list with its totals over the whole filter, and the monthly summary
// the ledger report reads.
//
// Thread rules: every function holds the store's lease for its whole duration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kIncome = "收入";
inline constexpr const char* kExpense = "支出";

struct Ledger {
  int64_t id = 0;
  std::string date, kind, category;
  int64_t amountCents = 0;
  std::string counterpart, handler, remark, attachment, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("date", date); f("kind", kind); f("category", category);
                  f("amountCents", amountCents); f("counterpart", counterpart);
                  f("handler", handler); f("remark", remark); f("attachment", attachment);
                  f("createdAt", createdAt);)
};

struct LedgerSummary {
  int64_t incomeCents = 0, expenseCents = 0, balanceCents = 0, count = 0;
  HOLLENBY_FIELDS(f("incomeCents", incomeCents); f("expenseCents", expenseCents);
                  f("balanceCents", balanceCents); f("count", count);)
};

// The summary covers every matching entry, not only the page; total = summary.count.
struct LedgerListResult {
  std::vector<Ledger> list;
  int64_t total = 0;
  LedgerSummary summary;
  HOLLENBY_FIELDS(f("list", list); f("total", total); f("summary", summary);)
};

// One month of the ledger report.
struct LedgerReportRow {
  std::string month;
  int64_t incomeCents = 0, expenseCents = 0, balanceCents = 0;
  HOLLENBY_FIELDS(f("month", month); f("incomeCents", incomeCents); f("expenseCents", expenseCents);
                  f("balanceCents", balanceCents);)
};

// Newest date first, then newest entry; keyword over category, counterpart, handler and
// remark; kind, category exact (untrimmed); from/to compare the date text.
Result<LedgerListResult> ListLedger(Store& s, const Query& q);
// Every entry of the list's filter in its order, for the export.
Result<CursorPtr<Ledger>> OpenLedgerCursor(Store& s, const Query& q);
// Creates (id <= 0) or updates an entry; texts are stored exactly as sent.
Status SaveLedger(Store& s, const Ledger& e);
Status DeleteLedger(Store& s, int64_t id);
// Per month (the first seven characters of the date) over the entries that meet `where`
// (" AND ..." clauses on the ledger's columns with their bound values; built by code, never
// from user text), months ascending; months without entries are absent.
Result<std::vector<LedgerReportRow>> MonthlyLedgerSummary(Store& s, const sql::Filter& where);

}  // namespace core
