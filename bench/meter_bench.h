// The meter part of the benchmark: meters for the community's houses, then a building's
// reading sheet of 500 meters saved through the App against the plain insert of the same
// rows in one transaction, and billing by use for every house against the plain insert of
// the same records.
#pragma once

#include "app/app.h"
#include "core/db.h"

namespace bench {

// `raw` is a second connection to the App's database; `runs` as for the other rows.
void MeterBench(app::App& a, core::sql::Db& raw, int runs);

}  // namespace bench
