// The three reports over a date range: fee collection by building or item, work orders by
// status and type, and the ledger by month and category. Read-only; every figure is
// computed from the live tables on each call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/ledger.h"
#include "core/records.h"

namespace core {

// part / whole as a percentage with one decimal, halves away from zero (87.46 -> 87.5);
// 0 when whole is 0 or less.
double oneDecimalPercent(int64_t part, int64_t whole);

// The date range of a report: year-month-day texts used as sent; empty means no bound.
struct ReportRange {
  std::string from, to;
};

struct FeeReportRow {
  std::string group;
  int64_t households = 0;
  int64_t receivableCents = 0, receivedCents = 0, arrearsCents = 0;
  double rate = 0;
  HOLLENBY_FIELDS(f("group", group); f("households", households);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("arrearsCents", arrearsCents); f("rate", rate);)
};

struct FeeReport {
  std::vector<FeeReportRow> rows;
  FeeReportRow total{.group = "合计"};
  HOLLENBY_FIELDS(f("rows", rows); f("total", total);)
};

struct NameCount {
  std::string name;
  int64_t count = 0;
  double percent = 0;
  HOLLENBY_FIELDS(f("name", name); f("count", count); f("percent", percent);)
};

struct WorkOrderReport {
  int64_t total = 0, pending = 0, processing = 0, done = 0, rejected = 0;
  double doneRate = 0, avgHours = 0;
  std::vector<NameCount> typeRows, statusRows;
  HOLLENBY_FIELDS(f("total", total); f("pending", pending); f("processing", processing);
                  f("done", done); f("rejected", rejected); f("doneRate", doneRate);
                  f("avgHours", avgHours); f("typeRows", typeRows); f("statusRows", statusRows);)
};

struct LedgerCategoryRow {
  std::string kind, category;
  int64_t amountCents = 0;
  double percent = 0;
  HOLLENBY_FIELDS(f("kind", kind); f("category", category); f("amountCents", amountCents);
                  f("percent", percent);)
};

struct LedgerReport {
  std::vector<LedgerReportRow> rows;
  std::vector<LedgerCategoryRow> categories;
  int64_t incomeCents = 0, expenseCents = 0, balanceCents = 0;
  HOLLENBY_FIELDS(f("rows", rows); f("categories", categories); f("incomeCents", incomeCents);
                  f("expenseCents", expenseCents); f("balanceCents", balanceCents);)
};

// Fee records registered (created_at) in the range, optionally of one building, grouped by
// fee item name when groupBy is exactly "item", else by building + "栋"; groups in byte order.
Result<FeeReport> FeeCollectionReport(Store& s, const ReportRange& range,
                                      const std::string& building, const std::string& groupBy);

// Work orders registered in the range: status counts, completion rate, average handling
// time of the completed ones, and the distribution by repair type and by status.
Result<WorkOrderReport> WorkOrderReportOf(Store& s, const ReportRange& range);

// Ledger entries dated in the range: one row per month, totals, and each (kind, category).
Result<LedgerReport> LedgerReportOf(Store& s, const ReportRange& range);

}  // namespace core
