// The landing page's figures: counters, this month's billing and collection, the biggest
// debtors and the oldest open work orders; and the 12-month collection trend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

struct ArrearBrief {
  int64_t houseId = 0;
  std::string roomText, ownerName;
  int64_t amountCents = 0, days = 0;
  HOLLENBY_FIELDS(f("houseId", houseId); f("roomText", roomText); f("ownerName", ownerName);
                  f("amountCents", amountCents); f("days", days);)
};

struct WorkOrderBrief {
  int64_t id = 0;
  std::string orderNo, roomText, content, status, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("orderNo", orderNo); f("roomText", roomText);
                  f("content", content); f("status", status); f("createdAt", createdAt);)
};

struct Dashboard {
  int64_t totalHouseholds = 0, arrearsHouseholds = 0, todayWorkorders = 0, pendingWorkorders = 0;
  int64_t monthReceivableCents = 0, monthReceivedCents = 0;
  double collectionRate = 0;
  std::vector<ArrearBrief> arrearsList;
  std::vector<WorkOrderBrief> workOrderList;
  HOLLENBY_FIELDS(f("totalHouseholds", totalHouseholds); f("arrearsHouseholds", arrearsHouseholds);
                  f("todayWorkorders", todayWorkorders); f("pendingWorkorders", pendingWorkorders);
                  f("monthReceivableCents", monthReceivableCents);
                  f("monthReceivedCents", monthReceivedCents); f("collectionRate", collectionRate);
                  f("arrearsList", arrearsList); f("workOrderList", workOrderList);)
};

struct TrendMonth {
  std::string month;  // year-month
  int64_t receivableCents = 0, receivedCents = 0;
  HOLLENBY_FIELDS(f("month", month); f("receivableCents", receivableCents);
                  f("receivedCents", receivedCents);)
};

// Never fails: a figure whose query fails stays 0, a list stays empty (or keeps the rows read).
Dashboard ReadDashboard(Store& s);

// The houses owing most, in the arrears list's order (outstanding total descending, then
// largest overdue days descending, then house id), at most n; also the number of owing
// houses. Computed from per-house sums, not by building the arrears list.
struct TopDebtors {
  std::vector<ArrearBrief> list;
  int64_t owingHouses = 0;
};
Result<TopDebtors> BiggestDebtors(Store& s, size_t n);

// The last 12 calendar months up to the current one, oldest first, months without records
// as zeros: receivables by the month of created_at, received amounts by the month of pay_date.
Result<std::vector<TrendMonth>> CollectionTrend(Store& s);

}  // namespace core
