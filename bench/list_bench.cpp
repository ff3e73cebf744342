// The lists of houses, owners, fee records, logs and arrears through App::call (JSON
// included), each beside the best plain SQL for the same answer: the plain statements read
// every column the reply carries, and the total, sums and the compared fields of every row,
// in order, are checked equal before anything is timed.
#include "list_bench.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>

#include "app/codec.h"
#include "core/arrears.h"
#include "core/period.h"
#include "core/store.h"

namespace bench {

namespace {

using Numbers = std::vector<int64_t>;
using json = nlohmann::json;

int64_t hashText(std::string_view s) {
  return static_cast<int64_t>(std::hash<std::string_view>{}(s));
}

// A value as a number of the answer: a text of digits as its integer (both engines give an
// integer column as such a text), any other text by a hash of its bytes.
int64_t textNumber(std::string_view s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return v;
  return hashText(s);
}

int64_t columnNumber(const core::sql::Stmt& st, int i) {
  return textNumber(st.text(i));
}

// A field of a reply row in the same terms.
int64_t fieldNumber(const json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return std::llround(v.get<double>() * 100);
  if (v.is_string()) return textNumber(v.get_ref<const std::string&>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  return 0;
}

// Steps a statement through the storage seam (its connection keeps the statement prepared,
// as the program's are), calling onRow with each row.
template <class F>
void eachRow(core::sql::Db& raw, const std::string& sql, F&& onRow) {
  core::sql::Stmt st(raw, sql);
  if (auto r = core::sql::forEach(st, onRow); !r) {
    std::fprintf(stderr, "plain SQL failed: %s (%s)\n%s\n", r.error().message.c_str(),
                 r.error().detail.c_str(), sql.c_str());
    std::exit(1);
  }
}

// A statement of a baseline: its first `compared` columns (all when -1) go into the answer;
// every other column is read too, as the reply needs it.
struct Plain {
  std::string sql;
  int compared = -1;
};

Numbers plain(core::sql::Db& raw, const std::vector<Plain>& stmts) {
  Numbers out;
  int64_t touched = 0;
  for (const auto& p : stmts) {
    eachRow(raw, p.sql, [&](const core::sql::Stmt& h) {
      int n = h.columns();
      for (int i = 0; i < n; ++i) {
        int64_t v = columnNumber(h, i);
        if (p.compared < 0 || i < p.compared)
          out.push_back(v);
        else
          touched += v;
      }
    });
  }
  if (touched == 42) std::fputc(' ', stderr);  // keeps the reads from being optimised away
  return out;
}

// The total, then the named fields of every row of the page, in order.
auto pageFields(std::vector<std::string> names) {
  return [names](const json& v) {
    Numbers out{v["total"].get<int64_t>()};
    for (const auto& row : v["list"])
      for (const auto& n : names) out.push_back(fieldNumber(row[n]));
    return out;
  };
}

auto feeFields(std::vector<std::string> names) {
  return [names](const json& v) {
    const json& s = v["summary"];
    Numbers out{s["receivableCents"].get<int64_t>(), s["receivedCents"].get<int64_t>(),
                s["arrearsCents"].get<int64_t>(), s["count"].get<int64_t>()};
    for (const auto& row : v["list"])
      for (const auto& n : names) out.push_back(fieldNumber(row[n]));
    return out;
  };
}

// Houses, the sum owed, items, the sum of their record ids and of their owners' name hashes:
// the same whatever the rows' order.
struct ArrearsAnswer {
  int64_t houses = 0, cents = 0, items = 0, ids = 0, owners = 0;
  Numbers numbers() const { return {houses, cents, items, ids, owners}; }
};

Numbers arrearsFields(const json& v) {
  ArrearsAnswer a;
  for (const auto& r : v) {
    ++a.houses;
    a.cents += r["arrearsCents"].get<int64_t>();
    a.owners += hashText(r["ownerName"].get_ref<const std::string&>());
    for (const auto& i : r["items"]) ++a.items, a.ids += i["feeId"].get<int64_t>();
  }
  return a.numbers();
}

const std::string kNatural =
    "CAST(h.building_no AS INTEGER), CAST(h.unit_no AS INTEGER), CAST(h.room_no AS INTEGER), h.id";
const std::string kNaturalDesc =
    "CAST(h.building_no AS INTEGER) DESC, CAST(h.unit_no AS INTEGER) DESC, "
    "CAST(h.room_no AS INTEGER) DESC, h.id DESC";
const std::string kPrincipal =
    "(SELECT po.{0} FROM owner po WHERE po.house_id = h.id ORDER BY CASE WHEN po.relation = "
    "'主业主' THEN 0 ELSE 1 END, po.id LIMIT 1)";
std::string principal(const char* column) {
  std::string s = kPrincipal;
  for (size_t at; (at = s.find("{0}")) != std::string::npos;) s.replace(at, 3, column);
  return "COALESCE(" + s + ", '')";
}
// Every column of a house row of the list; the first four are compared.
std::string houseColumns() {
  return "SELECT h.id, " + principal("name") + ", " + principal("phone") +
         ", (SELECT COUNT(*) FROM owner oc WHERE oc.house_id = h.id), h.building_no, h.unit_no, "
         "h.room_no, h.area, h.property_type, h.status, h.handover_date, h.remark, h.created_at "
         "FROM house h";
}
const std::string kSums =
    "SELECT COALESCE(SUM(receivable_cents), 0), COALESCE(SUM(received_cents), 0), "
    "COALESCE(SUM(CASE WHEN receivable_cents > received_cents THEN receivable_cents - "
    "received_cents ELSE 0 END), 0), COUNT(*) FROM fee_record";
// The shown records with every column, from their ids; id, owner and item are compared.
std::string feeRows(const std::string& ids) {
  return "SELECT f.id, " + principal("name") +
         ", i.name, f.house_id, f.item_id, f.period, f.receivable_cents, f.received_cents, "
         "f.pay_method, f.pay_date, f.cashier, f.receipt_no, f.adjust_reason, h.building_no, "
         "h.unit_no, h.room_no, " +
         principal("phone") + ", i.cycle, h.area, i.unit_price_cents, f.created_at FROM (" + ids +
         ") p JOIN fee_record f ON f.id = p.id JOIN house h ON h.id = f.house_id "
         "JOIN fee_item i ON i.id = f.item_id ORDER BY f.id DESC";
}

// The arrears list's limit: every owing record with every column the reply carries, in
// house order, and each owing house's principal owner from one pass over the owner index.
Numbers plainArrears(core::sql::Db& raw) {
  ArrearsAnswer a;
  // The principal owner: a house's first "主业主" by id, else its first owner.
  std::unordered_map<int64_t, std::pair<int64_t, bool>> ownerHash;
  int64_t last = 0, touched = 0;
  eachRow(raw, "SELECT house_id, relation, name, phone FROM owner ORDER BY id",
          [&](const core::sql::Stmt& h) {
            bool principal = h.text(1) == "主业主";
            auto [it, fresh] = ownerHash.try_emplace(h.i64(0));
            if (!fresh && (it->second.second || !principal)) return;
            it->second = {columnNumber(h, 2), principal};
            touched += columnNumber(h, 3);
          });
  last = 0;
  const char* rows =
      "SELECT f.house_id, h.building_no, h.unit_no, h.room_no, f.id, i.name, f.period, "
      "f.receivable_cents, f.received_cents, f.pay_date FROM fee_record f "
      "JOIN house h ON h.id = f.house_id JOIN fee_item i ON i.id = f.item_id "
      "WHERE f.receivable_cents > f.received_cents ORDER BY f.house_id, f.id";
  eachRow(raw, rows, [&](const core::sql::Stmt& h) {
    int64_t house = h.i64(0);
    if (house != last) {
      last = house;
      ++a.houses;
      touched += columnNumber(h, 1) + columnNumber(h, 2) + columnNumber(h, 3);
      if (auto it = ownerHash.find(house); it != ownerHash.end())
        a.owners += it->second.first;
      else
        a.owners += hashText("");
    }
    ++a.items;
    a.ids += h.i64(4);
    touched += columnNumber(h, 5) + columnNumber(h, 6) + columnNumber(h, 9);
    a.cents += h.i64(7) - h.i64(8);
  });
  if (touched == 42) std::fputc(' ', stderr);
  return a.numbers();
}

// Page 1 of the arrears list by debt, then overdue days, then house id, with the whole
// list's figures: houses, sum, heavy (more than 90 days). Overdue days come from the store's
// own rule (core::overdueDays), once per period.
Numbers plainArrearsPage(core::sql::Db& raw, app::App& a) {
  struct House {
    int64_t id = 0, cents = 0, days = 0;
  };
  std::vector<House> houses;
  std::unordered_map<std::string, int64_t> daysOf;
  std::time_t now = (*a.db())->clock().now();
  eachRow(raw,
          "SELECT house_id, period, receivable_cents - received_cents FROM fee_record "
          "WHERE receivable_cents > received_cents ORDER BY house_id",
          [&](const core::sql::Stmt& h) {
            int64_t id = h.i64(0);
            if (houses.empty() || houses.back().id != id) houses.push_back({id});
            std::string period = h.text(1);
            auto [d, fresh] = daysOf.try_emplace(period, 0);
            if (fresh) d->second = core::overdueDays(period, now);
            houses.back().days = std::max(houses.back().days, d->second);
            houses.back().cents += h.i64(2);
          });
  Numbers out{static_cast<int64_t>(houses.size()), 0, 0};
  for (const auto& h : houses) out[1] += h.cents, out[2] += h.days > 90;
  size_t n = std::min<size_t>(20, houses.size());
  std::partial_sort(houses.begin(), houses.begin() + n, houses.end(),
                    [](const House& x, const House& y) {
                      if (x.cents != y.cents) return x.cents > y.cents;
                      if (x.days != y.days) return x.days > y.days;
                      return x.id < y.id;
                    });
  std::string ids;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(houses[i].id);
    ids += (i ? "," : "") + std::to_string(houses[i].id);
  }
  if (n > 0) {
    int64_t touched = 0;
    eachRow(raw,
            "SELECT h.id, h.building_no, h.unit_no, h.room_no, " + principal("name") + ", " +
                principal("phone") +
                ", f.id, i.name, f.period, f.receivable_cents, f.received_cents, f.pay_date "
                "FROM house h JOIN fee_record f ON f.house_id = h.id AND f.receivable_cents > "
                "f.received_cents JOIN fee_item i ON i.id = f.item_id WHERE h.id IN (" +
                ids + ")",
            [&](const core::sql::Stmt& h) {
              for (int c = 0; c < h.columns(); ++c) touched += columnNumber(h, c);
            });
    if (touched == 42) std::fputc(' ', stderr);
  }
  return out;
}

}  // namespace

void BenchLists(app::App& a, core::sql::Db& raw, int runs, const BestFn& best, const RowFn& row) {
  auto scalar = [&](const std::string& sql) { return plain(raw, {{sql}}).at(0); };
  auto timeList = [&](const char* name, const char* op, const std::string& args,
                      const std::function<Numbers(const json&)>& answer,
                      const std::function<Numbers()>& baseline) {
    app::Reply r = a.call(op, args);
    if (!r.ok) {
      std::fprintf(stderr, "%s failed: %s\n", op, r.error.c_str());
      std::exit(1);
    }
    if (answer(json::parse(r.result)) != baseline()) {
      std::fprintf(stderr, "%s: the plain SQL gives another answer\n", name);
      std::exit(1);
    }
    // Taking turns, so a passing load falls on both alike.
    double ours = 1e300, base = 1e300;
    for (int i = 0; i < runs; ++i) {
      ours = std::min(ours, best(1, [&] { (void)a.call(op, args); }));
      base = std::min(base, best(1, [&] { (void)baseline(); }));
    }
    row(name, ours, base);
  };
  auto sqlList = [&](const char* name, const char* op, const std::string& args,
                     const std::function<Numbers(const json&)>& answer,
                     const std::vector<Plain>& stmts) {
    timeList(name, op, args, answer, [&] { return plain(raw, stmts); });
  };
  auto houseFields = pageFields({"id", "ownerName", "ownerPhone", "ownerCount"});

  int64_t houses = scalar("SELECT COUNT(*) FROM house");
  int64_t lastHouses = (houses + 19) / 20;
  int64_t onLastHouse = houses - (lastHouses - 1) * 20;
  sqlList("ListHouses page 1", "ListHouses", R"([{"page":1,"size":20}])", houseFields,
          {{"SELECT COUNT(*) FROM house"},
           {houseColumns() + " ORDER BY " + kNatural + " LIMIT 20", 4}});
  sqlList("ListHouses last page", "ListHouses",
          R"([{"page":)" + std::to_string(lastHouses) + R"(,"size":20}])", houseFields,
          {{"SELECT COUNT(*) FROM house"},
           {"SELECT * FROM (" + houseColumns() + " ORDER BY " + kNaturalDesc + " LIMIT " +
                std::to_string(onLastHouse) +
                ") AS t ORDER BY CAST(building_no AS INTEGER), "
                "CAST(unit_no AS INTEGER), CAST(room_no AS INTEGER), id",
            4}});
  const std::string phone =
      " WHERE (h.building_no LIKE '%1380%' OR h.unit_no LIKE '%1380%' OR h.room_no LIKE '%1380%' "
      "OR EXISTS (SELECT 1 FROM owner o WHERE o.house_id = h.id AND (o.name LIKE '%1380%' OR "
      "o.phone LIKE '%1380%')))";
  sqlList("ListHouses keyword (owner phone)", "ListHouses",
          R"([{"page":1,"size":20,"keyword":"1380"}])", houseFields,
          {{"SELECT COUNT(*) FROM house h" + phone},
           {houseColumns() + phone + " ORDER BY " + kNatural + " LIMIT 20", 4}});
  sqlList("ListOwners page 1", "ListOwners", R"([{"page":1,"size":20}])",
          pageFields({"id", "name", "phone"}),
          {{"SELECT COUNT(*) FROM owner"},
           {"SELECT o.id, o.name, o.phone, o.house_id, o.id_card, o.relation, o.move_in_date, "
            "o.resident, o.remark, o.attachments, h.building_no, h.unit_no, h.room_no, "
            "o.created_at FROM house h CROSS JOIN owner o ON o.house_id = h.id ORDER BY " +
                kNatural + ", o.id LIMIT 20",
            3}});

  int64_t fees = scalar("SELECT COUNT(*) FROM fee_record");
  int64_t lastFees = (fees + 19) / 20;
  int64_t onLastFee = fees - (lastFees - 1) * 20;
  auto feeIds = feeFields({"id", "ownerName", "itemName"});
  sqlList("ListFeeRecords page 1 + summary", "ListFeeRecords", R"([{"page":1,"size":20}])", feeIds,
          {{kSums}, {feeRows("SELECT id FROM fee_record ORDER BY id DESC LIMIT 20"), 3}});
  sqlList(
      "ListFeeRecords last page", "ListFeeRecords",
      R"([{"page":)" + std::to_string(lastFees) + R"(,"size":20}])", feeIds,
      {{kSums},
       {feeRows("SELECT id FROM fee_record ORDER BY id LIMIT " + std::to_string(onLastFee)), 3}});
  auto feeCase = [&](const char* name, const std::string& query, const std::string& where) {
    sqlList(
        name, "ListFeeRecords", "[" + query + "]", feeIds,
        {{kSums + " WHERE " + where},
         {feeRows("SELECT id FROM fee_record WHERE " + where + " ORDER BY id DESC LIMIT 20"), 3}});
  };
  feeCase("ListFeeRecords one building", R"({"page":1,"size":20,"building":"7"})",
          "house_id IN (SELECT id FROM house WHERE building_no = '7')");
  feeCase("ListFeeRecords keyword (surname)", R"({"page":1,"size":20,"keyword":"王"})",
          "house_id IN (SELECT kh.id FROM house kh WHERE (kh.building_no || kh.unit_no || "
          "kh.room_no) LIKE '%王%' OR EXISTS (SELECT 1 FROM owner o WHERE o.house_id = kh.id "
          "AND (o.name LIKE '%王%' OR o.phone LIKE '%王%')))");
  // The records that took a valid payment dated in the month, found from the payments: each
  // payment's lines one probe of their index. PostgreSQL's planner joins the two by a hash
  // over every line instead (twice the time) unless each payment's lines are a subquery of
  // their own (LATERAL ... OFFSET 0), which SQLite lacks.
  feeCase("ListFeeRecords one month of payments",
          R"({"page":1,"size":20,"from":"2026-10-01","to":"2026-10-31"})",
          raw.engine() == core::sql::Engine::SQLite
              ? "id IN (SELECT l.fee_id FROM payment p JOIN payment_line l ON l.payment_id = p.id "
                "WHERE p.voided = 0 AND p.pay_date >= '2026-10-01' AND p.pay_date <= "
                "'2026-10-31')"
              : "id IN (SELECT x.fee_id FROM payment p, LATERAL (SELECT l.fee_id FROM "
                "payment_line l WHERE l.payment_id = p.id OFFSET 0) x WHERE p.voided = 0 AND "
                "p.pay_date >= '2026-10-01' AND p.pay_date <= '2026-10-31')");

  auto statusCase = [&](const char* name, const char* status, const std::string& where) {
    feeCase(name, std::string(R"({"page":1,"size":20,"status":")") + status + "\"}", where);
  };
  statusCase("ListFeeRecords 未缴纳", "未缴纳", "received_cents <= 0");
  statusCase("ListFeeRecords 部分缴纳", "部分缴纳",
             "received_cents > 0 AND (received_cents < receivable_cents OR receivable_cents <= 0)");

  // The fee items with their reference counts (settings), and the enabled ones (the fees
  // page's choices): each item's records counted on an index of item_id.
  sqlList("ListFeeItems (with reference counts)", "ListFeeItems", "[true]",
          [](const json& v) {
            Numbers out;
            for (const auto& i : v)
              out.insert(out.end(), {i["id"].get<int64_t>(), i["refCount"].get<int64_t>()});
            return out;
          },
          {{"SELECT id, (SELECT COUNT(*) FROM fee_record r WHERE r.item_id = i.id), name, method, "
            "unit_price_cents, cycle, enabled, remark FROM fee_item i ORDER BY id",
            2}});
  sqlList(
      "ListFeeItems (enabled, the fees page)", "ListFeeItems", "[false]",
      [](const json& v) {
        Numbers out;
        for (const auto& i : v)
          out.insert(out.end(), {i["id"].get<int64_t>(), i["refCount"].get<int64_t>()});
        return out;
      },
      {{"SELECT id, (SELECT COUNT(*) FROM fee_record r WHERE r.item_id = i.id), name, method, "
        "unit_price_cents, cycle, enabled, remark FROM fee_item i WHERE enabled = 1 ORDER BY id",
        2}});

  // The log page's options: each distinct value found by one probe of its index (a skip
  // over equal values), the best there is for a handful of values among many rows.
  auto distinctOf = [](const char* column) {
    return fmt::format(
        "WITH RECURSIVE d(v) AS (SELECT MIN({0}) FROM op_log UNION ALL SELECT (SELECT MIN({0}) "
        "FROM op_log WHERE {0} > d.v) FROM d WHERE d.v IS NOT NULL) SELECT v FROM d WHERE v IS "
        "NOT NULL",
        column);
  };
  sqlList("LogFilterOptions", "LogFilterOptions", "[]",
          [](const json& v) {
            Numbers out;
            for (const auto& a : v["actions"]) out.push_back(fieldNumber(a));
            for (const auto& u : v["users"]) out.push_back(fieldNumber(u));
            return out;
          },
          {{distinctOf("action")}, {distinctOf("username")}});
  const std::string logColumns =
      "SELECT id, action, target, log_time, username, role, result, remark FROM op_log";
  auto logFields = pageFields({"id", "action", "target"});
  sqlList("ListLogs one action", "ListLogs", R"([{"page":1,"size":20,"action":"收款"}])", logFields,
          {{"SELECT COUNT(*) FROM op_log WHERE action = '收款'"},
           {logColumns + " WHERE action = '收款' ORDER BY id DESC LIMIT 20", 3}});
  sqlList("ListLogs one user", "ListLogs", R"([{"page":1,"size":20,"username":"clerk03"}])",
          logFields,
          {{"SELECT COUNT(*) FROM op_log WHERE username = 'clerk03'"},
           {logColumns + " WHERE username = 'clerk03' ORDER BY id DESC LIMIT 20", 3}});
  int64_t logs = scalar("SELECT COUNT(*) FROM op_log");
  int64_t lastLogs = (logs + 19) / 20;
  sqlList("ListLogs last page", "ListLogs",
          R"([{"page":)" + std::to_string(lastLogs) + R"(,"size":20}])", logFields,
          {{"SELECT COUNT(*) FROM op_log"},
           {"SELECT * FROM (" + logColumns + " ORDER BY id LIMIT " +
                std::to_string(logs - (lastLogs - 1) * 20) + ") AS t ORDER BY id DESC",
            3}});
  sqlList("ListLogs page 1", "ListLogs", R"([{"page":1,"size":20}])",
          pageFields({"id", "action", "target"}),
          {{"SELECT COUNT(*) FROM op_log"},
           {"SELECT id, action, target, log_time, username, role, result, remark FROM op_log "
            "ORDER BY id DESC LIMIT 20",
            3}});

  timeList("ListArrears (every owing record)", "ListArrears", "[{}]", arrearsFields,
           [&] { return plainArrears(raw); });
  // The fees page's arrears tab: page 1 of the houses with the whole list's figures. Its
  // limit: each owing house's sum and most overdue days from one pass over the owing records'
  // index, the houses sorted, then the page's rooms, items and owners.
  timeList(
      "ListArrearsPage page 1 (with summary)", "ListArrearsPage", R"([{"page":1,"size":20}])",
      [](const json& v) {
        Numbers out{v["total"].get<int64_t>(), v["summary"]["arrearsCents"].get<int64_t>(),
                    v["summary"]["heavy"].get<int64_t>()};
        for (const auto& r : v["list"]) out.push_back(r["houseId"].get<int64_t>());
        return out;
      },
      [&] { return plainArrearsPage(raw, a); });
  // The same list without the bridge: how much of the call is the reply's JSON.
  if (auto store = a.db()) {
    double ours = 1e300, base = 1e300;
    for (int i = 0; i < runs; ++i) {
      ours = std::min(ours, best(1, [&] { (void)core::ListArrears(**store, core::Query{}); }));
      base = std::min(base, best(1, [&] { (void)plainArrears(raw); }));
    }
    row("  ListArrears in the store (no JSON)", ours, base);
  }
  if (auto store = a.db()) {
    auto rows = core::ListArrears(**store, core::Query{});
    if (rows)
      row("  ListArrears reply as JSON text alone",
          best(runs, [&] { (void)app::toJsonText(*rows); }), 0);
  }
}

}  // namespace bench
