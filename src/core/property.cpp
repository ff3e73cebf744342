/*
 * Turns register values into room text and SQL fragments, and checks phone and identity-card
 * numbers. Room text is built both from values in C++ and from columns inside SQL, so the two
 * spellings must change together. Aliases and column names go into the SQL as they are, so pass
 * only names fixed in code.
 */
#include "core/property.h"

#include <fmt/format.h>

#include "core/text.h"

namespace core {

std::string formatRoom(std::string_view building, std::string_view unit, std::string_view room) {
  // Trimmed before the emptiness test, so a blank unit adds no "单元".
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
      "ORDER BY CASE WHEN po.relation = '{2}' THEN 0 ELSE 1 END, po.id LIMIT 1), '')",
      h, column, kPrincipalRelation);
}

std::string naturalOrderSql(std::string_view h, bool withId, bool descending) {
  std::string_view dir = descending ? " DESC" : "";
  // The casts put building 2 before 10, which text order would reverse; DESC covers only the key
  // it follows, so each one repeats it.
  return fmt::format(
      "CAST({0}.building_no AS INTEGER){1}, CAST({0}.unit_no AS INTEGER){1}, "
      "CAST({0}.room_no AS INTEGER){1}{2}",
      h, dir, withId ? fmt::format(", {}.id{}", h, dir) : "");
}

bool validMobile(std::string_view p) {
  if (p.empty()) return true;
  // The length test runs first, so p[0] and p[1] exist.
  if (p.size() != 11 || p[0] != '1' || p[1] < '3' || p[1] > '9') return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string idCardProblem(std::string_view id) {
  if (id.empty()) return "";
  auto digits = [](std::string_view d) {
    return d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // The 15-digit form carries no check digit, so digits alone pass.
  if (id.size() == 15 && digits(id)) return "";
  if (id.size() != 18 || !digits(id.substr(0, 17)) || !(digits(id.substr(17)) || id[17] == 'X'))
    return "身份证号需为 18 位（末位可为 X）或 15 位数字";
  // ISO 7064 MOD 11-2 over the first 17 digits.
  static constexpr int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (size_t i = 0; i < 17; ++i) sum += (id[i] - '0') * kWeights[i];
  // The remainder picks the expected check character: 1 followed by sixteen zeros sums to 7, and
  // index 7 holds '5'.
  if ("10X98765432"[sum % 11] != id[17]) return "身份证号校验位不正确，请核对";
  return "";
}

}  // namespace core
