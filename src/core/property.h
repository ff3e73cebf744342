// The three rules of the house register that every module shares: the room text, the
// principal owner and the natural house order; and the mobile phone rule.
#pragma once

#include <string>
#include <string_view>

#include "core/db.h"

namespace core {

// 3栋1801, 3栋2单元1801: building + "栋" + (unit + "单元" when unit is not empty) + room.
std::string formatRoom(std::string_view building, std::string_view unit, std::string_view room);

// The room text of the next three columns of r: building, unit and room, in that order.
std::string readRoomText(sql::Row& r);

// The room text built inside SQL for the house table alias `h`.
std::string roomTextSql(std::string_view h);

// The relation stored for a house's principal owner (at most one per house).
inline constexpr const char* kPrincipalRelation = "主业主";

// The principal owner's `column` (name, phone, ...) of house alias `h` as a scalar
// subquery: relation kPrincipalRelation first, then the lowest owner id; '' when the house has
// none. idx_owner_principal (schema.cpp) indexes the same order.
std::string principalOwnerSql(std::string_view h, std::string_view column);

// ORDER BY keys for house alias `h`: integer building, unit, room, then id when withId;
// every key descending when `descending` (a page read from the end). idx_house_natural
// (schema.cpp) indexes these very expressions.
std::string naturalOrderSql(std::string_view h, bool withId, bool descending = false);

// An optional mobile number, already trimmed: empty, or 11 digits "1[3-9]" + 9 digits.
bool validMobile(std::string_view phone);

// An optional identity-card number, already trimmed (a final x taken as X): "" when it is
// empty, 18 characters (17 digits and the check digit, 0-9 or X) or the old 15 digits; else
// the owner rule's message.
std::string idCardProblem(std::string_view id);

}  // namespace core
