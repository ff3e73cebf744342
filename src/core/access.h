// Roles, page keys and the two role tables (pages a role may open, pages it may write).
// The front end holds the same tables; this is the authority.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

inline constexpr std::string_view kRoleAdmin = "管理员";
inline constexpr std::string_view kRoleCashier = "收费员";
inline constexpr std::string_view kRoleEngineer = "工程维修";
inline constexpr std::string_view kRoleStaff = "普通员工";

// The four roles, in their order.
const std::vector<std::string_view>& Roles();
bool IsRole(std::string_view role);
// The nine pages that can be granted to "普通员工", with their labels, in order.
const std::vector<std::pair<std::string_view, std::string_view>>& PageLabels();
// The twelve page keys.
const std::vector<std::string_view>& PageKeys();

bool HasPage(std::string_view role, std::string_view perms, std::string_view page);
bool CanWrite(std::string_view role, std::string_view page);
std::string normalizePerms(std::string_view perms);

}  // namespace core
