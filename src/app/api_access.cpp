// The page labels the account dialog offers.
#include "app/operation.h"
#include "core/access.h"

namespace app {

using core::Result;

void addAccessOperations(OperationTable& t) {
  t.add(
      "RolePages", admin(), {},
      [](Ctx&) -> Result<std::map<std::string, std::string>> {
        std::map<std::string, std::string> out;
        for (const auto& [key, label] : core::PageLabels()) out[std::string(key)] = label;
        return out;
      },
      false);
}

}  // namespace app
