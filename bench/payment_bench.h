// Payments against their floors: RecordPayment's commit and the payment list's first page.
#pragma once

#include "list_bench.h"

namespace bench {

void BenchPayments(app::App& a, core::sql::Db& raw, int runs, const BestFn& best, const RowFn& row);

}  // namespace bench
