// The vehicle register and parking permit renewals.
#include "core/vehicle.h"

#include <fmt/format.h>

#include <functional>

#include "core/bounds.h"
#include "core/ledger.h"
#include "core/parking.h"
#include "core/plate.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kVehicleMissing = "车辆不存在";
constexpr const char* kPlateTaken = "该车牌号已登记，请勿重复录入";

// A running day number, so that subtracting two of them gives calendar days across month and year
// ends.
int64_t dayOf(const LocalTime& lt) {
  return civilDay(lt.year, lt.month, lt.day);
}

// The state against today's calendar day, read once for a whole list.
ExpiryState stateOn(std::string_view expireDate, int64_t today) {
  auto expiry = parseDate(expireDate);
  // An empty or unreadable date is unknown rather than expired; its 0 days carry no meaning.
  if (!expiry) return {kExpiryUnknown, 0};
  int64_t days = dayOf(*expiry) - today;
  // The expiry date itself is still valid: -1 is expired, 0 to 7 is expiring soon, 8 and up is
  // fine.
  if (days < 0) return {kExpired, days};
  if (days <= 7) return {kExpiringSoon, days};
  return {kExpiryOk, days};
}

void setState(Vehicle& v, int64_t today) {
  ExpiryState e = stateOn(v.expireDate, today);
  v.expireState = std::move(e.state);
  v.daysLeft = e.daysLeft;
}

// The columns carry the alias `v`, so a query using this filter must name the table `vehicle v`,
// as the count in ListVehicles does.
sql::Filter vehicleWhere(const Query& q) {
  sql::Filter f;
  f.addKeyword(q.keyword, {"v.plate_no", "v.owner_name", "v.phone"});
  return f;
}

// The list's rows, newest first, with the bound space and room; `page` is the list's LIMIT
// (none for the export).
std::string vehicleRowsSql(const sql::Filter& f, const std::string& page = "") {
  // Left joins keep vehicles without a space or room, and COALESCE turns their missing texts into
  // empty ones. The column order is the one vehicleReader consumes.
  return fmt::format(
      "SELECT v.id, v.plate_no, v.color, v.vtype, v.owner_name, v.phone, "
      "v.parking_id, v.house_id, v.expire_date, v.remark, "
      "COALESCE(p.code, ''), COALESCE({}, '') FROM vehicle v "
      "LEFT JOIN parking p ON p.id = v.parking_id "
      "LEFT JOIN house h ON h.id = v.house_id{} ORDER BY v.id DESC{}",
      roomTextSql("h"), f.clause(), page);
}

// A row of vehicleRowsSql with its expiry state, against today read once for the whole list.
std::function<Vehicle(sql::Row&)> vehicleReader(Store& s) {
  // Captured by value, so the reader can outlive this call, and an export running past midnight
  // judges its rows against one day.
  const int64_t today = dayOf(toLocal(s.clock().now()));
  return [today](sql::Row& row) {
    // Initializers run in the order written, each taking the next column; keep them in step with
    // vehicleRowsSql.
    Vehicle v{.id = row.i64(),
              .plateNo = row.text(),
              .color = row.text(),
              .vtype = row.text(),
              .ownerName = row.text(),
              .phone = row.text(),
              .parkingId = row.i64(),
              .houseId = row.i64(),
              .expireDate = row.text(),
              .remark = row.text(),
              .parkingCode = row.text(),
              .roomText = row.text()};
    setState(v, today);
    return v;
  };
}

// The parking space a vehicle is bound to; NotFound when there is no such vehicle.
Result<int64_t> boundSpace(sql::Db& db, int64_t id) {
  sql::Stmt st(db, "SELECT parking_id FROM vehicle WHERE id = ?");
  st.bind({id});
  return sql::readOne(st, kVehicleMissing, [](sql::Row& r) { return r.i64(); });
}

}  // namespace

// Calendar days between the two dates: a day that a clock change makes 23 hours long still
// counts as one day.
ExpiryState expireState(std::string_view expireDate, std::time_t now) {
  return stateOn(expireDate, dayOf(toLocal(now)));
}

