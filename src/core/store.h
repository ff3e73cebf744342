// Store: the one SQLite connection of the process and every data operation on it.
//
// Thread rules: any thread may call any method. Each method holds the connection for its
// whole duration (a lease on a recursive mutex), so its statements and transaction never
// interleave with another thread's; a method may call another method of the store.
// Every module adds its methods here and implements them in its own .cpp file.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/error.h"
#include "core/records.h"
#include "core/sqlite.h"

namespace core {

// HOLLENBY_DATA_DIR when set and not empty (unchanged), else the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config) joined with "Hollenby".
Result<std::string> ResolveDataDir();

// " LIMIT size OFFSET (page-1)*size", or "" when size <= 0; page <= 0 counts as 1.
std::string pageClause(const Query& q);

class Store {
 public:
  // Resolves the data folder, creates it, opens the database, applies the schema, seeds,
  // cleans old log rows and writes the start-up backup. Errors carry the Chinese message.
  static Result<std::unique_ptr<Store>> Open(std::shared_ptr<const Clock> clock);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void Close();

  std::string DataDir, AttachmentDir, BackupDir, DBPath;

  std::string Now() const { return formatNow(clock_->now()); }
  std::string Today() const { return formatToday(clock_->now()); }
  const Clock& clock() const { return *clock_; }

  // Start-up steps, public for tests.
  Status migrate();
  Status seed();
  void cleanupLogs();
  void backup();

  // Relative attachment path -> absolute path under DataDir ("." and ".." resolved).
  std::string AttachmentPath(std::string_view rel) const;

  // Accounts (user.cpp)
  Result<bool> HasUsers();
  Result<SessionUser> CreateFirstAdmin(const std::string& username, const std::string& name,
                                       const std::string& password);
  Result<SessionUser> CreateUser(const UserInput& in);
  Result<SessionUser> Authenticate(const std::string& username, const std::string& password);
  Status ChangePassword(const std::string& username, const std::string& oldPassword,
                        const std::string& newPassword);
  Result<std::vector<User>> ListUsers(const Query& q);
  Status UpdateUser(const UserInput& in);
  Status SetUserStatus(int64_t id, const std::string& status);
  Status ResetPassword(int64_t id, const std::string& password);
  Result<std::vector<UserOption>> EngineerOptions();
  Result<User> GetUser(int64_t id);

  // Operation log (log.cpp). AddLog never fails.
  void AddLog(const std::string& username, const std::string& role, const std::string& action,
              const std::string& target, const std::string& result, const std::string& remark);
  Result<ListResult<Log>> ListLogs(const Query& q);
  Result<LogFilterOptions> GetLogFilterOptions();

  // Settings and dictionaries (dict.cpp)
  Result<std::map<std::string, std::string>> Config();
  Status SetConfig(const std::map<std::string, std::string>& values);
  Result<Settings> GetSettings();
  Status SaveSettings(Settings s);
  Result<std::vector<Dict>> ListDict(const std::string& dtype);
  Status SaveDict(Dict d);
  Status DeleteDict(int64_t id);

  // --- Houses and owners (house.cpp, owner.cpp)
  // Houses in natural order with their principal owner; total counts before paging.
  Result<ListResult<House>> ListHouses(const Query& q);
  // Distinct building numbers by integer value.
  Result<std::vector<std::string>> HouseBuildings();
  // Every house for the picker, in natural order.
  Result<std::vector<RoomOption>> RoomOptions();
  Status SaveHouse(HouseInput in);
  // Refused while fee records, work orders or visitors point to the house; owners cascade.
  Status DeleteHouse(int64_t id);
  Result<ListResult<Owner>> ListOwners(const Query& q);
  // At most one "主业主" per house.
  Status SaveOwner(OwnerInput in);
  Status DeleteOwner(int64_t id);

  // --- Fee items, fee records, batch generation, arrears (fee_item.cpp, fee.cpp, arrears.cpp)
  // Items in id order, each with its fee-record count; all = false leaves out disabled ones.
  Result<std::vector<FeeItem>> ListFeeItems(bool all);
  Status SaveFeeItem(FeeItem item);
  // Refused while any fee record points to the item.
  Status DeleteFeeItem(int64_t id);
  // Area x unit price for "按面积", else the unit price; the enabled flag is not read.
  Result<int64_t> SuggestedReceivable(int64_t houseId, int64_t itemId);
  // refCount 0; kNoRows when no item has the id.
  Result<FeeItem> FeeItemByID(int64_t id);

  // Newest first, paged, with the summary over every matching record.
  Result<FeeListResult> ListFeeRecords(const Query& q);
  // The fee list's rows one at a time, unpaged, for exports too large to hold in memory.
  // The cursor holds the connection until it is destroyed: read it and drop it promptly.
  class FeeCursor {
   public:
    virtual ~FeeCursor() = default;
    // true with `row` filled, false at the end.
    virtual Result<bool> next(FeeRecord& row) = 0;
  };
  Result<std::unique_ptr<FeeCursor>> OpenFeeCursor(const Query& q);
  // Registers (id <= 0) or edits a record; returns its id. cashier replaces the stored one.
  Result<int64_t> SaveFeeRecord(const std::string& cashier, const std::string& receiptPrefix,
                                FeeInput in);
  // prefix ("SF" when empty) + pay date without "-" + the first free sequence number
  // above the count of numbers already issued for that prefix and date.
  std::string nextReceiptNo(const std::string& prefix, const std::string& payDate);
  Result<Receipt> GetReceipt(int64_t id);
  // Unpaid records for every (or one building's) house in one transaction; existing ones kept.
  Result<GenerateResult> GenerateReceivables(const GenerateInput& in);

  // Owing houses, biggest debt first, then most overdue days, then house id.
  Result<std::vector<ArrearRow>> ListArrears(const Query& q);
  Status AddUrge(int64_t feeId, const std::string& method, const std::string& reply,
                 const std::string& operatorName);
  // Contacts of one record, newest first.
  Result<std::vector<Urge>> ListUrges(int64_t feeId);

  // --- Attachments (attachment.cpp)
  // Files only, no database work: these take no lease, so a large file never holds up
  // other operations. Stored names are never reused: an upload never replaces a file.
  // Copies the file at sourcePath (the open dialog's choice) into AttachmentDir.
  Result<Attachment> ImportAttachment(const std::string& sourcePath);
  // Stores bytes sent under fileName (serve mode's upload), with the same checks.
  Result<Attachment> SaveAttachment(const std::string& fileName, std::string_view bytes);
  // "data:<type>;base64,..." of a stored attachment.
  Result<std::string> AttachmentDataURL(const std::string& rel);
  // A missing file counts as deleted.
  Status DeleteAttachment(const std::string& rel);
  // The resolved path when rel names a file inside AttachmentDir (symlinks resolved),
  // else "附件路径不合法".
  Result<std::string> CheckedAttachmentPath(std::string_view rel) const;

  // --- Parking, vehicles, work orders, visitors, ledger, notices, dashboard, reports

 public:
  // The connection, held for as long as the lease lives. Every module function takes one
  // for its whole duration; leases nest on the same thread.
  struct Lease {
    std::unique_lock<std::recursive_mutex> lock;
    sql::Db& db;
  };
  Lease lease() { return Lease{std::unique_lock(mu_), db_}; }

 private:
  explicit Store(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

  std::shared_ptr<const Clock> clock_;
  std::recursive_mutex mu_;
  sql::Db db_;
};

// What a read of one row by id answers when the row is missing.
inline constexpr const char* kNoRows = "未找到对应的记录";

}  // namespace core
