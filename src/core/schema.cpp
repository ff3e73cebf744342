#include "core/schema.h"

#include <fmt/format.h>

#include <string>

#include "core/pg_dialect.h"

namespace core {

namespace {

// The statements of the kept sums (fee_item_stats, month_stats): each sum's row expression is
// written once here and used by its triggers and by the migration that fills it, so the
// triggers and the fill can never count a row differently.
struct KeptSums {
  std::string feeStatsInsert, feeStatsDelete, feeStatsUpdate, feeStatsFill;
  std::string monthFeeInsert, monthFeeDelete, monthFeeUpdate, monthFeeFill;
  std::string monthPayInsert, monthPayDelete, monthPayUpdate, monthPayFill;
};

// What a record owes: receivable beyond received, never below 0.
std::string owing(std::string_view row) {
  return fmt::format(
      "CASE WHEN {0}receivable_cents > {0}received_cents THEN {0}receivable_cents - "
      "{0}received_cents ELSE 0 END",
      row);
}

// The month a text counts in, exactly as the trend's date range took it (from its month's
// `first` to its `last`, as text); '' for any other text.
std::string monthOf(std::string_view column, std::string_view first, std::string_view last) {
  return fmt::format(
      "CASE WHEN {0} >= substr({0}, 1, 7) || '{1}' AND {0} <= substr({0}, 1, 7) || '{2}' "
      "THEN substr({0}, 1, 7) ELSE '' END",
      column, first, last);
}
std::string feeMonth(std::string_view row) {
  return monthOf(std::string(row) + "created_at", "-01 00:00:00", "-31 23:59:59");
}
std::string payMonth(std::string_view row) {
  return monthOf(std::string(row) + "pay_date", "-01", "-31");
}

std::string addItemStats(std::string_view row) {
  return fmt::format(
      "INSERT INTO fee_item_stats(item_id, records, receivable_cents, received_cents, "
      "arrears_cents) VALUES ({0}item_id, 1, {0}receivable_cents, {0}received_cents, {1}) "
      "ON CONFLICT(item_id) DO UPDATE SET records = fee_item_stats.records + 1, "
      "receivable_cents = fee_item_stats.receivable_cents + excluded.receivable_cents, "
      "received_cents = fee_item_stats.received_cents + excluded.received_cents, "
      "arrears_cents = fee_item_stats.arrears_cents + excluded.arrears_cents;",
      row, owing(row));
}
std::string takeItemStats(std::string_view row) {
  return fmt::format(
      "UPDATE fee_item_stats SET records = records - 1, "
      "receivable_cents = receivable_cents - {0}receivable_cents, "
      "received_cents = received_cents - {0}received_cents, arrears_cents = arrears_cents - {1} "
      "WHERE item_id = {0}item_id;",
      row, owing(row));
}
std::string addFeeMonth(std::string_view row) {
  return fmt::format(
      "INSERT INTO month_stats(month, receivable_cents) VALUES ({}, {}receivable_cents) "
      "ON CONFLICT(month) DO UPDATE SET receivable_cents = month_stats.receivable_cents + "
      "excluded.receivable_cents;",
      feeMonth(row), row);
}
std::string takeFeeMonth(std::string_view row) {
  return fmt::format(
      "UPDATE month_stats SET receivable_cents = receivable_cents - {}receivable_cents "
      "WHERE month = {};",
      row, feeMonth(row));
}
// Only a valid payment counts; `row` is NEW. or OLD.
std::string addPayMonth(std::string_view row) {
  return fmt::format(
      "INSERT INTO month_stats(month, received_cents) SELECT {}, {}amount_cents WHERE "
      "{}voided = 0 ON CONFLICT(month) DO UPDATE SET received_cents = "
      "month_stats.received_cents + excluded.received_cents;",
      payMonth(row), row, row);
}
std::string takePayMonth(std::string_view row) {
  return fmt::format(
      "UPDATE month_stats SET received_cents = received_cents - {0}amount_cents "
      "WHERE {0}voided = 0 AND month = {1};",
      row, payMonth(row));
}

std::string trigger(sql::Engine engine, std::string_view name, std::string_view when,
                    std::string_view body) {
  return engine == sql::Engine::PostgreSQL ? sql::pg::PostgresTrigger(name, when, body)
                                           : sql::pg::SqliteTrigger(name, when, body);
}

KeptSums makeKept(sql::Engine engine) {
  auto trigger = [engine](std::string_view name, std::string_view when, std::string body) {
    return core::trigger(engine, name, when, body);
  };
  {
    KeptSums k;
    k.feeStatsInsert =
        trigger("trg_fee_stats_insert", "AFTER INSERT ON fee_record", addItemStats("NEW."));
    k.feeStatsDelete =
        trigger("trg_fee_stats_delete", "AFTER DELETE ON fee_record", takeItemStats("OLD."));
    k.feeStatsUpdate =
        trigger("trg_fee_stats_update",
                "AFTER UPDATE OF item_id, receivable_cents, received_cents ON fee_record",
                takeItemStats("OLD.") + " " + addItemStats("NEW."));
    k.feeStatsFill = fmt::format(
        "INSERT INTO fee_item_stats(item_id, records, receivable_cents, received_cents, "
        "arrears_cents) SELECT item_id, COUNT(*), SUM(receivable_cents), SUM(received_cents), "
        "SUM({}) FROM fee_record GROUP BY item_id",
        owing(""));
    k.monthFeeInsert =
        trigger("trg_month_fee_insert", "AFTER INSERT ON fee_record", addFeeMonth("NEW."));
    k.monthFeeDelete =
        trigger("trg_month_fee_delete", "AFTER DELETE ON fee_record", takeFeeMonth("OLD."));
    k.monthFeeUpdate = trigger("trg_month_fee_update",
                               "AFTER UPDATE OF receivable_cents, created_at ON fee_record",
                               takeFeeMonth("OLD.") + " " + addFeeMonth("NEW."));
    k.monthFeeFill = fmt::format(
        "INSERT INTO month_stats(month, receivable_cents) SELECT {}, SUM(receivable_cents) "
        "FROM fee_record GROUP BY 1",
        feeMonth(""));
    k.monthPayInsert =
        trigger("trg_month_pay_insert", "AFTER INSERT ON payment", addPayMonth("NEW."));
    k.monthPayDelete =
        trigger("trg_month_pay_delete", "AFTER DELETE ON payment", takePayMonth("OLD."));
    k.monthPayUpdate =
        trigger("trg_month_pay_update", "AFTER UPDATE OF voided, pay_date, amount_cents ON payment",
                takePayMonth("OLD.") + " " + addPayMonth("NEW."));
    k.monthPayFill = fmt::format(
        "INSERT INTO month_stats(month, received_cents) SELECT m, s FROM (SELECT {} AS m, "
        "SUM(amount_cents) AS s FROM payment WHERE voided = 0 GROUP BY 1) AS t WHERE true "
        "ON CONFLICT(month) DO UPDATE SET received_cents = excluded.received_cents",
        payMonth(""));
    return k;
  }
}

const KeptSums& kept(sql::Engine engine) {
  static const KeptSums sqlite = makeKept(sql::Engine::SQLite);
  static const KeptSums postgres = makeKept(sql::Engine::PostgreSQL);
  return engine == sql::Engine::PostgreSQL ? postgres : sqlite;
}

// In creation order; each statement is idempotent.
std::vector<std::string> schemaFor(sql::Engine engine) {
  const KeptSums& k = kept(engine);
  std::vector<std::string> statements = {
      R"(CREATE TABLE IF NOT EXISTS schema_version (
  id INTEGER PRIMARY KEY CHECK(id=1),
  version INTEGER NOT NULL,
  updated_at TEXT NOT NULL))",
      // updated_at is set by the migrations that follow on a new database.
      R"(INSERT INTO schema_version(id, version, updated_at) VALUES (1, 1, '')
  ON CONFLICT DO NOTHING)",
      R"(CREATE TABLE IF NOT EXISTS sys_user (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  role TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT '启用',
  password_hash TEXT NOT NULL,
  perms TEXT NOT NULL DEFAULT '',
  fail_count INTEGER NOT NULL DEFAULT 0,
  lock_until TEXT NOT NULL DEFAULT '',
  last_login TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      R"(CREATE TABLE IF NOT EXISTS house (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  building_no TEXT NOT NULL,
  unit_no TEXT NOT NULL,
  room_no TEXT NOT NULL,
  area REAL NOT NULL DEFAULT 0,
  property_type TEXT NOT NULL DEFAULT '住宅',
  status TEXT NOT NULL DEFAULT '空置',
  handover_date TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_house ON house(building_no, unit_no, room_no)",
      R"(CREATE TABLE IF NOT EXISTS owner (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  house_id INTEGER NOT NULL REFERENCES house(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  id_card TEXT NOT NULL DEFAULT '',
  relation TEXT NOT NULL DEFAULT '主业主',
  move_in_date TEXT NOT NULL DEFAULT '',
  resident INTEGER NOT NULL DEFAULT 1,
  remark TEXT NOT NULL DEFAULT '',
  attachments TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL))",
      "CREATE INDEX IF NOT EXISTS idx_owner_house ON owner(house_id)",
      "CREATE INDEX IF NOT EXISTS idx_owner_phone ON owner(phone)",
      // The natural house order and the principal owner (core/property.h): the expressions
      // are spelled exactly as naturalOrderSql and principalOwnerSql write them, so a page of
      // houses reads its rows in index order and each principal owner is one index probe.
      "CREATE INDEX IF NOT EXISTS idx_house_natural ON house(CAST(building_no AS INTEGER), "
      "CAST(unit_no AS INTEGER), CAST(room_no AS INTEGER))",
      "CREATE INDEX IF NOT EXISTS idx_owner_principal ON owner(house_id, "
      "(CASE WHEN relation = '主业主' THEN 0 ELSE 1 END), id, name, phone)",
      R"(CREATE TABLE IF NOT EXISTS fee_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  method TEXT NOT NULL DEFAULT '按户',
  unit_price_cents INTEGER NOT NULL DEFAULT 0,
  cycle TEXT NOT NULL DEFAULT '月',
  enabled INTEGER NOT NULL DEFAULT 1,
  remark TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      R"(CREATE TABLE IF NOT EXISTS fee_record (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  house_id INTEGER NOT NULL REFERENCES house(id) ON DELETE RESTRICT,
  item_id INTEGER NOT NULL REFERENCES fee_item(id) ON DELETE RESTRICT,
  period TEXT NOT NULL,
  receivable_cents INTEGER NOT NULL DEFAULT 0,
  received_cents INTEGER NOT NULL DEFAULT 0,
  pay_method TEXT NOT NULL DEFAULT '',
  pay_date TEXT NOT NULL DEFAULT '',
  cashier TEXT NOT NULL DEFAULT '',
  receipt_no TEXT NOT NULL DEFAULT '',
  adjust_reason TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '未缴纳',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL))",
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_fee ON fee_record(house_id, item_id, period)",
      "CREATE INDEX IF NOT EXISTS idx_fee_house ON fee_record(house_id)",
      "CREATE INDEX IF NOT EXISTS idx_fee_paydate ON fee_record(pay_date)",
      "CREATE INDEX IF NOT EXISTS idx_fee_period ON fee_record(period)",
      // Receipt numbers are counted by an exact byte range of one prefix and date.
      "CREATE INDEX IF NOT EXISTS idx_fee_receipt ON fee_record(receipt_no)",
      // Records by registration time with the columns the fee report and the collection
      // trend sum: a range of months is read from the index alone.
      "CREATE INDEX IF NOT EXISTS idx_fee_created ON fee_record(created_at, item_id, house_id, "
      "receivable_cents, received_cents)",
      // The owing records in house order, with every column the arrears list reads.
      "CREATE INDEX IF NOT EXISTS idx_fee_owing ON fee_record(house_id, id, item_id, period, "
      "receivable_cents, received_cents, pay_date) WHERE receivable_cents > received_cents",
      // An item's records counted from the index alone (the items' reference counts, the
      // check before deleting an item, the foreign key's own check).
      "CREATE INDEX IF NOT EXISTS idx_fee_item ON fee_record(item_id)",
      // Each item's records and amounts, kept in step by the triggers below: the fee list's
      // unfiltered summary and the items' reference counts read a handful of rows instead of
      // every record. Filled from the records by the version-3 migration.
      R"(CREATE TABLE IF NOT EXISTS fee_item_stats (
  item_id INTEGER PRIMARY KEY,
  records INTEGER NOT NULL DEFAULT 0,
  receivable_cents INTEGER NOT NULL DEFAULT 0,
  received_cents INTEGER NOT NULL DEFAULT 0,
  arrears_cents INTEGER NOT NULL DEFAULT 0))",
      k.feeStatsInsert,
      k.feeStatsDelete,
      k.feeStatsUpdate,
      trigger(engine, "trg_fee_stats_item_gone", "AFTER DELETE ON fee_item",
              "DELETE FROM fee_item_stats WHERE item_id = OLD.id;"),
      // Each month's money billed (fee records by registration month) and collected (valid
      // payments by pay month), kept in step by triggers: the dashboard's 12-month trend reads
      // twelve rows. A row counts in a month only when it lies in that month's range as the
      // trend's query took it (pay dates "yyyy-mm-01" to "yyyy-mm-31"); any other goes to month
      // "". Filled from the rows by the version-4 migration.
      R"(CREATE TABLE IF NOT EXISTS month_stats (
  month TEXT PRIMARY KEY,
  received_cents INTEGER NOT NULL DEFAULT 0,
  receivable_cents INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID)",
      k.monthFeeInsert,
      k.monthFeeDelete,
      k.monthFeeUpdate,
      // The fee list's summary: the narrowest index with both amounts, and per house for the
      // building and keyword filters.
      "CREATE INDEX IF NOT EXISTS idx_fee_amounts ON fee_record(receivable_cents, received_cents)",
      "CREATE INDEX IF NOT EXISTS idx_fee_house_amounts ON fee_record(house_id, "
      "receivable_cents, received_cents)",
      // One per status the list filters by, newest first with the summed amounts; each WHERE
      // is spelled exactly as feeStatusCondition writes it, so the planner can use it.
      "CREATE INDEX IF NOT EXISTS idx_fee_unpaid ON fee_record(id, receivable_cents, "
      "received_cents) WHERE received_cents <= 0",
      "CREATE INDEX IF NOT EXISTS idx_fee_partial ON fee_record(id, receivable_cents, "
      "received_cents) WHERE received_cents > 0 AND (received_cents < receivable_cents OR "
      "receivable_cents <= 0)",
      "CREATE INDEX IF NOT EXISTS idx_fee_settled ON fee_record(id, receivable_cents, "
      "received_cents) WHERE received_cents >= receivable_cents AND receivable_cents > 0",
      R"(CREATE TABLE IF NOT EXISTS urge (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fee_id INTEGER NOT NULL REFERENCES fee_record(id) ON DELETE CASCADE,
  urge_time TEXT NOT NULL,
  method TEXT NOT NULL DEFAULT '电话',
  operator TEXT NOT NULL DEFAULT '',
  reply TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      "CREATE INDEX IF NOT EXISTS idx_urge_fee ON urge(fee_id)",
      // The cash book: a payment is one collection from one house with one receipt; its
      // lines pay towards that house's fee records. Payments are never updated except to
      // void them, and never deleted. source_fee_id > 0 marks a payment brought over from a
      // record's stored total (an older database, an opening-balance import).
      R"(CREATE TABLE IF NOT EXISTS payment (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  house_id INTEGER NOT NULL REFERENCES house(id) ON DELETE RESTRICT,
  receipt_no TEXT NOT NULL,
  pay_method TEXT NOT NULL DEFAULT '',
  pay_date TEXT NOT NULL,
  cashier TEXT NOT NULL DEFAULT '',
  cashier_id INTEGER NOT NULL DEFAULT 0,
  amount_cents INTEGER NOT NULL,
  remark TEXT NOT NULL DEFAULT '',
  source_fee_id INTEGER NOT NULL DEFAULT 0,
  voided INTEGER NOT NULL DEFAULT 0,
  void_time TEXT NOT NULL DEFAULT '',
  void_by TEXT NOT NULL DEFAULT '',
  void_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      k.monthPayInsert,
      k.monthPayDelete,
      k.monthPayUpdate,
      R"(CREATE TABLE IF NOT EXISTS payment_line (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  payment_id INTEGER NOT NULL REFERENCES payment(id) ON DELETE RESTRICT,
  fee_id INTEGER NOT NULL REFERENCES fee_record(id) ON DELETE RESTRICT,
  amount_cents INTEGER NOT NULL CHECK(amount_cents > 0)))",
      // Numbers issued at the counter are unique; brought-over ones are history as typed.
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_payment_receipt ON payment(receipt_no) "
      "WHERE source_fee_id = 0",
      "CREATE INDEX IF NOT EXISTS idx_payment_receipt ON payment(receipt_no)",
      "CREATE INDEX IF NOT EXISTS idx_payment_date ON payment(pay_date)",
      // A cashier's day, and the cashier names one probe each.
      "CREATE INDEX IF NOT EXISTS idx_payment_cashier ON payment(cashier, pay_date)",
      // The list's summary groups by method and state without a sort.
      "CREATE INDEX IF NOT EXISTS idx_payment_sums ON payment(pay_method, voided, amount_cents)",
      "CREATE INDEX IF NOT EXISTS idx_payment_house ON payment(house_id)",
      // Money collected by pay date (dashboard, trend, report) read from the index alone.
      "CREATE INDEX IF NOT EXISTS idx_payment_valid ON payment(pay_date, amount_cents) "
      "WHERE voided = 0",
      "CREATE INDEX IF NOT EXISTS idx_payline_payment ON payment_line(payment_id)",
      "CREATE INDEX IF NOT EXISTS idx_payline_fee ON payment_line(fee_id, payment_id, "
      "amount_cents)",
      // One close per cashier and day; a reopened one stays listed beside the next.
      R"(CREATE TABLE IF NOT EXISTS day_close (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  close_date TEXT NOT NULL,
  cashier TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  amount_cents INTEGER NOT NULL DEFAULT 0,
  voided_count INTEGER NOT NULL DEFAULT 0,
  voided_cents INTEGER NOT NULL DEFAULT 0,
  first_receipt TEXT NOT NULL DEFAULT '',
  last_receipt TEXT NOT NULL DEFAULT '',
  closed_at TEXT NOT NULL,
  closed_by TEXT NOT NULL DEFAULT '',
  reopened INTEGER NOT NULL DEFAULT 0,
  reopen_time TEXT NOT NULL DEFAULT '',
  reopen_by TEXT NOT NULL DEFAULT '',
  reopen_reason TEXT NOT NULL DEFAULT ''))",
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_day_close ON day_close(close_date, cashier) "
      "WHERE reopened = 0",
      R"(CREATE TABLE IF NOT EXISTS day_close_method (
  close_id INTEGER NOT NULL REFERENCES day_close(id) ON DELETE CASCADE,
  method TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  amount_cents INTEGER NOT NULL DEFAULT 0))",
      "CREATE INDEX IF NOT EXISTS idx_day_close_method ON day_close_method(close_id)",
      R"(CREATE TABLE IF NOT EXISTS parking (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL UNIQUE,
  ptype TEXT NOT NULL DEFAULT '固定',
  area TEXT NOT NULL DEFAULT '',
  house_id INTEGER NOT NULL DEFAULT 0,
  rent_cents INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT '空闲',
  remark TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      R"(CREATE TABLE IF NOT EXISTS vehicle (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  plate_no TEXT NOT NULL UNIQUE,
  color TEXT NOT NULL DEFAULT '蓝色',
  vtype TEXT NOT NULL DEFAULT '小型车',
  owner_name TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  parking_id INTEGER NOT NULL DEFAULT 0,
  house_id INTEGER NOT NULL DEFAULT 0,
  expire_date TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      // A space's vehicles: the spaces list counts them, every save recomputes a status.
      "CREATE INDEX IF NOT EXISTS idx_vehicle_parking ON vehicle(parking_id)",
      R"(CREATE TABLE IF NOT EXISTS workorder (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_no TEXT NOT NULL UNIQUE,
  house_id INTEGER NOT NULL DEFAULT 0,
  location TEXT NOT NULL DEFAULT '',
  wtype TEXT NOT NULL,
  content TEXT NOT NULL,
  urgent TEXT NOT NULL DEFAULT '普通',
  phone TEXT NOT NULL DEFAULT '',
  images TEXT NOT NULL DEFAULT '[]',
  status TEXT NOT NULL DEFAULT '待派单',
  assignee TEXT NOT NULL DEFAULT '',
  dispatch_time TEXT NOT NULL DEFAULT '',
  result TEXT NOT NULL DEFAULT '',
  materials TEXT NOT NULL DEFAULT '',
  finish_time TEXT NOT NULL DEFAULT '',
  reject_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL))",
      "CREATE INDEX IF NOT EXISTS idx_wo_status ON workorder(status)",
      "CREATE INDEX IF NOT EXISTS idx_wo_created ON workorder(created_at)",
      R"(CREATE TABLE IF NOT EXISTS visitor (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  house_id INTEGER NOT NULL DEFAULT 0,
  host_name TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '',
  visit_time TEXT NOT NULL,
  leave_time TEXT NOT NULL DEFAULT '',
  registrar TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      "CREATE INDEX IF NOT EXISTS idx_visitor_time ON visitor(visit_time)",
      // Visitors still inside (leave_time empty), newest first.
      "CREATE INDEX IF NOT EXISTS idx_visitor_inside ON visitor(id) WHERE leave_time = ''",
      R"(CREATE TABLE IF NOT EXISTS ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  category TEXT NOT NULL,
  amount_cents INTEGER NOT NULL DEFAULT 0,
  counterpart TEXT NOT NULL DEFAULT '',
  handler TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  attachment TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      "CREATE INDEX IF NOT EXISTS idx_ledger_date ON ledger(date)",
      // The ledger's sums, over all dates or a range, from the index alone.
      "CREATE INDEX IF NOT EXISTS idx_ledger_sums ON ledger(date, kind, amount_cents)",
      R"(CREATE TABLE IF NOT EXISTS notice (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  content TEXT NOT NULL DEFAULT '',
  ntype TEXT NOT NULL DEFAULT '通知',
  start_date TEXT NOT NULL DEFAULT '',
  end_date TEXT NOT NULL DEFAULT '',
  publisher TEXT NOT NULL DEFAULT '',
  published_at TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      R"(CREATE TABLE IF NOT EXISTS dict (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  dtype TEXT NOT NULL,
  value TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL))",
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_dict ON dict(dtype, value)",
      // Meters per house; a replaced meter stays with its final reading.
      R"(CREATE TABLE IF NOT EXISTS meter (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  house_id INTEGER NOT NULL REFERENCES house(id) ON DELETE RESTRICT,
  kind TEXT NOT NULL,
  meter_no TEXT NOT NULL,
  start_reading INTEGER NOT NULL DEFAULT 0,
  max_digits INTEGER NOT NULL DEFAULT 6,
  alert_use INTEGER NOT NULL DEFAULT 0,
  start_period TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '在用',
  closed_period TEXT NOT NULL DEFAULT '',
  final_reading INTEGER NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL))",
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_meter_no ON meter(kind, meter_no)",
      "CREATE INDEX IF NOT EXISTS idx_meter_house ON meter(house_id)",
      // One reading per meter and month; use_amount is this reading's use over the previous.
      R"(CREATE TABLE IF NOT EXISTS meter_reading (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  meter_id INTEGER NOT NULL REFERENCES meter(id) ON DELETE RESTRICT,
  period TEXT NOT NULL,
  prev_reading INTEGER NOT NULL DEFAULT 0,
  reading INTEGER NOT NULL DEFAULT 0,
  use_amount INTEGER NOT NULL DEFAULT 0,
  rollover INTEGER NOT NULL DEFAULT 0,
  flagged INTEGER NOT NULL DEFAULT 0,
  reader TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL))",
      "CREATE UNIQUE INDEX IF NOT EXISTS uk_meter_reading ON meter_reading(meter_id, period)",
      "CREATE INDEX IF NOT EXISTS idx_meter_reading_period ON meter_reading(period)",
      // The metered price of a "按用量" item: the meter kind it bills and the unit price in
      // tenths of a fen (0.001 yuan), beside fee_item so its other columns keep their meaning.
      R"(CREATE TABLE IF NOT EXISTS fee_item_usage (
  item_id INTEGER PRIMARY KEY REFERENCES fee_item(id) ON DELETE CASCADE,
  meter_kind TEXT NOT NULL,
  unit_price_milli INTEGER NOT NULL DEFAULT 0))",
      R"(CREATE TABLE IF NOT EXISTS op_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  log_time TEXT NOT NULL,
  username TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT '',
  action TEXT NOT NULL DEFAULT '',
  target TEXT NOT NULL DEFAULT '',
  result TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT ''))",
      "CREATE INDEX IF NOT EXISTS idx_log_time ON op_log(log_time)",
      // The log page's filter options (its distinct actions and users) and both filters.
      "CREATE INDEX IF NOT EXISTS idx_log_action ON op_log(action)",
      "CREATE INDEX IF NOT EXISTS idx_log_username ON op_log(username)",
      R"(CREATE TABLE IF NOT EXISTS config (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL DEFAULT ''))",
  };
  if (engine == sql::Engine::PostgreSQL) {
    for (auto& st : statements)
      if (st.starts_with("CREATE TABLE")) st = sql::pg::TranslateTable(st);
    statements.insert(statements.begin(), sql::pg::Prelude().begin(), sql::pg::Prelude().end());
  }
  return statements;
}