Result<ListResult<Vehicle>> ListVehicles(Store& s, const Query& q) {
  sql::Filter f = vehicleWhere(q);
  auto c = s.lease();
  ListResult<Vehicle> out;
  // Uses the same filter as the rows but no page clause, so the total covers every page. The joins
  // are not needed, as the filter looks at vehicle columns alone.
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*) FROM vehicle v" + f.clause(), f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  sql::Stmt st(c.db, vehicleRowsSql(f, pageClause(q)));
  st.bind(f.args);
  auto read = vehicleReader(s);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(read(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<Vehicle>> OpenVehicleCursor(Store& s, const Query& q) {
  sql::Filter f = vehicleWhere(q);
  // No page clause is passed, so the cursor runs over the whole filtered register.
  return OpenStmtCursor<Vehicle>(s, vehicleRowsSql(f), f.args, vehicleReader(s));
}

Result<std::vector<Vehicle>> ExpiringVehicles(Store& s) {
  // One clock reading feeds both the SQL limit and the day count, so the two cannot fall on
  // different days around midnight.
  const LocalTime now = toLocal(s.clock().now());
  const int64_t today = dayOf(now);
  LocalTime week = now;
  // The day may run past the end of the month, 28 January becoming day 35; carrying it into
  // February is left to fromLocal.
  week.day += 7;
  const std::string limit = formatToday(fromLocal(week));
  auto c = s.lease();
  // Dates are compared as text, which follows calendar order for zero-padded year-month-day. There
  // is no lower bound, so vehicles that expired long ago are included.
  sql::Stmt st(c.db,
               "SELECT id, plate_no, owner_name, phone, expire_date FROM vehicle "
               "WHERE expire_date <> '' AND expire_date <= ? ORDER BY expire_date, id");
  st.bind({limit});
  std::vector<Vehicle> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    // Fields outside this shorter column list keep their defaults, so these records must not be
    // passed to SaveVehicle.
    Vehicle v{.id = row.i64(),
              .plateNo = row.text(),
              .ownerName = row.text(),
              .phone = row.text(),
              .expireDate = row.text()};
    setState(v, today);
    // Text such as "2026-1-5" sorts below the limit but is no date: it lists as "未登记"
    // and has no place in the banner.
    if (v.expireState == kExpired || v.expireState == kExpiringSoon) out.push_back(std::move(v));
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

// Takes a copy because the plate is rewritten in its normalized form. An id of 0 or less inserts,
// a positive one updates. The vehicle row and the parking status are changed inside one
// transaction.
Status SaveVehicle(Store& s, Vehicle v) {
  auto plate = normalizePlate(v.plateNo);
  if (!plate) return fail("车牌号格式不正确，例如 粤A12345");
  v.plateNo = *plate;
  if (trim(v.ownerName).empty()) return fail("请填写车主姓名");
  // A phone of blanks only is refused too: it is not empty, and its trimmed form is no number.
  if (std::string phone = trim(v.phone); !v.phone.empty() && (phone.empty() || !validMobile(phone)))
    return fail("联系电话需为 11 位手机号");

  auto c = s.lease();
  int64_t left = 0;  // the space an edit moves the vehicle away from
  if (v.id > 0) {
    auto was = boundSpace(c.db, v.id);
    // A missing vehicle is not refused yet; the update below then changes no row and reports it.
    if (!was && was.error().code != ErrorCode::NotFound) return std::unexpected(was.error());
    if (was) left = *was;
  }
  // An edit leaves its own row out of the count, so saving with an unchanged plate is no
  // duplicate. A new vehicle passes 0 and is compared with the register.
  auto taken = sql::scalarInt(c.db, "SELECT COUNT(*) FROM vehicle WHERE plate_no = ? AND id <> ?",
                              {v.plateNo, v.id > 0 ? v.id : 0});
  if (!taken) return std::unexpected(taken.error());
  if (*taken > 0) return fail(kPlateTaken);

  sql::Transaction tx(c.db);
  if (!tx.begun()) return tx.begun();
  Status r;
  if (v.id <= 0) {
    sql::Stmt st(c.db,
                 "INSERT INTO vehicle(plate_no, color, vtype, owner_name, phone, parking_id, "
                 "house_id, expire_date, remark, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    r = st.bind({v.plateNo, v.color, v.vtype, v.ownerName, v.phone, v.parkingId, v.houseId,
                 v.expireDate, v.remark, s.Now()})
            .run();
  } else {
    sql::Stmt st(c.db,
                 "UPDATE vehicle SET plate_no = ?, color = ?, vtype = ?, owner_name = ?, "
                 "phone = ?, parking_id = ?, house_id = ?, expire_date = ?, remark = ? "
                 "WHERE id = ?");
    r = st.bind({v.plateNo, v.color, v.vtype, v.ownerName, v.phone, v.parkingId, v.houseId,
                 v.expireDate, v.remark, v.id})
            .run();
    if (r && c.db.changes() == 0) return fail(kVehicleMissing);
  }
  if (!r) {
    // A plate conflict raised by the write itself gets the same message as the count above.
    if (r.error().code == ErrorCode::Conflict) return fail(kPlateTaken);
    return r;
  }
  // The status is refreshed after the row is written. Moving from space 3 to 5 refreshes 3, then
  // 5; an unchanged space is refreshed once.
  if (left != v.parkingId) refreshParkingStatus(s, left);
  refreshParkingStatus(s, v.parkingId);
  return tx.commit();
}

Status DeleteVehicle(Store& s, int64_t id) {
  auto c = s.lease();
  // Read before the delete, since the binding disappears with the row and the space must be
  // refreshed afterwards.
  auto space = boundSpace(c.db, id);
  if (!space) return std::unexpected(space.error());
  sql::Transaction tx(c.db);
  if (!tx.begun()) return tx.begun();
  sql::Stmt st(c.db, "DELETE FROM vehicle WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kVehicleMissing);
  refreshParkingStatus(s, *space);
  return tx.commit();
}

// Extends the permit and books the payment in one transaction, then returns the new expiry date.
Result<std::string> RenewVehicle(Store& s, int64_t id, int64_t months, int64_t amountCents,
                                 const std::string& handler) {
  // The range also keeps the later cast to int exact.
  if (months < 1 || months > 36) return fail("续费月数需在 1 至 36 个月之间");
  if (amountCents < 0) return fail("收费金额不能为负数");
  if (auto ok = checkMoney(amountCents, "收费金额"); !ok) return std::unexpected(ok.error());

  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  struct Current {
    std::string plate, owner, expiry;
  };
  sql::Stmt read(c.db, "SELECT plate_no, owner_name, expire_date FROM vehicle WHERE id = ?");
  read.bind({id});
  auto cur = sql::readOne(read, kVehicleMissing, [](sql::Row& r) {
    return Current{.plate = r.text(), .owner = r.text(), .expiry = r.text()};
  });
  if (!cur) return std::unexpected(cur.error());

  const std::time_t now = s.clock().now();
  std::time_t base = now;
  // Renewing early keeps the time left. On 20 February, one month on a permit valid to 10 March
  // gives 10 April; on one already expired, or without a readable date, it gives 20 March.
  if (auto expiry = parseToday(cur->expiry); expiry && *expiry > now) base = *expiry;
  const std::string renewed = formatToday(addMonths(base, static_cast<int>(months)));

  sql::Stmt update(c.db, "UPDATE vehicle SET expire_date = ? WHERE id = ?");
  if (auto r = update.bind({renewed, id}).run(); !r) return std::unexpected(r.error());
  // A free renewal moves the date and leaves no ledger entry.
  if (amountCents > 0) {
    Ledger income{.date = s.Today(),
                  .kind = kIncome,
                  .category = "停车费收入",
                  .amountCents = amountCents,
                  .counterpart = cur->owner,
                  .handler = handler,
                  .remark = fmt::format("{} 停车费续费 {} 个月", cur->plate, months)};
    // Returns before the commit, so the new expiry date is not committed when its income entry
    // cannot be saved.
    if (auto r = SaveLedger(s, income); !r) return std::unexpected(r.error());
  }
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return renewed;
}

}  // namespace core
