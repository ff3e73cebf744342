// Every operation of the table against no session and each of the four roles.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/operation.h"
#include "core/access.h"
#include "core/text.h"
#include "core/user.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// The guard of every bound operation, as the catalogue gives it.
const std::map<std::string, std::string> kCatalogue = {
    {"AddUrge", "write fees"},
    {"BackupNow", "admin"},
    {"Bootstrap", "none"},
    {"ChangePassword", "login"},
    {"ChooseImportFile", "write houses|fees"},
    {"CloseDay", "write fees"},
    {"CreateFirstAdmin", "none"},
    {"CreateUser", "admin"},
    {"DeleteAttachment", "write houses|workorder|ledger"},
    {"DeleteDict", "admin"},
    {"DeleteFeeItem", "admin"},
    {"DeleteHouse", "write houses"},
    {"DeleteLedger", "write ledger"},
    {"DeleteMeter", "write meters"},
    {"DeleteNotice", "write notice"},
    {"DeleteOwner", "write houses"},
    {"DeleteParking", "write parking"},
    {"DeleteVehicle", "write parking"},
    {"DeleteVisitor", "write visitor"},
    {"DeleteWorkOrder", "write workorder"},
    {"DispatchWorkOrder", "write workorder"},
    {"EngineerOptions", "login"},
    {"ExpiringVehicles", "read parking"},
    {"ExportArrears", "read fees"},
    {"ExportBackup", "admin"},
    {"ExportDicts", "admin"},
    {"ExportFeeItems", "admin"},
    {"ExportFeeReport", "read report"},
    {"ExportFees", "read fees"},
    {"ExportHouses", "read houses"},
    {"ExportImportErrors", "login"},
    {"ExportLedger", "read ledger"},
    {"ExportLedgerReport", "read report"},
    {"ExportLogs", "admin"},
    {"ExportNotices", "read notice"},
    {"ExportOwners", "read houses"},
    {"ExportParkings", "read parking"},
    {"ExportPayments", "read fees"},
    {"ExportReadingSheet", "read meters"},
    {"ExportUsers", "admin"},
    {"ExportVehicles", "read parking"},
    {"ExportVisitors", "read visitor"},
    {"ExportWorkOrderReport", "read report"},
    {"ExportWorkOrders", "read workorder"},
    {"FinishWorkOrder", "write workorder"},
    {"GenerateReceivables", "write fees"},
    {"GetAttachmentDataURL", "read houses|workorder|ledger"},
    {"GetCollectionTrend", "read dashboard"},
    {"GetDashboard", "read dashboard"},
    {"GetDayClose", "read fees"},
    {"GetFeeRecord", "read fees"},
    {"GetFeeReport", "read report"},
    {"GetImportProgress", "write houses|fees"},
    {"GetLedgerReport", "read report"},
    {"GetPaymentReceipt", "read fees"},
    {"GetReceipt", "read fees"},
    {"GetSession", "none"},
    {"GetSettings", "login"},
    {"GetWorkOrder", "read workorder"},
    {"GetWorkOrderReport", "read report"},
    {"HouseBuildings", "read houses"},
    {"HouseImportTemplate", "read houses"},
    {"ImportHouses", "write houses"},
    {"ImportOpeningFees", "write fees"},
    {"ImportOwners", "write houses"},
    {"ImportReadings", "write meters"},
    {"ListArrears", "read fees"},
    {"ListArrearsPage", "read fees"},
    {"ListBackups", "admin"},
    {"ListDayCloses", "read fees"},
    {"ListDict", "login"},
    {"ListFeeItems", "login"},
    {"ListFeePayments", "read fees"},
    {"ListFeeRecords", "read fees"},
    {"ListHouses", "read houses"},
    {"ListLedger", "read ledger"},
    {"ListLogs", "admin"},
    {"ListMeters", "read meters"},
    {"ListNotices", "read notice"},
    {"ListOwingFees", "read fees"},
    {"ListOwners", "read houses"},
    {"ListParkings", "read parking"},
    {"ListPayments", "read fees"},
    {"ListReadings", "read meters"},
    {"ListUrges", "read fees"},
    {"ListUsers", "admin"},
    {"ListVehicles", "read parking"},
    {"ListVisitors", "read visitor"},
    {"ListWorkOrders", "read workorder"},
    {"LogFilterOptions", "admin"},
    {"Login", "none"},
    {"Logout", "none"},
    {"MeterReadings", "read meters"},
    {"NewSystemOffered", "none"},
    {"OpeningFeeImportTemplate", "read fees"},
    {"OwnerImportTemplate", "read houses"},
    {"ParkingOptions", "login"},
    {"PaymentCashiers", "read fees"},
    {"ReadingSheet", "read meters"},
    {"RecordPayment", "write fees"},
    {"RejectWorkOrder", "write workorder"},
    {"RenewVehicle", "write parking"},
    {"ReopenDay", "admin"},
    {"ReplaceMeter", "write meters"},
    {"ResetPassword", "admin"},
    {"RestoreBackup", "admin"},
    {"RestoreStartupBackup", "none"},
    {"RolePages", "admin"},
    {"RoomOptions", "login"},
    {"SaveDict", "admin"},
    {"SaveFeeItem", "admin"},
    {"SaveFeeRecord", "write fees"},
    {"SaveHouse", "write houses"},
    {"SaveLedger", "write ledger"},
    {"SaveMeter", "write meters"},
    {"SaveNotice", "write notice"},
    {"SaveOwner", "write houses"},
    {"SaveParking", "write parking"},
    {"SaveReadings", "write meters"},
    {"SaveSettings", "admin"},
    {"SaveVehicle", "write parking"},
    {"SaveVisitor", "write visitor"},
    {"SaveWorkOrder", "write workorder"},
    {"SetUserStatus", "admin"},
    {"SetVisitorLeave", "write visitor"},
    {"StartNewSystem", "none"},
    {"StartWorkOrder", "write workorder"},
    {"StartupBackup", "none"},
    {"SuggestedReceivable", "login"},
    {"UpdateUser", "admin"},
    {"UploadAttachment", "write houses|workorder|ledger"},
    {"UsageTotals", "read meters"},
    {"VoidPayment", "write fees"},
};

