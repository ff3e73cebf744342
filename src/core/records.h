// Records shared by the store and the operation layer. Each record lists its fields with
// their JSON keys once, in HOLLENBY_FIELDS, so the codec above can encode and decode it
// without a second list that could drift.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define HOLLENBY_FIELDS(...) \
  template <class F>         \
  void fields(F&& f) {       \
    __VA_ARGS__              \
  }                          \
  template <class F>         \
  void fields(F&& f) const { \
    __VA_ARGS__              \
  }

namespace core {

// The one filter and paging argument of every list; each list reads the keys it needs.
struct Query {
  int64_t page = 0;
  int64_t size = 0;
  std::string keyword, building, status, from, to;
  int64_t itemId = 0;
  std::string kind, category, role, action, username;
  bool onlyArrears = false;
  HOLLENBY_FIELDS(f("page", page); f("size", size); f("keyword", keyword); f("building", building);
                  f("status", status); f("from", from); f("to", to); f("itemId", itemId);
                  f("kind", kind); f("category", category); f("role", role); f("action", action);
                  f("username", username); f("onlyArrears", onlyArrears);)
};

template <class T>
struct ListResult {
  std::vector<T> list;
  int64_t total = 0;
  HOLLENBY_FIELDS(f("list", list); f("total", total);)
};

struct SessionUser {
  int64_t id = 0;
  std::string username, name, role, perms;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("perms", perms);)
};

struct Bootstrap {
  bool hasUsers = false;
  std::string version, dataDir;
  HOLLENBY_FIELDS(f("hasUsers", hasUsers); f("version", version); f("dataDir", dataDir);)
};

struct User {
  int64_t id = 0;
  std::string username, name, role, status, perms, lastLogin, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("status", status); f("perms", perms); f("lastLogin", lastLogin);
                  f("createdAt", createdAt);)
};

struct UserInput {
  int64_t id = 0;
  std::string username, name, role, password, perms;
  HOLLENBY_FIELDS(f("id", id); f("username", username); f("name", name); f("role", role);
                  f("password", password); f("perms", perms);)
};

struct UserOption {
  int64_t id = 0;
  std::string name, role;
  HOLLENBY_FIELDS(f("id", id); f("name", name); f("role", role);)
};

struct Log {
  int64_t id = 0;
  std::string logTime, username, role, action, target, result, remark;
  HOLLENBY_FIELDS(f("id", id); f("logTime", logTime); f("username", username); f("role", role);
                  f("action", action); f("target", target); f("result", result);
                  f("remark", remark);)
};

struct LogFilterOptions {
  std::vector<std::string> actions, users;
  HOLLENBY_FIELDS(f("actions", actions); f("users", users);)
};

struct Settings {
  std::string communityName, companyName;
  int64_t urgeDays = 0;
  std::string defaultCycle, receiptTitle, receiptPrefix;
  HOLLENBY_FIELDS(f("communityName", communityName); f("companyName", companyName);
                  f("urgeDays", urgeDays); f("defaultCycle", defaultCycle);
                  f("receiptTitle", receiptTitle); f("receiptPrefix", receiptPrefix);)
};

struct Dict {
  int64_t id = 0;
  std::string dtype, value;
  int64_t sort = 0;
  bool enabled = false;
  HOLLENBY_FIELDS(f("id", id); f("dtype", dtype); f("value", value); f("sort", sort);
                  f("enabled", enabled);)
};

// --- Houses and owners

// One row of the house list; roomText and the owner fields are derived when read.
struct House {
  int64_t id = 0;
  std::string buildingNo, unitNo, roomNo, roomText;
  double area = 0;
  std::string propertyType, status, handoverDate, remark, ownerName, ownerPhone;
  int64_t ownerCount = 0;
  std::string createdAt;
  HOLLENBY_FIELDS(f("id", id); f("buildingNo", buildingNo); f("unitNo", unitNo);
                  f("roomNo", roomNo); f("roomText", roomText); f("area", area);
                  f("propertyType", propertyType); f("status", status);
                  f("handoverDate", handoverDate); f("remark", remark); f("ownerName", ownerName);
                  f("ownerPhone", ownerPhone); f("ownerCount", ownerCount);
                  f("createdAt", createdAt);)
};

struct HouseInput {
  int64_t id = 0;
  std::string buildingNo, unitNo, roomNo;
  double area = 0;
  std::string propertyType, status, handoverDate, remark;
  HOLLENBY_FIELDS(f("id", id); f("buildingNo", buildingNo); f("unitNo", unitNo);
                  f("roomNo", roomNo); f("area", area); f("propertyType", propertyType);
                  f("status", status); f("handoverDate", handoverDate); f("remark", remark);)
};

// One entry of the house picker.
struct RoomOption {
  int64_t id = 0;
  std::string roomText;
  double area = 0;
  std::string owner, status;
  HOLLENBY_FIELDS(f("id", id); f("roomText", roomText); f("area", area); f("owner", owner);
                  f("status", status);)
};

struct Owner {
  int64_t id = 0, houseId = 0;
  std::string name, phone, idCard, relation, moveInDate;
  bool resident = false;
  std::string remark, attachments, roomText, buildingNo, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("name", name); f("phone", phone);
                  f("idCard", idCard); f("relation", relation); f("moveInDate", moveInDate);
                  f("resident", resident); f("remark", remark); f("attachments", attachments);
                  f("roomText", roomText); f("buildingNo", buildingNo); f("createdAt", createdAt);)
};

struct OwnerInput {
  int64_t id = 0, houseId = 0;
  std::string name, phone, idCard, relation, moveInDate;
  bool resident = false;
  std::string remark, attachments;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("name", name); f("phone", phone);
                  f("idCard", idCard); f("relation", relation); f("moveInDate", moveInDate);
                  f("resident", resident); f("remark", remark); f("attachments", attachments);)
};

