/*
 * Decides which pages a role may open and which it may write, from one constant table of bit
 * masks. The two questions are answered separately: HasPage goes by the role and then by the
 * account's perms text or the readers mask, while CanWrite goes by the writers mask alone. The
 * list functions walk the same table, so their results follow its row order.
 */
#include "core/access.h"

#include <algorithm>
#include <cstdint>

#include "core/text.h"

namespace core {

namespace {

// Roles as bits of a page's readers and writers. "管理员" opens every page and "普通员工" the
// pages its perms grant; neither is listed among the readers.
enum : uint8_t { kCashier = 1, kEngineer = 2, kAdmin = 4 };

// The masks are independent. A zero in readers still leaves the page to "管理员", but a zero in
// writers means that no role writes it, "管理员" included.
struct Page {
  std::string_view key, label;
  bool grantable;  // may be granted to "普通员工"
  uint8_t readers, writers;
};

// One row per page, in the sidebar's order.
constexpr Page kPages[] = {
    {"dashboard", "首页看板", true, kCashier | kEngineer, 0},
    {"houses", "房屋业主档案", true, kCashier | kEngineer, kAdmin | kCashier},
    {"fees", "物业费收缴", true, kCashier, kAdmin | kCashier},
    {"parking", "停车管理", true, kCashier, kAdmin | kCashier},
    {"meters", "抄表管理", true, kCashier | kEngineer, kAdmin | kCashier | kEngineer},
    {"workorder", "报修工单", true, kCashier | kEngineer, kAdmin | kCashier | kEngineer},
    {"visitor", "访客登记", true, kCashier | kEngineer, kAdmin | kCashier},
    {"ledger", "收支台账", true, 0, kAdmin},
    {"notice", "公告通知", true, kCashier | kEngineer, kAdmin},
    {"report", "统计报表", true, kCashier | kEngineer, 0},
    {"users", "账号管理", false, 0, kAdmin},
    {"settings", "系统设置", false, 0, kAdmin},
    {"logs", "操作日志", false, 0, 0},
};

const Page* find(std::string_view key) {
  for (const auto& p : kPages)
    if (p.key == key) return &p;
  return nullptr;
}

// "普通员工" and unknown names give 0, which fails every mask test, so CanWrite refuses them every
// page.
uint8_t roleBit(std::string_view role) {
  if (role == kRoleAdmin) return kAdmin;
  if (role == kRoleCashier) return kCashier;
  if (role == kRoleEngineer) return kEngineer;
  return 0;
}

}  // namespace

const std::vector<std::string_view>& Roles() {
  static const std::vector<std::string_view> roles = {kRoleAdmin, kRoleCashier, kRoleEngineer,
                                                      kRoleStaff};
  return roles;
}

bool IsRole(std::string_view role) {
  return std::ranges::find(Roles(), role) != Roles().end();
}

const std::vector<std::pair<std::string_view, std::string_view>>& PageLabels() {
  static const auto labels = [] {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    for (const auto& p : kPages)
      if (p.grantable) out.emplace_back(p.key, p.label);
    return out;
  }();
  return labels;
}

const std::vector<std::string_view>& PageKeys() {
  static const auto keys = [] {
    std::vector<std::string_view> out;
    for (const auto& p : kPages) out.push_back(p.key);
    return out;
  }();
  return keys;
}

// "管理员" passes before the lookup, even for a key the table lacks. For "普通员工" the perms text is
// matched without a look at grantable; normalizePerms is what drops such keys.
bool HasPage(std::string_view role, std::string_view perms, std::string_view page) {
  if (role == kRoleAdmin) return true;
  if (role == kRoleStaff) {
    for (const auto& part : split(perms, ','))
      if (trim(part) == page) return true;
    return false;
  }
  const Page* p = find(page);
  // For "工程维修" on "fees", 1 & 2 is 0 and the page stays closed; on "meters", 3 & 2 is 2 and it
  // opens.
  return p && (p->readers & roleBit(role));
}

bool CanWrite(std::string_view role, std::string_view page) {
  const Page* p = find(page);
  return p && (p->writers & roleBit(role));
}

std::vector<std::string> PagesOf(std::string_view role, std::string_view perms) {
  std::vector<std::string> out;
  for (const auto& p : kPages)
    if (HasPage(role, perms, p.key)) out.emplace_back(p.key);
  return out;
}

std::vector<std::string> WritesOf(std::string_view role) {
  std::vector<std::string> out;
  for (const auto& p : kPages)
    if (CanWrite(role, p.key)) out.emplace_back(p.key);
  return out;
}

// Keeps the first of each repeated key, in the order given: "users,fees,houses,fees" becomes
// "fees,houses", as "users" is not grantable.
std::string normalizePerms(std::string_view perms) {
  std::vector<std::string> kept;
  for (const auto& part : split(perms, ',')) {
    std::string key = trim(part);
    const Page* p = find(key);
    if (p && p->grantable && std::ranges::find(kept, key) == kept.end()) kept.push_back(key);
  }
  return join(kept, ",");
}

}  // namespace core