// Renders a guard in the wording of kCatalogue, so that the two can be compared as strings. For
// Read and Write the page text is appended as it stands, alternatives included: a Write guard on
// houses|fees becomes "write houses|fees".
std::string describe(const app::Guard& g) {
  switch (g.kind) {
    case app::GuardKind::None: return "none";
    case app::GuardKind::Login: return "login";
    case app::GuardKind::Admin: return "admin";
    case app::GuardKind::Read: return "read " + g.page;
    case app::GuardKind::Write: return "write " + g.page;
  }
  // Reached only if kind holds a value outside the five cases. No catalogue entry reads "?", so
  // such a guard fails the comparison.
  return "?";
}

// The replies a guard gives when it refuses. They must match the program's texts exactly, because
// the matrix compares whole messages; a text reworded there has to be reworded here.
const char* kNoSession = "登录状态已失效，请重新登录";
const char* kNoPage = "当前账号没有该功能的访问权限";
const char* kReadOnly = "当前账号仅有查询权限，不能修改数据";
const char* kAdminOnly = "该操作仅管理员可执行";

// One account per role; what each may open and write comes from the role tables themselves
// (core/access.cpp, tested on their own), so this matrix checks the guards, not the tables.
struct Role {
  const char* name;
  const char* perms;
};
const std::vector<Role> kRoles = {
    {"管理员", ""}, {"收费员", ""}, {"工程维修", ""}, {"普通员工", "houses, fees"}};

// The guard message expected for `guard` and `role` (nullptr = no session), "" = passes.
std::string expected(const std::string& guard, const Role* role) {
  // The order of these checks is the order the app must follow: an operation without a guard
  // passes even with no session, a missing session is reported before any lack of rights, and the
  // administrator test comes before pages are looked at.
  if (guard == "none") return "";
  if (!role) return kNoSession;
  if (guard == "login") return "";
  if (guard == "admin") return std::string(role->name) == "管理员" ? "" : kAdminOnly;
  bool write = guard.starts_with("write ");
  // "a|b": any one of the pages will do
  bool open = false;
  for (const auto& page : core::split(guard.substr(guard.find(' ') + 1), '|')) {
    if (!core::HasPage(role->name, role->perms, page)) continue;
    open = true;
    // A page that opens but cannot be written does not end the search, since a later one may allow
    // writing. Suppose the guard is "write houses|fees", houses opens read-only and fees is
    // writable: the first sets open, the second returns "" and the call passes.
    if (!write || core::CanWrite(role->name, page)) return "";
  }
  // A role that can open at least one page is told it may only read; one that can open none is
  // told it has no access. For a read guard the first open page has already returned, so kReadOnly
  // arises for writes alone.
  return open ? kReadOnly : kNoPage;
}

