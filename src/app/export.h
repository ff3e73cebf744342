// The save flow shared by every export, kept apart from app.h so that only the files that
// export see the workbook writer.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "excel/writer.h"

namespace app {

class App;

// Asks for a path ("导出 Excel", suggested Sanitize(defaultName)), appends ".xlsx" when missing
// and writes the workbook, streaming rows from nextRow. The writer's column rules (money,
// dates, formula text, widths) apply to every export through it.
// Result: the saved path, or "" when the user cancelled (nothing is written then).
core::Result<std::string> saveExcel(App& app, const std::string& defaultName,
                                    const std::string& sheetName,
                                    const std::vector<std::string>& headers,
                                    const excel::RowSource& nextRow,
                                    const excel::Layout& layout = {});

}  // namespace app
