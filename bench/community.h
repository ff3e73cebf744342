// Generates a large community straight into a store's database, for the benchmark:
// houses in natural order, one to three owners each, monthly fee records over several
// years with a share unpaid or partly paid, dunning contacts and log rows.
#pragma once

#include <cstdint>

#include "core/store.h"

namespace bench {

struct CommunitySize {
  int houses = 10000;
  int months = 60;  // property-fee months per house: houses x months fee records
  int logs = 50000;
};

struct Generated {
  int64_t houses = 0, owners = 0, fees = 0, urges = 0, logs = 0;
};

// Fills an empty store (seeded) in one transaction per table. Deterministic.
core::Result<Generated> Generate(const std::string& dbPath, const CommunitySize& size);

}  // namespace bench