// --- Fees

// One charge kind; refCount is filled by the list only.
struct FeeItem {
  int64_t id = 0;
  std::string name, method;
  int64_t unitPriceCents = 0;
  std::string cycle;
  bool enabled = false;
  std::string remark;
  int64_t refCount = 0;
  HOLLENBY_FIELDS(f("id", id); f("name", name); f("method", method);
                  f("unitPriceCents", unitPriceCents); f("cycle", cycle); f("enabled", enabled);
                  f("remark", remark); f("refCount", refCount);)
};

// One row of the fee list; status, arrears, room text and owner are derived when read.
struct FeeRecord {
  int64_t id = 0, houseId = 0, itemId = 0;
  std::string period;
  int64_t receivableCents = 0, receivedCents = 0, arrearsCents = 0;
  std::string payMethod, payDate, cashier, receiptNo, adjustReason, status, roomText, ownerName,
      ownerPhone, itemName, cycle;
  double area = 0;
  int64_t unitPriceCents = 0;
  std::string createdAt;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("itemId", itemId); f("period", period);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("arrearsCents", arrearsCents); f("payMethod", payMethod); f("payDate", payDate);
                  f("cashier", cashier); f("receiptNo", receiptNo); f("adjustReason", adjustReason);
                  f("status", status); f("roomText", roomText); f("ownerName", ownerName);
                  f("ownerPhone", ownerPhone); f("itemName", itemName); f("cycle", cycle);
                  f("area", area); f("unitPriceCents", unitPriceCents); f("createdAt", createdAt);)
};

struct FeeInput {
  int64_t id = 0, houseId = 0, itemId = 0;
  std::string period;
  int64_t receivableCents = 0, receivedCents = 0;
  std::string payMethod, payDate, receiptNo, adjustReason;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("itemId", itemId); f("period", period);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("payMethod", payMethod); f("payDate", payDate); f("receiptNo", receiptNo);
                  f("adjustReason", adjustReason);)
};

struct FeeSummary {
  int64_t receivableCents = 0, receivedCents = 0, arrearsCents = 0, count = 0;
  HOLLENBY_FIELDS(f("receivableCents", receivableCents); f("receivedCents", receivedCents);
                  f("arrearsCents", arrearsCents); f("count", count);)
};

// The summary covers every matching record, not only the page.
struct FeeListResult {
  std::vector<FeeRecord> list;
  int64_t total = 0;
  FeeSummary summary;
  HOLLENBY_FIELDS(f("list", list); f("total", total); f("summary", summary);)
};

struct Receipt {
  std::string title, company, receiptNo, roomText, ownerName, itemName, period;
  int64_t amountCents = 0;
  std::string payMethod, payDate, cashier, remark;
  HOLLENBY_FIELDS(f("title", title); f("company", company); f("receiptNo", receiptNo);
                  f("roomText", roomText); f("ownerName", ownerName); f("itemName", itemName);
                  f("period", period); f("amountCents", amountCents); f("payMethod", payMethod);
                  f("payDate", payDate); f("cashier", cashier); f("remark", remark);)
};

struct GenerateInput {
  int64_t itemId = 0;
  std::string period, buildingNo;
  HOLLENBY_FIELDS(f("itemId", itemId); f("period", period); f("buildingNo", buildingNo);)
};

// created + skipped == total.
struct GenerateResult {
  int64_t created = 0, skipped = 0, total = 0;
  HOLLENBY_FIELDS(f("created", created); f("skipped", skipped); f("total", total);)
};

// One owing fee record. receivableCents and receivedCents are the record's stored amounts,
// so that a payment taken from the arrears list starts from them and not from the remainder.
struct ArrearItem {
  int64_t feeId = 0;
  std::string itemName, period;
  int64_t outstandingCents = 0, days = 0;
  std::string status;
  int64_t receivableCents = 0, receivedCents = 0;
  HOLLENBY_FIELDS(f("feeId", feeId); f("itemName", itemName); f("period", period);
                  f("outstandingCents", outstandingCents); f("days", days); f("status", status);
                  f("receivableCents", receivableCents); f("receivedCents", receivedCents);)
};

// One owing house with its records in ascending record id.
struct ArrearRow {
  int64_t houseId = 0;
  std::string roomText, ownerName, phone;
  int64_t arrearsCents = 0, maxDays = 0;
  std::string lastPayDate, level;
  std::vector<ArrearItem> items;
  HOLLENBY_FIELDS(f("houseId", houseId); f("roomText", roomText); f("ownerName", ownerName);
                  f("phone", phone); f("arrearsCents", arrearsCents); f("maxDays", maxDays);
                  f("lastPayDate", lastPayDate); f("level", level); f("items", items);)
};

// One dunning contact; outstandingCents is the record's current remainder (0 once settled).
struct Urge {
  int64_t id = 0, feeId = 0;
  std::string urgeTime, method, operatorName, reply, roomText, itemName, period;
  int64_t outstandingCents = 0;
  HOLLENBY_FIELDS(f("id", id); f("feeId", feeId); f("urgeTime", urgeTime); f("method", method);
                  f("operator", operatorName); f("reply", reply); f("roomText", roomText);
                  f("itemName", itemName); f("period", period);
                  f("outstandingCents", outstandingCents);)
};

// --- Attachments

// A stored copy of a chosen file: path "attachments/<stored name>", the chosen file's own
// name and its size in bytes.
struct Attachment {
  std::string path, name;
  int64_t size = 0;
  HOLLENBY_FIELDS(f("path", path); f("name", name); f("size", size);)
};

}  // namespace core
