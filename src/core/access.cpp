#include "core/access.h"

#include <algorithm>

#include "core/text.h"

namespace core {

namespace {

using Keys = std::vector<std::string_view>;

const Keys kCashierPages = {"dashboard", "houses",  "fees",   "parking",
                            "workorder", "visitor", "notice", "report"};
const Keys kEngineerPages = {"dashboard", "houses", "workorder", "visitor", "notice", "report"};
const Keys kAdminWrites = {"houses", "fees",   "parking", "workorder", "visitor",
                           "ledger", "notice", "users",   "settings"};
const Keys kCashierWrites = {"houses", "fees", "parking", "workorder", "visitor"};
const Keys kEngineerWrites = {"workorder"};

bool listed(const Keys& keys, std::string_view page) {
  return std::find(keys.begin(), keys.end(), page) != keys.end();
}

}  // namespace

const std::vector<std::string_view>& Roles() {
  static const Keys roles = {kRoleAdmin, kRoleCashier, kRoleEngineer, kRoleStaff};
  return roles;
}

bool IsRole(std::string_view role) {
  return listed(Roles(), role);
}

const std::vector<std::pair<std::string_view, std::string_view>>& PageLabels() {
  static const std::vector<std::pair<std::string_view, std::string_view>> labels = {
      {"dashboard", "首页看板"}, {"houses", "房屋业主档案"}, {"fees", "物业费收缴"},
      {"parking", "停车管理"},   {"workorder", "报修工单"},  {"visitor", "访客登记"},
      {"ledger", "收支台账"},    {"notice", "公告通知"},     {"report", "统计报表"},
  };
  return labels;
}

const std::vector<std::string_view>& PageKeys() {
  static const Keys keys = {"dashboard", "houses", "fees",   "parking", "workorder", "visitor",
                            "ledger",    "notice", "report", "users",   "settings",  "logs"};
  return keys;
}

bool HasPage(std::string_view role, std::string_view perms, std::string_view page) {
  if (role == kRoleAdmin) return true;
  if (role == kRoleStaff) {
    for (const auto& part : split(perms, ','))
      if (trim(part) == page) return true;
    return false;
  }
  if (role == kRoleCashier) return listed(kCashierPages, page);
  if (role == kRoleEngineer) return listed(kEngineerPages, page);
  return false;
}

bool CanWrite(std::string_view role, std::string_view page) {
  if (role == kRoleAdmin) return listed(kAdminWrites, page);
  if (role == kRoleCashier) return listed(kCashierWrites, page);
  if (role == kRoleEngineer) return listed(kEngineerWrites, page);
  return false;
}

std::string normalizePerms(std::string_view perms) {
  std::vector<std::string> kept;
  for (const auto& part : split(perms, ',')) {
    std::string key = trim(part);
    bool known = std::any_of(PageLabels().begin(), PageLabels().end(),
                             [&](const auto& p) { return p.first == key; });
    if (known && std::find(kept.begin(), kept.end(), key) == kept.end()) kept.push_back(key);
  }
  return join(kept, ",");
}

}  // namespace core
