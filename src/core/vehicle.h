// Vehicles with their parking permit: the register, the expiry state derived from the stored
// date, the expiring list behind the parking page's banner, and renewals that extend the
// permit and book the payment as ledger income in one transaction.
//
// Thread rules: every function holds the store's lease for its whole duration.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kExpiryUnknown = "未登记";
inline constexpr const char* kExpired = "已到期";
inline constexpr const char* kExpiringSoon = "即将到期";
inline constexpr const char* kExpiryOk = "正常";

// One vehicle; parkingCode, roomText, expireState and daysLeft are derived when read and
// ignored on save.
struct Vehicle {
  int64_t id = 0;
  std::string plateNo, color, vtype, ownerName, phone;
  int64_t parkingId = 0, houseId = 0;
  std::string expireDate, remark, parkingCode, roomText, expireState;
  int64_t daysLeft = 0;
  HOLLENBY_FIELDS(f("id", id); f("plateNo", plateNo); f("color", color); f("vtype", vtype);
                  f("ownerName", ownerName); f("phone", phone); f("parkingId", parkingId);
                  f("houseId", houseId); f("expireDate", expireDate); f("remark", remark);
                  f("parkingCode", parkingCode); f("roomText", roomText);
                  f("expireState", expireState); f("daysLeft", daysLeft);)
};

struct ExpiryState {
  std::string state;
  int64_t daysLeft = 0;
};

// The state of a permit expiring on `expireDate` (year-month-day) seen at `now`: whole days
// from today's midnight to the expiry's; "未登记" with 0 for a blank or malformed date.
ExpiryState expireState(std::string_view expireDate, std::time_t now);

// Newest first; keyword over plate, owner name and phone.
Result<ListResult<Vehicle>> ListVehicles(Store& s, const Query& q);
// Every row of the list's filter, newest first, with the state the list gives it, for the
// export.
Result<CursorPtr<Vehicle>> OpenVehicleCursor(Store& s, const Query& q);
// Permits expired or expiring within 7 days, earliest first (id, plate, owner, phone,
// expiry date and state only). Dates that do not read as dates are left out.
Result<std::vector<Vehicle>> ExpiringVehicles(Store& s);
// Creates (id <= 0) or updates a vehicle with its plate normalised; the space it left and
// the space it is bound to afterwards are both recomputed.
Status SaveVehicle(Store& s, Vehicle v);
Status DeleteVehicle(Store& s, int64_t id);
// Extends the permit by 1 to 36 months from its expiry date, or from now when that is not
// later; with an amount above 0 books "停车费收入" handled by `handler`. One transaction:
// on any failure neither the date nor the ledger changes. Answers the new expiry date.
Result<std::string> RenewVehicle(Store& s, int64_t id, int64_t months, int64_t amountCents,
                                 const std::string& handler);

}  // namespace core
