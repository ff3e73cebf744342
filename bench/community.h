// Generates a large community straight into a store's database, for the benchmark:
// houses in natural order, one to three owners each, monthly fee records over several
// years with a share unpaid or partly paid, dunning contacts and log rows.
#pragma once

#include <cstdint>

#include "core/store.h"

namespace bench {

struct CommunitySize {
  int houses = 10000;
  int months = 60;    // property-fee months per house: houses x months fee records
  int logs = 500000;  // over the three months the log keeps
  int spaces = 3000, vehicles = 5000, ledger = 50000;
  int workorders = 30000, visitors = 200000, notices = 2000;
  // n times every table but the months.
  void scale(int n) {
    for (int* v : {&houses, &logs, &spaces, &vehicles, &ledger, &workorders, &visitors, &notices})
      *v *= n;
  }
};

struct Generated {
  int64_t houses = 0, owners = 0, fees = 0, payments = 0, urges = 0, logs = 0;
};

// Fills an empty store (seeded) in one transaction per table. Deterministic.
core::Result<Generated> Generate(const std::string& dbPath, const CommunitySize& size);

// The parking spaces, vehicles and ledger entries (parking_bench.cpp), and the work orders,
// visitors and notices (workorder_bench.cpp) of a community with houses already in place.
core::Status GenerateParking(core::sql::Db& db, const CommunitySize& size);
core::Status GenerateServices(core::sql::Db& db, const CommunitySize& size);

}  // namespace bench
