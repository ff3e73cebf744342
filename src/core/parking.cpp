// The parking register.
#include "core/parking.h"

#include <fmt/format.h>

#include "core/bounds.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kCodeTaken = "车位编号已存在";
constexpr const char* kSpaceMissing = "车位不存在";

// The conditions name their columns through the alias p, so a query that uses this filter must
// select FROM parking p, as both the count and the row query do.
sql::Filter parkingWhere(const Query& q) {
  sql::Filter f;
  // The plates are matched once as a set, not once per space.
  f.addKeywordIn(q.keyword,
                 "(p.code LIKE ? OR p.area LIKE ? OR p.id IN "
                 "(SELECT v.parking_id FROM vehicle v WHERE v.plate_no LIKE ?))");
  f.addTrimmed("p.status = ?", q.status);
  return f;
}

// The list's rows in code order, with the bound room and the count of bound vehicles; `page`
// is the list's LIMIT (none for the export).
std::string parkingRowsSql(const sql::Filter& f, const std::string& page = "") {
  // The left join keeps spaces without a house, and COALESCE turns their missing room text into an
  // empty string. The three slots take the room text expression, the WHERE clause and the page
  // clause, in that order.
  return fmt::format(
      "SELECT p.id, p.code, p.ptype, p.area, p.house_id, p.rent_cents, "
      "p.status, p.remark, COALESCE({}, ''), "
      "(SELECT COUNT(*) FROM vehicle v WHERE v.parking_id = p.id) "
      "FROM parking p LEFT JOIN house h ON h.id = p.house_id{} "
      "ORDER BY p.code{}",
      roomTextSql("h"), f.clause(), page);
}

// Columns are taken in sequence, so this list and the SELECT in parkingRowsSql must change
// together; the last two are the room text and the vehicle count computed there.
Parking readParking(sql::Row& row) {
  return Parking{.id = row.i64(),
                 .code = row.text(),
                 .ptype = row.text(),
                 .area = row.text(),
                 .houseId = row.i64(),
                 .rentCents = row.i64(),
                 .status = row.text(),
                 .remark = row.text(),
                 .roomText = row.text(),
                 .vehicleCount = row.i64()};
}

}  // namespace

Result<ListResult<Parking>> ListParkings(Store& s, const Query& q) {
  sql::Filter f = parkingWhere(q);
  auto c = s.lease();
  ListResult<Parking> out;
  // Counted without the house join, which neither drops nor adds a space, so the total still
  // matches the rows listed below.
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*) FROM parking p" + f.clause(), f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  sql::Stmt st(c.db, parkingRowsSql(f, pageClause(q)));
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readParking(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<Parking>> OpenParkingCursor(Store& s, const Query& q) {
  sql::Filter f = parkingWhere(q);
  return OpenStmtCursor<Parking>(s, parkingRowsSql(f), f.args, readParking);
}

Result<std::vector<Parking>> ParkingOptions(Store& s) {
  auto c = s.lease();
  sql::Stmt st(c.db, "SELECT id, code, rent_cents, status FROM parking ORDER BY code");
  std::vector<Parking> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    // Only these four fields are filled. The others keep their defaults, so a houseId or
    // vehicleCount of 0 here says nothing about the space.
    out.push_back(
        Parking{.id = row.i64(), .code = row.text(), .rentCents = row.i64(), .status = row.text()});
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

Status SaveParking(Store& s, Parking p) {
  p.code = trim(p.code);
  if (p.code.empty()) return fail("请填写车位编号");
  if (p.rentCents < 0) return fail("月租金不能为负数");
  if (auto ok = checkMoney(p.rentCents, "月租金"); !ok) return ok;
  if (p.status.empty()) p.status = kSpaceFree;

  auto c = s.lease();
  // The space's own row is left out, so saving space 7 with its code unchanged finds no clash. A
  // new space passes 0 in place of its id, and any row with a positive id and the same code then
  // counts.
  auto taken = sql::scalarInt(c.db, "SELECT COUNT(*) FROM parking WHERE code = ? AND id <> ?",
                              {p.code, p.id > 0 ? p.id : 0});
  if (!taken) return std::unexpected(taken.error());
  if (*taken > 0) return fail(kCodeTaken);

  // Both branches leave their outcome here, so the conflict check after them covers the insert and
  // the update alike.
  Status r;
  if (p.id <= 0) {
    sql::Stmt st(c.db,
                 "INSERT INTO parking(code, ptype, area, house_id, rent_cents, status, remark, "
                 "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    r = st.bind({p.code, p.ptype, p.area, p.houseId, p.rentCents, p.status, p.remark, s.Now()})
            .run();
  } else {
    sql::Stmt st(c.db,
                 "UPDATE parking SET code = ?, ptype = ?, area = ?, house_id = ?, rent_cents = ?, "
                 "status = ?, remark = ? WHERE id = ?");
    r = st.bind({p.code, p.ptype, p.area, p.houseId, p.rentCents, p.status, p.remark, p.id}).run();
    // The change count is read only after a successful run, since a failed update must reach the
    // conflict check below with its own error.
    if (r && c.db.changes() == 0) return fail(kSpaceMissing);
  }
  // The unique code is the last guard behind the count above.
  if (!r && r.error().code == ErrorCode::Conflict) return fail(kCodeTaken);
  return r;
}

Status DeleteParking(Store& s, int64_t id) {
  auto c = s.lease();
  // The count and the delete run under one lease. A space with vehicles is refused here, so no
  // vehicle is left pointing to a deleted space.
  auto bound = sql::scalarInt(c.db, "SELECT COUNT(*) FROM vehicle WHERE parking_id = ?", {id});
  if (!bound) return std::unexpected(bound.error());
  if (*bound > 0) return fail("该车位已绑定车辆，不能删除");
  sql::Stmt st(c.db, "DELETE FROM parking WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kSpaceMissing);
  return {};
}

void refreshParkingStatus(Store& s, int64_t id) {
  if (id < 1) return;
  auto c = s.lease();
  // One statement both looks for vehicles and writes the status. With two vehicles on space 5,
  // removing one still leaves a match and the space stays in use; removing the second makes it
  // free. The numbered parameters let the id be bound once and used three times.
  sql::Stmt st(c.db,
               "UPDATE parking SET status = CASE WHEN EXISTS "
               "(SELECT 1 FROM vehicle WHERE parking_id = ?1) THEN ?2 ELSE ?3 END "
               "WHERE id = ?1 AND status <> ?4");
  (void)st.bind({id, kSpaceInUse, kSpaceFree, kSpaceDisabled}).run();
}

}  // namespace core
