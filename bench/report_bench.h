// Dashboard, trend and report timings (report_bench.cpp).
#pragma once

#include <functional>

#include "app/app.h"
#include "core/db.h"

namespace bench {

// row(name, ours ms, plain SQL ms) prints one line of the table.
using Row = std::function<void(const char*, double, double)>;
void BenchReports(app::App& a, core::sql::Db& raw, int runs, const Row& row);

}  // namespace bench
