// The first sheet of a workbook as the rows an import reads (api_import.cpp).
#pragma once

#include <string>

#include "core/import.h"

namespace app {

core::ImportSource SheetSource(const std::string& path);

}  // namespace app
