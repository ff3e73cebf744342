// The lists of houses, owners, fee records and arrears through App::call (JSON included),
// each beside the best plain SQL for the same answer: the same total, sums and ids in the
// same order, checked before anything is timed.
#include "list_bench.h"

#include <nlohmann/json.hpp>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

using Numbers = std::vector<int64_t>;
using json = nlohmann::json;

// Every integer column of every row of each statement, in order.
Numbers plainNumbers(core::sql::Db& raw, const std::vector<std::string>& sqls) {
  Numbers out;
  for (const auto& sql : sqls) {
    core::sql::Stmt st(raw, sql);
    auto r = core::sql::forEach(st, [&](auto& s) {
      for (int i = 0; i < s.columns(); ++i) out.push_back(s.i64(i));
    });
    if (!r) {
      std::fprintf(stderr, "plain SQL failed: %s\n%s\n", r.error().message.c_str(), sql.c_str());
      std::exit(1);
    }
  }
  return out;
}

Numbers pageNumbers(const json& v) {
  Numbers out{v["total"].get<int64_t>()};
  for (const auto& x : v["list"]) out.push_back(x["id"].get<int64_t>());
  return out;
}

Numbers feeNumbers(const json& v) {
  const json& s = v["summary"];
  Numbers out{s["receivableCents"].get<int64_t>(), s["receivedCents"].get<int64_t>(),
              s["count"].get<int64_t>()};
  for (const auto& x : v["list"]) out.push_back(x["id"].get<int64_t>());
  return out;
}

Numbers arrearsNumbers(const json& v) {
  int64_t sum = 0, items = 0;
  for (const auto& r : v) {
    sum += r["arrearsCents"].get<int64_t>();
    items += static_cast<int64_t>(r["items"].size());
  }
  return {static_cast<int64_t>(v.size()), sum, items};
}

const std::string kNatural =
    "CAST(building_no AS INTEGER), CAST(unit_no AS INTEGER), CAST(room_no AS INTEGER), id";
const std::string kNaturalDesc =
    "CAST(building_no AS INTEGER) DESC, CAST(unit_no AS INTEGER) DESC, "
    "CAST(room_no AS INTEGER) DESC, id DESC";
const std::string kSums =
    "SELECT COALESCE(SUM(receivable_cents), 0), COALESCE(SUM(received_cents), 0), COUNT(*) "
    "FROM fee_record";

}  // namespace

void BenchLists(app::App& a, core::sql::Db& raw, int runs, const BestFn& best,
                const RowFn& row) {
  auto scalar = [&](const std::string& sql) { return plainNumbers(raw, {sql}).at(0); };
  auto timeList = [&](const char* name, const char* op, const std::string& args,
                      const std::vector<std::string>& plain, Numbers (*answer)(const json&)) {
    app::Reply r = a.call(op, args);
    if (!r.ok) {
      std::fprintf(stderr, "%s failed: %s\n", op, r.error.c_str());
      std::exit(1);
    }
    if (answer(json::parse(r.result)) != plainNumbers(raw, plain)) {
      std::fprintf(stderr, "%s: the plain SQL gives another answer\n", name);
      std::exit(1);
    }
    double ours = best(runs, [&] { (void)a.call(op, args); });
    double base = best(runs, [&] { (void)plainNumbers(raw, plain); });
    row(name, ours, base);
  };

  int64_t houses = scalar("SELECT COUNT(*) FROM house");
  int64_t lastHouses = (houses + 19) / 20;
  int64_t onLastHouse = houses - (lastHouses - 1) * 20;
  timeList("ListHouses page 1", "ListHouses", R"([{"page":1,"size":20}])",
           {"SELECT COUNT(*) FROM house", "SELECT id FROM house ORDER BY " + kNatural + " LIMIT 20"},
           pageNumbers);
  timeList("ListHouses last page", "ListHouses",
           R"([{"page":)" + std::to_string(lastHouses) + R"(,"size":20}])",
           {"SELECT COUNT(*) FROM house",
            "SELECT id FROM (SELECT id, building_no, unit_no, room_no FROM house ORDER BY " +
                kNaturalDesc + " LIMIT " + std::to_string(onLastHouse) + ") ORDER BY " + kNatural},
           pageNumbers);
  const std::string phone =
      "(building_no LIKE '%1380%' OR unit_no LIKE '%1380%' OR room_no LIKE '%1380%' OR EXISTS "
      "(SELECT 1 FROM owner o WHERE o.house_id = house.id AND (o.name LIKE '%1380%' OR "
      "o.phone LIKE '%1380%')))";
  timeList("ListHouses keyword (owner phone)", "ListHouses",
           R"([{"page":1,"size":20,"keyword":"1380"}])",
           {"SELECT COUNT(*) FROM house WHERE " + phone,
            "SELECT id FROM house WHERE " + phone + " ORDER BY " + kNatural + " LIMIT 20"},
           pageNumbers);
  timeList("ListOwners page 1", "ListOwners", R"([{"page":1,"size":20}])",
           {"SELECT COUNT(*) FROM owner",
            "SELECT o.id FROM house h CROSS JOIN owner o ON o.house_id = h.id ORDER BY "
            "CAST(h.building_no AS INTEGER), CAST(h.unit_no AS INTEGER), "
            "CAST(h.room_no AS INTEGER), h.id, o.id LIMIT 20"},
           pageNumbers);

  int64_t fees = scalar("SELECT COUNT(*) FROM fee_record");
  int64_t lastFees = (fees + 19) / 20;
  int64_t onLastFee = fees - (lastFees - 1) * 20;
  timeList("ListFeeRecords page 1 + summary", "ListFeeRecords", R"([{"page":1,"size":20}])",
           {kSums, "SELECT id FROM fee_record ORDER BY id DESC LIMIT 20"}, feeNumbers);
  timeList("ListFeeRecords last page", "ListFeeRecords",
           R"([{"page":)" + std::to_string(lastFees) + R"(,"size":20}])",
           {kSums, "SELECT id FROM (SELECT id FROM fee_record ORDER BY id LIMIT " +
                       std::to_string(onLastFee) + ") ORDER BY id DESC"},
           feeNumbers);
  auto feeCase = [&](const char* name, const std::string& query, const std::string& where) {
    timeList(name, "ListFeeRecords", "[" + query + "]",
             {kSums + " WHERE " + where,
              "SELECT id FROM fee_record WHERE " + where + " ORDER BY id DESC LIMIT 20"},
             feeNumbers);
  };
  feeCase("ListFeeRecords one building", R"({"page":1,"size":20,"building":"7"})",
          "house_id IN (SELECT id FROM house WHERE building_no = '7')");
  feeCase("ListFeeRecords keyword (surname)", R"({"page":1,"size":20,"keyword":"王"})",
          "house_id IN (SELECT kh.id FROM house kh WHERE (kh.building_no || kh.unit_no || "
          "kh.room_no) LIKE '%王%' OR EXISTS (SELECT 1 FROM owner o WHERE o.house_id = kh.id "
          "AND (o.name LIKE '%王%' OR o.phone LIKE '%王%')))");
  feeCase("ListFeeRecords one month of payments",
          R"({"page":1,"size":20,"from":"2026-10-01","to":"2026-10-31"})",
          "pay_date >= '2026-10-01' AND pay_date <= '2026-10-31'");

  timeList("ListArrears (every owing record)", "ListArrears", "[{}]",
           {"SELECT COUNT(DISTINCT house_id), COALESCE(SUM(receivable_cents - received_cents), 0), "
            "COUNT(*) FROM fee_record WHERE receivable_cents > received_cents"},
           arrearsNumbers);
}

}  // namespace bench
