// The one table of bound operations, assembled from the modules' rows.
#include <algorithm>

#include "app/operation.h"

namespace app {

// Bytes that are not valid UTF-8 become U+FFFD; with the default handler dump would throw.
Reply okReply(const json& value) {
  return Reply{true, value.dump(-1, ' ', false, json::error_handler_t::replace), ""};
}

Reply okText(std::string text) {
  return Reply{true, std::move(text), ""};
}

Reply errorReply(const core::Error& e) {
  return Reply{.ok = false,
               .error = e.message,
               .code = std::string(core::codeName(e.code)),
               .detail = e.detail};
}

// Passes the reply on unchanged and reports it only when its code is Internal's name, the text
// errorReply stores; the report uses detail, or error when detail is empty.
Reply diagnosed(const App& app, std::string_view op, Reply r) {
  if (!r.ok && r.code == core::codeName(core::ErrorCode::Internal))
    app.diagnose("操作 " + std::string(op) + " 内部错误：" +
                 (r.detail.empty() ? r.error : r.detail));
  return r;
}

// Built once, on the first call, and constant afterwards, so the pointers FindOperation returns
// stay valid while the program runs.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> table = [] {
    OperationTable t;
    addUserOperations(t);
    addAccessOperations(t);
    addDictOperations(t);
    addLogOperations(t);
    addAttachmentOperations(t);
    addFeeItemOperations(t);
    addFeeOperations(t);
    addArrearsOperations(t);
    addPaymentOperations(t);
    addHouseOperations(t);
    addParkingOperations(t);
    addVehicleOperations(t);
    addMeterOperations(t);
    addLedgerOperations(t);
    addDashboardOperations(t);
    addReportOperations(t);
    addWorkOrderOperations(t);
    addVisitorOperations(t);
    addNoticeOperations(t);
    addImportOperations(t);
    addBackupOperations(t);
    auto ops = t.take();
    // FindOperation's binary search needs this order, by the same comparison of names.
    std::sort(ops.begin(), ops.end(),
              [](const Operation& a, const Operation& b) { return a.name < b.name; });
    return ops;
  }();
  return table;
}

std::string areaOf(std::string_view file) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  file = file.substr(file.find_last_of('/') + 1);
  if (file.starts_with("api_")) file.remove_prefix(4);
  return std::string(file.substr(0, file.find('.')));
}

const Operation* FindOperation(std::string_view name) {
  const auto& ops = Operations();
  auto it = std::lower_bound(ops.begin(), ops.end(), name,
                             [](const Operation& o, std::string_view n) { return o.name < n; });
  // lower_bound stops at the first name not below the one sought, so a missing name can land on a
  // neighbour.
  return it != ops.end() && it->name == name ? &*it : nullptr;
}

}  // namespace app
