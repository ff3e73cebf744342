// The fee ledger export against bare libxlsxwriter writing the same cells.
#pragma once

#include <functional>
#include <string>

#include "app/app.h"
#include "core/db.h"
#include "list_bench.h"

namespace bench {

// savePathTo(path) makes the next save dialog answer `path`.
void BenchExport(app::App& a, core::sql::Db& raw, const std::string& dir,
                 const std::function<void(const std::string&)>& savePathTo, const RowFn& row);

}  // namespace bench
