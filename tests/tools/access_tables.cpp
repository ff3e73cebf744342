// Prints the back end's role tables as JSON for the front end's comparison test
// (tests/frontend/role_tables.test.mjs): the roles, the page keys, and for each role (and
// one unknown role) the pages it may open with the given perms and the pages it may write.
#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "core/access.h"

int main(int argc, char** argv) {
  const std::string perms = argc > 1 ? argv[1] : "";
  std::vector<std::string> roles(core::Roles().begin(), core::Roles().end());
  roles.push_back("访客");  // not a role: opens and writes nothing

  nlohmann::json out;
  out["roles"] = std::vector<std::string>(core::Roles().begin(), core::Roles().end());
  out["pageKeys"] = std::vector<std::string>(core::PageKeys().begin(), core::PageKeys().end());
  for (const auto& role : roles) {
    auto& read = out["read"][role] = nlohmann::json::array();
    auto& write = out["write"][role] = nlohmann::json::array();
    for (auto page : core::PageKeys()) {
      if (core::HasPage(role, perms, page)) read.push_back(std::string(page));
      if (core::CanWrite(role, page)) write.push_back(std::string(page));
    }
  }
  std::cout << out.dump() << "\n";
  return 0;
}