// Lets the matrix tell a refusal by the guard from a failure for another reason, such as missing
// arguments.
bool isGuardMessage(const std::string& e) {
  return e == kNoSession || e == kNoPage || e == kReadOnly || e == kAdminOnly;
}

}  // namespace

// Both ways: an operation without an entry, an entry with another guard, and an entry for an
// operation the table no longer has all fail.
TEST(OperationTable, TheCatalogueListsExactlyTheOperationsWithTheirGuards) {
  // Names seen in the table, kept for the second loop, which finds catalogue entries without an
  // operation.
  std::set<std::string> bound;
  for (const auto& op : app::Operations()) {
    bound.insert(op.name);
    auto it = kCatalogue.find(op.name);
    // Reported without stopping, so one run lists all missing entries; the continue is needed
    // because the end iterator must not be dereferenced below.
    if (it == kCatalogue.end()) {
      ADD_FAILURE() << op.name << " has no entry in the catalogue";
      continue;
    }
    EXPECT_EQ(describe(op.guard), it->second) << op.name;
  }
  for (const auto& [name, guard] : kCatalogue)
    EXPECT_TRUE(bound.contains(name)) << name << " is in the catalogue but not an operation";
}

// Adds nothing to AppTest; it gives the tests below their own suite name.
class GuardMatrix : public AppTest {};

TEST_F(GuardMatrix, EveryOperationAgainstEveryRole) {
  start();
  createAdmin();
  std::vector<core::SessionUser> users;
  // users and kRoles stay in step, index for index, because the loop below pairs them by position.
  // The login names are u10 to u13, and the accounts are made directly in the store, so no
  // operation's guard is involved.
  for (const auto& r : kRoles) {
    auto u = core::CreateUser(**app_->db(), {0, "u" + std::to_string(users.size() + 10), "某人",
                                             r.name, "secret123", r.perms});
    ASSERT_TRUE(u);
    users.push_back(*u);
  }
  for (const auto& op : app::Operations()) {
    // at() throws for an operation without an entry, so a gap in the catalogue fails this test
    // too.
    const std::string& guard = kCatalogue.at(op.name);
    // One round more than there are roles: round 0 has no session, and round i uses role i - 1.
    for (size_t i = 0; i <= kRoles.size(); ++i) {
      const Role* role = i == 0 ? nullptr : &kRoles[i - 1];
      // Set anew before every call, because the operations themselves can change it: Logout, for
      // one, ends the session.
      app_->setSession(role ? std::optional(users[i - 1]) : std::nullopt);
      // The empty list shows that the guard is checked before the arguments: a refused caller must
      // get the guard's message, not a complaint about arguments. Operations that need none, such
      // as BackupNow, do run when the guard lets them through.
      auto reply = call(op.name, "[]");
      std::string want = expected(guard, role);
      std::string who = role ? role->name : "no session";
      if (!want.empty()) {
        EXPECT_FALSE(reply.ok) << op.name << " as " << who;
        EXPECT_EQ(reply.error, want) << op.name << " as " << who;
      } else {
        // With no arguments sent, an allowed call may still fail, so success is not required; the
        // error just must not be one of the guard's.
        EXPECT_FALSE(isGuardMessage(reply.error))
            << op.name << " as " << who << ": " << reply.error;
      }
    }
  }
}

TEST_F(GuardMatrix, SessionCheckComesBeforeTheStoreCheck) {
  // Directories cannot be created under /proc, so the app starts without a usable store. The
  // variable has to be set before start() for the app to see it.
  setenv("HOLLENBY_DATA_DIR", "/proc/hollenby-cannot-exist", 1);
  start();
  for (const auto& op : app::Operations()) {
    // These have no session check, so the expected message does not apply to them.
    if (kCatalogue.at(op.name) == "none") continue;
    EXPECT_EQ(call(op.name).error, kNoSession) << op.name;
  }
}
