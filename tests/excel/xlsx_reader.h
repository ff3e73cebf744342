// Real readers and producers of workbooks for the tests: openpyxl under the system Python (a
// reader, and a maker of sample files) and LibreOffice headless (conversions, as an office
// re-saving a file would). A missing program fails the test instead of skipping it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

nlohmann::json ReadXlsx(const std::string& path);

// Runs a Python program (openpyxl is imported as `openpyxl`) with argv[1:] = args.
void RunPython(const std::string& program, const std::vector<std::string>& args = {});

// Converts every file with one LibreOffice run (`to` as --convert-to takes it: "xlsx",
// "csv:Text - txt - csv (StarCalc):44,34,76,1"; infilter as --infilter), into dir/converted,
// with a profile of its own in dir so parallel runs never share one. Returns the converted
// files, in the order given.
std::vector<std::string> OfficeConvert(const std::vector<std::string>& files, const std::string& to,
                                       const std::filesystem::path& dir,
                                       const std::string& infilter = "");

}  // namespace testing_support
