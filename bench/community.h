// Generates a large community straight into a store's database, for the benchmark:
// houses in natural order, one to three owners each, monthly fee records over several
// years with a share unpaid or partly paid, dunning contacts and log rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Fills an empty store (seeded) through a connection of its own, in one transaction per
// table. Deterministic, and the same rows on either engine.
core::Result<Generated> Generate(const core::Store& store, const CommunitySize& size);

// The parking spaces, vehicles and ledger entries (parking_bench.cpp), and the work orders,
// visitors and notices (workorder_bench.cpp) of a community with houses already in place.
core::Status GenerateParking(core::sql::Db& db, const CommunitySize& size);
core::Status GenerateServices(core::sql::Db& db, const CommunitySize& size);

// Rows of one table inserted many to a statement: a database server is then asked once per
// batch rather than once per row (the one multi-row INSERT text runs on both engines).
class BatchInsert {
 public:
  // head: "INSERT INTO t(a, b, c)"; row: "(?, ?, 'fixed')", its "?" bound by add().
  BatchInsert(core::sql::Db& db, std::string head, std::string row);
  core::Status add(std::vector<core::sql::Value> values);
  // Inserts what is still held; call before the transaction commits.
  core::Status flush();

 private:
  static constexpr int kRows = 256;
  core::sql::Db& db_;
  std::string head_, row_;
  std::vector<core::sql::Value> held_;
  int rows_ = 0;
};

}  // namespace bench
