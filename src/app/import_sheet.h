// The first sheet of a workbook as the rows an import reads (api_import.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/import.h"

namespace app {

// onSize gets the rows the sheet declares, before its first row (excel::SizeSink).
core::ImportSource SheetSource(const std::string& path,
                               std::function<void(int64_t rows)> onSize = {});

}  // namespace app