std::vector<Migration> migrationsFor(sql::Engine engine) {
  const KeptSums& k = kept(engine);
  return {
      // Payments became records of their own: every record with money received gets one
      // brought-over payment of one line carrying its stored total, method, date, cashier and
      // receipt number, so a record's received amount is the sum of its payments from now on.
      // The payment indexes are dropped first and built once afterwards (migrate applies the
      // schema again after the migrations), which halves the time on a large community.
      {2,
       {"DROP INDEX IF EXISTS uk_payment_receipt", "DROP INDEX IF EXISTS idx_payment_receipt",
        "DROP INDEX IF EXISTS idx_payment_date", "DROP INDEX IF EXISTS idx_payment_cashier",
        "DROP INDEX IF EXISTS idx_payment_sums", "DROP INDEX IF EXISTS idx_payment_house",
        "DROP INDEX IF EXISTS idx_payment_valid", "DROP INDEX IF EXISTS idx_payline_payment",
        "DROP INDEX IF EXISTS idx_payline_fee",
        "INSERT INTO payment(house_id, receipt_no, pay_method, pay_date, cashier, amount_cents, "
        "source_fee_id, created_at) SELECT f.house_id, f.receipt_no, f.pay_method, f.pay_date, "
        "f.cashier, f.received_cents, f.id, f.updated_at FROM fee_record f WHERE "
        "f.received_cents > 0 AND NOT EXISTS (SELECT 1 FROM payment_line l WHERE l.fee_id = f.id)",
        "INSERT INTO payment_line(payment_id, fee_id, amount_cents) SELECT p.id, p.source_fee_id, "
        "p.amount_cents FROM payment p WHERE p.source_fee_id > 0 AND NOT EXISTS (SELECT 1 FROM "
        "payment_line l WHERE l.payment_id = p.id)"}},
      // Each item's records and amounts kept beside them (fee_item_stats), counted once.
      {3, {"DELETE FROM fee_item_stats", k.feeStatsFill}},
      // Each month's billed and collected money kept beside the rows (month_stats).
      {4, {"DELETE FROM month_stats", k.monthFeeFill, k.monthPayFill}},
  };
}

}  // namespace

const std::vector<std::string>& SchemaStatements(sql::Engine engine) {
  static const auto sqlite = schemaFor(sql::Engine::SQLite);
  static const auto postgres = schemaFor(sql::Engine::PostgreSQL);
  return engine == sql::Engine::PostgreSQL ? postgres : sqlite;
}

const std::vector<Migration>& Migrations(sql::Engine engine) {
  static const auto sqlite = migrationsFor(sql::Engine::SQLite);
  static const auto postgres = migrationsFor(sql::Engine::PostgreSQL);
  return engine == sql::Engine::PostgreSQL ? postgres : sqlite;
}

}  // namespace core
