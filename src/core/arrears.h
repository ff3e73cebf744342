// Arrears by house and the dunning contacts: records and operations (arrears.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

// One owing fee record. receivableCents and receivedCents are the record's stored amounts,
// so that a payment taken from the arrears list starts from them and not from the remainder.
struct ArrearItem {
  int64_t feeId = 0;
  std::string itemName, period;
  int64_t outstandingCents = 0, days = 0;
  std::string status;
  int64_t receivableCents = 0, receivedCents = 0;
  HOLLENBY_FIELDS(f("feeId", feeId); f("itemName", itemName); f("period", period);
                  f("outstandingCents", outstandingCents); f("days", days); f("status", status);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);)
};

// One owing house with its records in ascending record id.
struct ArrearRow {
  int64_t houseId = 0;
  std::string roomText, ownerName, phone;
  int64_t arrearsCents = 0, maxDays = 0;
  std::string lastPayDate, level;
  std::vector<ArrearItem> items;
  HOLLENBY_FIELDS(f("houseId", houseId); f("roomText", roomText); f("ownerName", ownerName);
                  f("phone", phone); f("arrearsCents", arrearsCents); f("maxDays", maxDays);
                  f("lastPayDate", lastPayDate); f("level", level); f("items", items);)
};

// One dunning contact; outstandingCents is the record's current remainder (0 once settled).
struct Urge {
  int64_t id = 0, feeId = 0;
  std::string urgeTime, method, operatorName, reply, roomText, itemName, period;
  int64_t outstandingCents = 0;
  HOLLENBY_FIELDS(f("id", id); f("feeId", feeId); f("urgeTime", urgeTime); f("method", method);
                  f("operator", operatorName); f("reply", reply); f("roomText", roomText);
                  f("itemName", itemName); f("period", period);
                  f("outstandingCents", outstandingCents);)
};

// The whole arrears list's figures.
struct ArrearsSummary {
  int64_t households = 0, arrearsCents = 0, heavy = 0;  // heavy: more than 90 days overdue
  HOLLENBY_FIELDS(f("households", households); f("arrearsCents", arrearsCents); f("heavy", heavy);)
};

struct ArrearsPage {
  std::vector<ArrearRow> list;
  int64_t total = 0;  // owing houses
  ArrearsSummary summary;
  HOLLENBY_FIELDS(f("list", list); f("total", total); f("summary", summary);)
};

// Owing houses, biggest debt first, then most overdue days, then house id.
Result<std::vector<ArrearRow>> ListArrears(Store& s, const Query& q);
// One page of the same list (q.page, q.size; size 0: every house) with the figures of the
// whole list; only the page's owners are looked up.
Result<ArrearsPage> ListArrearsPage(Store& s, const Query& q);
// The rows of ListArrears one at a time (the export): only the order is held, and the houses
// are read a batch at a time from a snapshot of their own.
Result<CursorPtr<ArrearRow>> OpenArrearsCursor(Store& s, const Query& q);
Status AddUrge(Store& s, int64_t feeId, const std::string& method, const std::string& reply,
               const std::string& operatorName);
// Contacts of one record, newest first.
Result<std::vector<Urge>> ListUrges(Store& s, int64_t feeId);

}  // namespace core
