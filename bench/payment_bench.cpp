// Payments: RecordPayment against its commit floor, and the payment list's first page with its
// summary against the best plain SQL for the same answer.
#include "payment_bench.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/store.h"

namespace bench {

namespace sql = core::sql;
using nlohmann::json;

namespace {

double msOf(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double mid(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

json mustJson(const app::Reply& r, const char* what) {
  if (!r.ok) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.error.c_str());
    std::exit(1);
  }
  return json::parse(r.result);
}

struct Owing {
  int64_t id, houseId, cents;
};

}  // namespace

void BenchPayments(app::App& a, sql::Db& raw, int runs, const BestFn& best, const RowFn& row) {
  // Unpaid records, one payment each: ours pays the first hundred, the floor the next.
  std::vector<Owing> owing;
  {
    sql::Stmt st(raw,
                 "SELECT id, house_id, receivable_cents FROM fee_record WHERE received_cents = 0 "
                 "ORDER BY id LIMIT 200");
    (void)sql::forEach(st, [&](auto& s) { owing.push_back({s.i64(0), s.i64(1), s.i64(2)}); });
  }
  if (owing.size() < 200) {
    std::fprintf(stderr, "payment bench: too few unpaid records\n");
    return;
  }
  // The floor: the same rows written in one committed transaction at the same sync setting:
  // the record read with its item, the day-close probe, the receipt number's range, the
  // payment, its line, the record's new amounts and the log row.
  // It runs on the store's own connection, as the program's writes do: a second connection
  // would find its page cache discarded after every write of the other side.
  auto floor = [&](const Owing& o, int n) {
    auto lease = (*a.db())->lease();
    sql::Db& raw = lease.db;
    sql::Transaction tx(raw);
    sql::Stmt fee(raw,
                  "SELECT f.house_id, f.receivable_cents, f.received_cents, i.name, f.period FROM "
                  "fee_record f JOIN fee_item i ON i.id = f.item_id WHERE f.id = ?");
    (void)fee.bind({o.id}).step();
    fee.reset();
    (void)sql::scalarInt(raw,
                         "SELECT COUNT(*) FROM day_close WHERE close_date = '2026-11-06' AND "
                         "cashier = '管理员' AND reopened = 0");
    sql::Stmt range(raw,
                    "SELECT receipt_no FROM payment WHERE receipt_no >= 'SF20261106' AND "
                    "receipt_no < 'SF20261107'");
    (void)sql::forEach(range, [](auto&) {});
    sql::Stmt pay(
        raw,
        "INSERT INTO payment(house_id, receipt_no, pay_method, pay_date, cashier, "
        "cashier_id, amount_cents, remark, source_fee_id, created_at) VALUES (?, ?, "
        "'现金', '2026-11-06', '管理员', 1, ?, '', 0, '2026-11-06 08:30:16') RETURNING id");
    int64_t payId =
        sql::insertedId(pay.bind({o.houseId, fmt::format("RAW{:06}", n), o.cents})).value_or(0);
    sql::Stmt line(raw,
                   "INSERT INTO payment_line(payment_id, fee_id, amount_cents) VALUES (?, ?, ?)");
    (void)line.bind({payId, o.id, o.cents}).run();
    sql::Stmt up(raw,
                 "UPDATE fee_record SET received_cents = ?, pay_method = '现金', pay_date = "
                 "'2026-11-06', cashier = '管理员', receipt_no = ?, status = '已结清', updated_at "
                 "= 'x' WHERE id = ?");
    (void)up.bind({o.cents, fmt::format("RAW{:06}", n), o.id}).run();
    sql::Stmt log(raw,
                  "INSERT INTO op_log(log_time, username, role, action, target, result, remark) "
                  "VALUES ('x', 'admin', '管理员', '收款', '1栋1单元101：物业服务费 2026-01', "
                  "'成功', '合计 300.00 元，收据号 SF202611060001')");
    (void)log.run();
    (void)tx.commit();
  };
  std::vector<double> oursMs, floorMs;
  for (int i = 0; i < 100; ++i) {
    const Owing& o = owing[i];
    std::string args = fmt::format(
        R"([{{"houseId":{},"lines":[{{"feeId":{},"amountCents":{}}}],"payMethod":"现金"}}])",
        o.houseId, o.id, o.cents);
    oursMs.push_back(msOf([&] { mustJson(a.call("RecordPayment", args), "RecordPayment"); }));
    floorMs.push_back(msOf([&] { floor(owing[100 + i], i); }));
  }
  row("RecordPayment (one line, new receipt)", mid(oursMs), mid(floorMs));

  // The first page of the payment list with its summary. The best SQL: one grouped pass over
  // the covering index for the summary, the page's twenty payments by id with their house and
  // principal owner, and their lines in one statement.
  std::string args = R"([{"page":1,"size":20}])";
  auto ours = mustJson(a.call("ListPayments", args), "ListPayments");
  json plain;
  auto limit = [&] {
    int64_t total = 0, count = 0, cents = 0;
    {
      sql::Stmt st(raw,
                   "SELECT pay_method, voided, COUNT(*), SUM(amount_cents) FROM payment "
                   "GROUP BY 1, 2");
      (void)sql::forEach(st, [&](auto& s) {
        total += s.i64(2);
        if (s.i64(1) == 0) count += s.i64(2), cents += s.i64(3);
      });
    }
    std::vector<int64_t> ids;
    sql::Stmt page(raw,
                   "SELECT p.id, p.house_id, p.receipt_no, h.building_no, h.unit_no, h.room_no, "
                   "(SELECT o.name FROM owner o WHERE o.house_id = h.id ORDER BY (CASE WHEN "
                   "o.relation = '主业主' THEN 0 ELSE 1 END), o.id LIMIT 1), p.pay_method, "
                   "p.pay_date, p.cashier, p.amount_cents, p.remark, p.voided, p.source_fee_id, "
                   "p.void_time, p.void_by, p.void_reason, p.created_at FROM payment p JOIN house "
                   "h ON h.id = p.house_id ORDER BY p.id DESC LIMIT 20");
    (void)sql::forEach(page, [&](auto& s) { ids.push_back(s.i64(0)); });
    std::string in;
    for (int64_t id : ids) in += (in.empty() ? "" : ",") + std::to_string(id);
    sql::Stmt lines(raw,
                    "SELECT l.payment_id, l.fee_id, i.name, f.period, l.amount_cents FROM "
                    "payment_line l JOIN fee_record f ON f.id = l.fee_id JOIN fee_item i ON i.id "
                    "= f.item_id WHERE l.payment_id IN (" +
                        in + ") ORDER BY l.payment_id, l.id");
    (void)sql::forEach(lines, [](auto&) {});
    plain = {{"total", total}, {"count", count}, {"cents", cents}, {"ids", ids}};
  };
  limit();
  std::vector<int64_t> ourIds;
  for (const auto& p : ours["list"]) ourIds.push_back(p["id"]);
  json mine = {{"total", ours["total"]},
               {"count", ours["summary"]["count"]},
               {"cents", ours["summary"]["amountCents"]},
               {"ids", ourIds}};
  if (mine != plain) {
    std::fprintf(stderr, "ListPayments differs from its plain SQL:\n%s\n%s\n", mine.dump().c_str(),
                 plain.dump().c_str());
    std::exit(1);
  }
  std::vector<double> o, p;
  for (int i = 0; i < runs; ++i) {
    o.push_back(best(1, [&] { mustJson(a.call("ListPayments", args), "ListPayments"); }));
    p.push_back(best(1, limit));
  }
  row("ListPayments page 1 + summary", *std::min_element(o.begin(), o.end()),
      *std::min_element(p.begin(), p.end()));
  std::printf("  payments now: %lld\n",
              (long long)sql::scalarInt(raw, "SELECT COUNT(*) FROM payment").value_or(0));
}

}  // namespace bench
