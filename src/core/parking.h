// Parking spaces: the register, the picker of the vehicle dialog, and the status that follows
// the vehicles bound to a space unless the office has taken it out of use ("停用").
//
// Thread rules: every function holds the store's lease for its whole duration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kSpaceFree = "空闲";
inline constexpr const char* kSpaceInUse = "在用";
inline constexpr const char* kSpaceDisabled = "停用";

// One parking space; roomText and vehicleCount are derived when read and ignored on save.
struct Parking {
  int64_t id = 0;
  std::string code, ptype, area;
  int64_t houseId = 0, rentCents = 0;
  std::string status, remark, roomText;
  int64_t vehicleCount = 0;
  HOLLENBY_FIELDS(f("id", id); f("code", code); f("ptype", ptype); f("area", area);
                  f("houseId", houseId); f("rentCents", rentCents); f("status", status);
                  f("remark", remark); f("roomText", roomText); f("vehicleCount", vehicleCount);)
};

// Spaces by code; keyword meets the code, the zone or a bound vehicle's plate; status exact.
Result<ListResult<Parking>> ListParkings(Store& s, const Query& q);
// Every row of the list's filter in its order, for the export.
Result<CursorPtr<Parking>> OpenParkingCursor(Store& s, const Query& q);
// Every space by code, with id, code, status and rent only.
Result<std::vector<Parking>> ParkingOptions(Store& s);
// Creates (id <= 0) or updates a space. The status is stored as chosen ("" = "空闲").
Status SaveParking(Store& s, Parking p);
// Refused while a vehicle is bound to the space.
Status DeleteParking(Store& s, int64_t id);
// "在用" when a vehicle is bound, else "空闲"; a "停用" space and ids below 1 are left
// alone. Failures are ignored: the vehicle change that asked has already succeeded.
void refreshParkingStatus(Store& s, int64_t id);

}  // namespace core
