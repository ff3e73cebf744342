// Roles, page keys and the role tables (pages a role may open, pages it may write). The front
// end holds no copy: it is given the signed-in user's pages at sign-in (PagesOf, WritesOf).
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
// The twelve page keys, in the sidebar's order.
const std::vector<std::string_view>& PageKeys();

bool HasPage(std::string_view role, std::string_view perms, std::string_view page);
bool CanWrite(std::string_view role, std::string_view page);
// The page keys an account may open and write, in PageKeys' order.
std::vector<std::string> PagesOf(std::string_view role, std::string_view perms);
std::vector<std::string> WritesOf(std::string_view role);
std::string normalizePerms(std::string_view perms);

}  // namespace core
