// The parking and ledger part of the benchmark: grows the generated community by parking
// spaces, vehicles and ledger entries, then times the parking page's and the ledger page's
// heavy calls against the plain SQL that gives the same answer.
#pragma once

#include "app/app.h"
#include "core/db.h"

namespace bench {

// `raw` is a second connection to the App's database file; `runs` as for the other rows.
void ParkingBench(app::App& a, core::sql::Db& raw, int runs);

}  // namespace bench
