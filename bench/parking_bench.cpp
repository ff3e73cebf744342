/*
 * Generates repeatable parking, vehicle and ledger data, then times the App's parking and ledger
 * calls on it. GenerateParking must run after the houses exist and before ParkingBench, whose
 * queries use dates and keywords chosen to fit the generated rows. Each list question is timed as
 * a store function, as a bridge call with JSON, and as plain SQL whose columns are read in full.
 * Renewals come last and are timed in turns, since they change vehicles and add ledger entries
 * that the lists would otherwise see.
 */
#include "parking_bench.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "community.h"
#include "core/ledger.h"
#include "core/parking.h"
#include "core/store.h"
#include "core/vehicle.h"
#include "figures.h"

namespace bench {

namespace {

namespace sql = core::sql;
using Clock = std::chrono::steady_clock;

// Returns the fastest run in milliseconds, which is the one least disturbed by other work on the
// machine. With runs at 0 it returns the 1e300 start value.
double best(int runs, const std::function<void()>& f) {
  double out = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    out = std::min(out, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return out;
}

void row(const char* name, double ours, double raw) {
  Figure(name, ours, raw);
}

// Runs each statement and reads every column of every row, as a list that sends them would.
void plain(sql::Db& db, const std::vector<std::string>& statements) {
  // Adds up the text lengths so that the column reads have a result; the odd test at the end uses
  // that sum, which keeps the compiler from dropping the work.
  size_t sink = 0;
  for (const auto& text : statements) {
    sql::Stmt st(db, text);
    (void)sql::forEach(st, [&](const sql::Stmt& s) {
      for (int c = 0; c < s.columns(); ++c) sink += s.text(c).size();
    });
  }
  if (sink == 42) std::puts("");
}

// The fixed seed makes the data the same each time for the same sizes and house count. Values come
// from one generator in sequence, so adding, removing or reordering an rng() call changes the rows
// that follow.
core::Status generate(sql::Db& db, const CommunitySize& size) {
  const int kSpaces = size.spaces, kVehicles = size.vehicles, kEntries = size.ledger;
  std::mt19937 rng(20261106);
  auto houses = sql::scalarInt(db, "SELECT COUNT(*) FROM house");
  if (!houses) return std::unexpected(houses.error());
  // At least 1, because it is the divisor when house ids are drawn. The draw yields ids from 1 to
  // the count, so it expects houses numbered without gaps.
  const int64_t houseCount = std::max<int64_t>(*houses, 1);
  const char* created = "2022-01-01 09:00:00";
  // One transaction covers the three tables; an early error return leaves before the commit at the
  // end.
  sql::Transaction tx(db);
  if (!tx.begun()) return tx.begun();

  BatchInsert space(db,
                    "INSERT INTO parking(code, ptype, area, house_id, rent_cents, status, remark, "
                    "created_at)",
                    "(?, ?, ?, ?, ?, ?, '', ?)");
  static const char* kTypes[] = {"固定", "临时", "人防"};
  for (int i = 0; i < kSpaces; ++i) {
    // About seven spaces in ten get a house; 0 stands for none.
    int64_t house = rng() % 10 < 7 ? int64_t(1 + rng() % houseCount) : 0;
    // Codes run 500 to a letter: i = 499 gives A-0500 and i = 500 gives B-0001, with the area
    // using the same letter. Each fiftieth space is out of use, and the rent lies between 10000
    // and 39999 cents.
    auto r =
        space.add({fmt::format("{}-{:04}", char('A' + i / 500), i % 500 + 1), kTypes[rng() % 3],
                   fmt::format("地下车库 {} 区", char('A' + i / 500)), house,
                   int64_t(10000 + rng() % 30000), i % 50 == 0 ? "停用" : "空闲", created});
    if (!r) return r;
  }
  // Flushed before the vehicles, which refer to these spaces by id.
  if (auto r = space.flush(); !r) return r;

  BatchInsert car(db,
                  "INSERT INTO vehicle(plate_no, color, vtype, owner_name, phone, parking_id, "
                  "house_id, expire_date, remark, created_at)",
                  "(?, ?, '小型车', ?, ?, ?, ?, ?, '', ?)");
  static const char* kCity = "ABCDEFGHJK";
  static const char* kColours[] = {"白色", "黑色", "蓝色", "银色"};
  // A fixed day rather than the real one; the date literals in the plain queries below are written
  // to match it.
  const std::time_t today = core::fromLocal({2026, 11, 6, 0, 0, 0});
  for (int i = 0; i < kVehicles; ++i) {
    // 7919 shares no factor with 100000, so the digits do not repeat for i below 100000. For i =
    // 13 the product 102947 leaves 02947, and the plate is 粤D02947.
    std::string plate = fmt::format("粤{}{:05}", kCity[i % 10], (i * 7919) % 100000);
    // One vehicle in twenty has no expiry date; the others fall from 400 days before the fixed day
    // to 399 after it.
    std::string expiry =
        rng() % 20 == 0 ? "" : core::formatToday(today + (int64_t(rng() % 800) - 400) * 86400);
    // Two vehicles in three get a space, and several may draw the same one.
    auto r = car.add({plate, kColours[rng() % 4], fmt::format("车主{}", i),
                      fmt::format("139{:08}", rng() % 100000000),
                      rng() % 3 < 2 ? int64_t(1 + rng() % kSpaces) : int64_t(0),
                      int64_t(1 + rng() % houseCount), expiry, created});
    if (!r) return r;
  }
  // The update below looks the vehicles up, so the last batch has to be in the table first.
  if (auto r = car.flush(); !r) return r;
  // Spaces were inserted as free before any vehicle was known. This marks those with a vehicle as
  // occupied and leaves the out-of-use ones alone, even if a vehicle drew them.
  if (auto r =
          db.exec("UPDATE parking SET status = CASE WHEN EXISTS (SELECT 1 FROM vehicle v WHERE "
                  "v.parking_id = parking.id) THEN '在用' ELSE '空闲' END WHERE status <> '停用'");
      !r)
    return r;

  BatchInsert entry(db,
                    "INSERT INTO ledger(date, kind, category, amount_cents, counterpart, handler, "
                    "remark, attachment, created_at)",
                    "(?, ?, ?, ?, ?, '会计乙', ?, '', ?)");
  static const char* kIncomeCats[] = {"停车费收入", "广告位收入", "场地租赁收入", "其他收入"};
  static const char* kExpenseCats[] = {"人员工资", "保洁耗材", "维修材料", "公共能耗", "办公费用"};
  const std::time_t first = core::fromLocal({2022, 1, 1, 0, 0, 0});
  for (int i = 0; i < kEntries; ++i) {
    bool income = rng() % 10 < 6;
    // Spreads the entries evenly and in date order from the first day up to the fixed day. The
    // span is 1770 days, so 17700 entries would give ten a day. Multiplying before dividing keeps
    // the fraction.
    std::string date = core::formatToday(first + int64_t(i) * (today - first) / kEntries);
    auto r = entry.add({date, income ? "收入" : "支出",
                        income ? kIncomeCats[rng() % 4] : kExpenseCats[rng() % 5],
                        int64_t(100 + rng() % 2000000), fmt::format("往来单位{}", rng() % 500),
                        fmt::format("第 {} 笔", i), created});
    if (!r) return r;
  }
  if (auto r = entry.flush(); !r) return r;
  return tx.commit();
}

}  // namespace

core::Status GenerateParking(sql::Db& db, const CommunitySize& size) {
  return generate(db, size);
}

void ParkingBench(app::App& a, sql::Db& raw, int runs) {
  // Kept at 1 or more because the renewals below use it as a divisor.
  const int64_t kVehicles =
      std::max<int64_t>(sql::scalarInt(raw, "SELECT COUNT(*) FROM vehicle").value_or(1), 1);
  auto opened = a.db();
  if (!opened) return;
  core::Store& store = **opened;
  runs = std::max(runs, 50);  // these take a millisecond or less: the best of many

  // Three figures per question: the store function (the query and its records), the whole
  // bridge call (with the JSON the page receives), and the plain SQL that gives the answer.
  auto timeIt = [&](const char* name, const std::function<void()>& ours, const char* op,
                    const std::string& args, const std::vector<std::string>& sqlText) {
    // The three timings run one after another, each with its own minimum. A failed bridge call is
    // reported on stderr, but its time still counts.
    double store = best(runs, ours);
    double call = best(runs, [&] {
      if (auto r = a.call(op, args); !r.ok) std::fprintf(stderr, "%s: %s\n", op, r.error.c_str());
    });
    double base = best(runs, [&] { plain(raw, sqlText); });
    row(name, store, base);
    row("  as a bridge call", call, base);
  };

  // Builds the room's display name: building 1, unit 2, room 301 gives 1栋2单元301, and an empty unit
  // gives 1栋301.
  const std::string room =
      "(h.building_no || '栋' || CASE WHEN h.unit_no <> '' THEN h.unit_no || '单元' ELSE '' END "
      "|| h.room_no)";
  // Generated codes have a dash after the letter, as in B-0012, so this keyword finds generated
  // spaces through the plates of their vehicles. The leading space lets the text follow the table
  // alias directly.
  const std::string plateWhere =
      " WHERE p.code LIKE '%B001%' OR p.area LIKE '%B001%' OR p.id IN "
      "(SELECT parking_id FROM vehicle WHERE plate_no LIKE '%B001%')";
  timeIt("ListParkings plate keyword",
         [&] { (void)core::ListParkings(store, {.page = 1, .size = 20, .keyword = "B001"}); },
         "ListParkings", R"([{"page":1,"size":20,"keyword":"B001"}])",
         {"SELECT COUNT(*) FROM parking p" + plateWhere,
          "SELECT p.*, " + room +
              ", (SELECT COUNT(*) FROM vehicle v WHERE v.parking_id = p.id) FROM parking p "
              "LEFT JOIN house h ON h.id = p.house_id" +
              plateWhere + " ORDER BY p.code LIMIT 20"});
  timeIt("ListParkings page 1", [&] { (void)core::ListParkings(store, {.page = 1, .size = 20}); },
         "ListParkings", R"([{"page":1,"size":20}])",
         {"SELECT COUNT(*) FROM parking p",
          "SELECT p.*, " + room +
              ", (SELECT COUNT(*) FROM vehicle v WHERE v.parking_id = p.id) FROM parking p "
              "LEFT JOIN house h ON h.id = p.house_id ORDER BY p.code LIMIT 20"});
  timeIt("ListVehicles page 1", [&] { (void)core::ListVehicles(store, {.page = 1, .size = 20}); },
         "ListVehicles", R"([{"page":1,"size":20}])",
         {"SELECT COUNT(*) FROM vehicle",
          "SELECT v.*, p.code, " + room +
              " FROM vehicle v LEFT JOIN parking p ON p.id = v.parking_id LEFT JOIN house h "
              "ON h.id = v.house_id ORDER BY v.id DESC LIMIT 20"});
  // The cut-off is seven days after the fixed day. There is no lower bound, so vehicles that have
  // already expired count too; the test for '' is needed because an empty text sorts before any
  // date.
  timeIt("ExpiringVehicles", [&] { (void)core::ExpiringVehicles(store); }, "ExpiringVehicles", "[]",
         {"SELECT id, plate_no, owner_name, phone, expire_date FROM vehicle WHERE expire_date "
          "<> '' AND expire_date <= '2026-11-13' ORDER BY expire_date"});
  // Both sums and the count come from one pass: a CASE without ELSE gives NULL for the other kind,
  // which SUM skips.
  timeIt("ListLedger page 1 + summary",
         [&] { (void)core::ListLedger(store, {.page = 1, .size = 20}); }, "ListLedger",
         R"([{"page":1,"size":20}])",
         {"SELECT SUM(CASE WHEN kind = '收入' THEN amount_cents END), SUM(CASE WHEN kind = "
          "'支出' THEN amount_cents END), COUNT(*) FROM ledger",
          "SELECT * FROM ledger ORDER BY date DESC, id DESC LIMIT 20"});

  // A paid renewal against its two plain writes in one transaction, on the same connection
  // and taken in turns, so the file system treats both alike.
  int64_t id = 0;
  double renew = 1e300, renewPlain = 1e300, renewCall = 1e300;
  // The three variants share one counter, so each timed renewal takes the next vehicle, wrapping
  // within 1 to kVehicles. With three vehicles the order is 2, 3, 1.
  for (int i = 0; i < runs; ++i) {
    renew = std::min(renew, best(1, [&] {
                       (void)core::RenewVehicle(store, ++id % kVehicles + 1, 12, 15000, "收费员甲");
                     }));
    renewPlain = std::min(
        renewPlain, best(1, [&] {
          // The lease is declared before the transaction, so it is destroyed after it and the
          // connection is held until the transaction has ended.
          auto c = store.lease();
          sql::Transaction tx(c.db);
          (void)c.db.exec(fmt::format(
              "UPDATE vehicle SET expire_date = '2027-11-06' WHERE id = {0}; "
              "INSERT INTO ledger(date, kind, category, amount_cents, counterpart, handler, "
              "remark, "
              "attachment, created_at) VALUES ('2026-11-06', '收入', '停车费收入', 15000, '车主', "
              "'收费员甲', '粤B00001 停车费续费 12 个月', '', '2026-11-06 08:30:15')",
              ++id % kVehicles + 1));
          (void)tx.commit();
        }));
    renewCall =
        std::min(renewCall, best(1, [&] {
                   (void)a.call("RenewVehicle", fmt::format("[{},12,15000]", ++id % kVehicles + 1));
                 }));
  }
  row("RenewVehicle (paid)", renew, renewPlain);
  // Both renewal rows use the same plain time as their base.
  row("  as a bridge call, with its log row", renewCall, renewPlain);
}

}  // namespace bench
