// Reads a workbook back with a real reader (openpyxl under the system Python) and returns
// what it saw as JSON. A missing reader fails the test instead of skipping it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

nlohmann::json ReadXlsx(const std::string& path);

}  // namespace testing_support
