// Workbooks built part by part, each part streamed from a head, a unit repeated and a tail, so
// a test can write a part that unpacks to gigabytes without ever holding it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct XlsxPart {
  std::string name;  // "xl/worksheets/sheet1.xml"
  std::string head, unit;
  int64_t repeat = 0;
  std::string tail;
};

// A sheet part whose rows are head + unit * repeat + tail, inside <sheetData>.
XlsxPart SheetPart(std::string head, std::string unit, int64_t repeat, std::string tail);
// A shared-string table of head + unit * repeat + tail inside <sst>.
XlsxPart StringsPart(std::string head, std::string unit, int64_t repeat, std::string tail);

// Writes a workbook of the given parts plus the workbook and its relationships (first sheet
// xl/worksheets/sheet1.xml, shared strings xl/sharedStrings.xml), deflated at `level` (1-9);
// false when it cannot.
bool WriteXlsxParts(const std::string& path, const std::vector<XlsxPart>& parts, int level = 1);

}  // namespace testing_support
