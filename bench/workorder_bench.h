// Work orders, visitors and notices in the benchmark (workorder_bench.cpp).
#pragma once

#include "app/app.h"
#include "core/db.h"

namespace bench {

// Grows the generated community by their rows through `raw` and prints the timings.
void WorkOrderBench(app::App& a, core::sql::Db& raw, int runs);

}  // namespace bench
