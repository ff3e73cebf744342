// The paged lists and the arrears list against the best plain SQL for the same answer.
#pragma once

#include <functional>

#include "app/app.h"
#include "core/db.h"

namespace bench {

using BestFn = std::function<double(int, const std::function<void()>&)>;
using RowFn = std::function<void(const char*, double, double)>;

void BenchLists(app::App& a, core::sql::Db& raw, int runs, const BestFn& best, const RowFn& row);

}  // namespace bench
