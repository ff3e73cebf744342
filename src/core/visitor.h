// The visitor log: who came, to which house and host, when they arrived and left, and who
// registered them. Whether a visitor is still on site is derived from the leave time.
//
// Thread rules: every function holds the store's lease for its whole duration.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kVisitorInside = "在场";
inline constexpr const char* kVisitorLeft = "已离开";

// One visit; roomText and state are derived when read, createdAt is set on creation.
struct Visitor {
  int64_t id = 0;
  std::string name, phone;
  int64_t houseId = 0;
  std::string hostName, reason, visitTime, leaveTime, registrar, roomText, state, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("name", name); f("phone", phone); f("houseId", houseId);
                  f("hostName", hostName); f("reason", reason); f("visitTime", visitTime);
                  f("leaveTime", leaveTime); f("registrar", registrar); f("roomText", roomText);
                  f("state", state); f("createdAt", createdAt);)
};

// Newest first; keyword over name, phone, host and the house's numbers run together;
// building; from/to on the visit time; status "在场" or "已离开" (any other adds nothing).
Result<ListResult<Visitor>> ListVisitors(Store& s, const Query& q);
// Every row of the list's filter, newest first, for the export.
Result<CursorPtr<Visitor>> OpenVisitorCursor(Store& s, const Query& q);
// Registers (id <= 0) or edits a visit. An edit keeps the registrar of the registration.
Status SaveVisitor(Store& s, Visitor v);
// A blank leave time is now; an earlier leave time is overwritten.
Status SetVisitorLeave(Store& s, int64_t id, const std::string& leaveTime);
Status DeleteVisitor(Store& s, int64_t id);

}  // namespace core
