#include "core/property.h"

#include <fmt/format.h>

#include "core/text.h"

namespace core {

std::string formatRoom(std::string_view building, std::string_view unit, std::string_view room) {
  std::string u = trim(unit);
  return trim(building) + "栋" + (u.empty() ? "" : u + "单元") + trim(room);
}

std::string readRoomText(sql::Row& r) {
  // one statement each: the three reads must happen in column order
  std::string building = r.text();
  std::string unit = r.text();
  std::string room = r.text();
  return formatRoom(building, unit, room);
}

std::string roomTextSql(std::string_view h) {
  return fmt::format(
      "({0}.building_no || '栋' || CASE WHEN {0}.unit_no <> '' THEN {0}.unit_no || '单元' "
      "ELSE '' END || {0}.room_no)",
      h);
}

std::string principalOwnerSql(std::string_view h, std::string_view column) {
  return fmt::format(
      "COALESCE((SELECT po.{1} FROM owner po WHERE po.house_id = {0}.id "
      "ORDER BY CASE WHEN po.relation = '主业主' THEN 0 ELSE 1 END, po.id LIMIT 1), '')",
      h, column);
}

std::string naturalOrderSql(std::string_view h, bool withId, bool descending) {
  std::string_view dir = descending ? " DESC" : "";
  return fmt::format(
      "CAST({0}.building_no AS INTEGER){1}, CAST({0}.unit_no AS INTEGER){1}, "
      "CAST({0}.room_no AS INTEGER){1}{2}",
      h, dir, withId ? fmt::format(", {}.id{}", h, dir) : "");
}

bool validMobile(std::string_view p) {
  if (p.empty()) return true;
  if (p.size() != 11 || p[0] != '1' || p[1] < '3' || p[1] > '9') return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace core
