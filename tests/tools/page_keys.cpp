// Prints the back end's page keys and the labels of the grantable ones as JSON, for the
// front end's registry test (tests/frontend/page_registry.test.mjs).
#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

#include "core/access.h"

int main() {
  nlohmann::json out;
  out["pageKeys"] = nlohmann::json::array();
  for (auto key : core::PageKeys()) out["pageKeys"].push_back(std::string(key));
  out["labels"] = nlohmann::json::object();
  for (const auto& [key, label] : core::PageLabels()) out["labels"][std::string(key)] = label;
  std::cout << out.dump() << "\n";
  return 0;
}
