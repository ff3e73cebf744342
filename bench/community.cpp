/*
 * Fills an empty database with a large made-up community, the same rows on each run of a build.
 * Houses go in first, because owners and fee records refer to their ids; migrations then derive
 * payments from the fee records, and urges and log rows follow, all in one transaction. Parking
 * and service data are added on the same connection after that commit. Bulk rows pass through a
 * batching helper that sends a partly filled batch only when asked, so each loop ends with a
 * flush.
 */
#include "community.h"

#include <fmt/format.h>

#include <random>

#include "core/clock.h"
#include "core/db.h"
#include "core/schema.h"

namespace bench {

namespace sql = core::sql;

BatchInsert::BatchInsert(sql::Db& db, std::string head, std::string row)
    : db_(db), head_(std::move(head)), row_(std::move(row)) {}

// Appends one row's values to a flat list, in the order of the row text's "?" marks, and sends the
// batch at 256 rows. A fee record binds 10 values, so its full batch binds 2560.
core::Status BatchInsert::add(std::vector<sql::Value> values) {
  for (auto& v : values) held_.push_back(std::move(v));
  return ++rows_ == kRows ? flush() : core::Status{};
}

core::Status BatchInsert::flush() {
  if (rows_ == 0) return {};
  std::string text = head_ + " VALUES " + row_;
  for (int i = 1; i < rows_; ++i) text += ", " + row_;
  sql::Stmt st(db_, text);
  auto r = st.bind(held_).run();
  // Cleared whether or not the insert succeeded: a failed batch is dropped, not retried, so
  // callers must give up on an error.
  held_.clear();
  rows_ = 0;
  return r;
}

core::Result<Generated> Generate(const core::Store& store, const CommunitySize& size) {
  sql::Db db;
  if (auto r = store.Connect(db); !r) return std::unexpected(r.error());
  const sql::Engine engine = db.engine();
  // Must come before the transaction, since SQLite refuses to change this setting inside one. It
  // skips the waits for the disk.
  if (engine == sql::Engine::SQLite) (void)db.exec("PRAGMA synchronous=OFF");
  // The fee loop below uses 1 to size.houses as house ids, which needs a table without earlier
  // rows. A failed count ends here too.
  if (auto n = sql::scalarInt(db, "SELECT COUNT(*) FROM house"); !n || *n > 0)
    return core::fail("the benchmark needs an empty database", core::ErrorCode::Internal);
  // The seed is fixed, so adding or removing one rng() call changes the random values of the rows
  // after it.
  std::mt19937 rng(20261106);
  Generated g;
  const char* created = "2022-01-01 09:00:00";

  sql::Transaction tx(db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  // PostgreSQL keeps a row version per update until the transaction ends, so the kept sums'
  // row-by-row triggers would make each of a million inserts slower than the last: they wait
  // while the rows go in, and the migrations' fills below count the sums once, as SQLite's
  // triggers would have.
  const bool server = engine == sql::Engine::PostgreSQL;
  // USER leaves PostgreSQL's internal constraint triggers on, so foreign keys are still checked.
  if (server)
    if (auto r = db.exec("ALTER TABLE fee_record DISABLE TRIGGER USER; ALTER TABLE payment "
                         "DISABLE TRIGGER USER");
        !r)
      return std::unexpected(r.error());
  // Twenty characters of three UTF-8 bytes each; a name takes the three bytes at 3 * k, so k = 2
  // gives 张.
  static const char* kSurnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
  static const char* kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇"};
  {
    // Inserted singly, unlike the other tables, because the owners need each returned id.
    sql::Stmt house(db,
                    "INSERT INTO house(building_no, unit_no, room_no, area, property_type, status, "
                    "created_at) VALUES (?, ?, ?, ?, '住宅', ?, ?) RETURNING id");
    BatchInsert owner(db, "INSERT INTO owner(house_id, name, phone, relation, created_at)",
                      "(?, ?, ?, ?, ?)");
    for (int i = 0; i < size.houses; ++i) {
      // A building has 4 units of 32 floors with two rooms each. For i = 300: building 2, unit 1,
      // floor 23, room "2301".
      int building = i / 256 + 1, unit = (i / 64) % 4 + 1, floor = (i % 64) / 2 + 1;
      std::string room = fmt::format("{}{:02}", floor, i % 2 + 1);
      double area = 60 + (rng() % 9000) / 100.0;
      const char* status = rng() % 10 < 8 ? "已入住" : (rng() % 2 ? "出租" : "空置");
      house.reset();
      house.bind({std::to_string(building), std::to_string(unit), room, area, status, created});
      auto houseId = sql::insertedId(house);
      if (!houseId) return std::unexpected(houseId.error());
      ++g.houses;
      int owners = 1 + rng() % 3;
      for (int k = 0; k < owners; ++k) {
        std::string name = std::string(kSurnames + 3 * (rng() % 20), 3) + kGiven[rng() % 10];
        std::string phone = fmt::format("13{:09}", rng() % 1000000000);
        if (auto r = owner.add({*houseId, name, phone, k == 0 ? "主业主" : "家庭成员", created});
            !r)
          return std::unexpected(r.error());
        ++g.owners;
      }
    }
    if (auto r = owner.flush(); !r) return std::unexpected(r.error());
  }
  {
    BatchInsert fee(db,
                    "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
                    "received_cents, pay_method, pay_date, cashier, receipt_no, status, "
                    "created_at, updated_at)",
                    "(?, 1, ?, ?, ?, ?, ?, '收费员甲', ?, ?, ?, ?)");
    int64_t receipt = 0;
    // Months are the outer loop, so later periods are inserted later. m = 14 gives period 2023-03,
    // paid on 2023-03-19; the day stays within 5 to 24, valid in any month.
    for (int m = 0; m < size.months; ++m) {
      int year = 2022 + m / 12, month = m % 12 + 1;
      std::string period = fmt::format("{}-{:02}", year, month);
      std::string payDate = fmt::format("{}-{:02}-{:02}", year, month, 5 + m % 20);
      for (int h = 1; h <= size.houses; ++h) {
        // Depends on the house alone, so it is equal in all its months: house 300 owes 21100
        // cents.
        int64_t due = 20000 + (h * 37) % 10000;
        int roll = rng() % 100;
        // About 8% are unpaid, 3% half paid and 89% settled. The half rounds down: 20037 gives
        // 10018.
        int64_t got = roll < 8 ? 0 : roll < 11 ? due / 2 : due;
        const char* status = got == 0 ? "未缴纳" : got < due ? "部分缴纳" : "已结清";
        std::string receiptNo =
            got > 0 ? fmt::format("SF{}{:02}{:02}{:04}", year, month, 5 + m % 20, ++receipt % 10000)
                    : "";
        if (auto r = fee.add({int64_t(h), period, due, got, got > 0 ? "微信" : "",
                              got > 0 ? payDate : "", receiptNo, status, created, created});
            !r)
          return std::unexpected(r.error());
        ++g.fees;
      }
    }
    if (auto r = fee.flush(); !r) return std::unexpected(r.error());
  }
  // What was received is a payment of one line, as an older database's totals are brought
  // over at the start (the same statements).
  for (const auto& m : core::Migrations(engine))
    for (auto stmt : m.statements)
      if (auto r = db.exec(stmt); !r) return std::unexpected(r.error());
  for (auto stmt : core::SchemaStatements(engine))  // the indexes a migration dropped
    if (auto r = db.exec(stmt); !r) return std::unexpected(r.error());
  // Back on only after the fills have counted the sums, and before the commit, so later writes
  // keep them up to date.
  if (server)
    if (auto r = db.exec("ALTER TABLE fee_record ENABLE TRIGGER USER; ALTER TABLE payment "
                         "ENABLE TRIGGER USER");
        !r)
      return std::unexpected(r.error());
  {
    sql::Stmt urge(
        db,
        "INSERT INTO urge(fee_id, urge_time, method, operator, reply, created_at) "
        "SELECT id, '2026-11-01 10:00:00', '电话', '收费员甲', '下周缴', ? FROM fee_record "
        "WHERE status <> '已结清' AND id % 7 = 0");
    if (auto r = urge.bind({created}).run(); !r) return std::unexpected(r.error());
    // Read straight after the insert, before another statement can replace the count.
    g.urges = db.changes();
  }
  {
    // Inside the three months the log keeps (the program deletes older rows at start), up to
    // the bench clock's morning, from a dozen accounts doing a few dozen kinds of things.
    static const char* kActions[] = {
        "登录",         "收费登记", "收款",     "修改收费记录", "新增房屋", "修改房屋", "访客登记",
        "访客离开登记", "新增工单", "派单",     "完工",         "登记催缴", "新增收入", "新增支出",
        "车辆续费",     "导出台账", "作废收款", "日结",         "修改业主", "新增业主"};
    static const char* kRoles[] = {"管理员", "收费员", "工程维修", "普通员工"};
    BatchInsert log(db,
                    "INSERT INTO op_log(log_time, username, role, action, target, result, remark)",
                    "(?, ?, ?, ?, ?, '成功', '')");
    const std::time_t from = core::fromLocal({2026, 8, 7, 0, 0, 0});
    const std::time_t to = core::fromLocal({2026, 11, 6, 8, 0, 0});
    for (int i = 0; i < size.logs; ++i) {
      int user = rng() % 12;
      // Spreads the rows evenly in ascending time, stopping short of the end. Multiplying before
      // dividing keeps the fraction of a step: 500000 rows lie about 15.8 seconds apart.
      std::string t = core::formatNow(from + (to - from) * int64_t(i) / size.logs);
      if (auto r = log.add({t, user == 0 ? std::string("admin") : fmt::format("clerk{:02}", user),
                            kRoles[user % 4], kActions[rng() % 20],
                            fmt::format("金额 {}.00 元", 100 + i % 900)});
          !r)
        return std::unexpected(r.error());
      ++g.logs;
    }
    if (auto r = log.flush(); !r) return std::unexpected(r.error());
  }
  // Counted from the table, since the migrations made these rows and no loop here tallied them.
  g.payments = sql::scalarInt(db, "SELECT COUNT(*) FROM payment").value_or(0);
  // Committed before the remaining steps: PostgreSQL does not allow VACUUM inside a transaction.
  // If a later step fails, the houses stay and a second call is refused.
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  if (auto r = GenerateParking(db, size); !r) return std::unexpected(r.error());
  if (auto r = GenerateServices(db, size); !r) return std::unexpected(r.error());
  // As the server's own autovacuum would after such a load: statistics for the planner and
  // the visibility map that lets an index answer alone.
  if (engine == sql::Engine::PostgreSQL)
    if (auto r = db.exec("VACUUM ANALYZE"); !r) return std::unexpected(r.error());
  return g;
}

}  // namespace bench
