// The house register: list with filters, building list, picker, save and guarded delete.
#include <fmt/format.h>
#include <algorithm>

#include "core/bounds.h"
#include "core/house.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Lists, exports and edits the houses of one table. The paged list and the export cursor share a
// filter, a SELECT builder and a row reader, so they choose and order houses alike and differ only
// in the page window. A save trims and completes the input, then inserts or updates depending on
// the id, and refuses a room that is already registered. Deletion first runs a table of counting
// queries and stops at the first that finds a reference.
constexpr const char* kHouseMissing = "房屋不存在或已被删除";
constexpr const char* kHouseTaken = "该房号已存在，请核对楼栋与单元";

// Keyword over the numbers and the owners' names and phones; building and status exact.
sql::Filter houseWhere(const Query& q) {
  sql::Filter f;
  // Each number column is matched alone, unlike kKeywordHousesSql, which joins them: for building
  // 3, unit 1, room 101 the keyword 31101 finds the house in the fee list but not by its numbers
  // here. The keyword serves all five placeholders.
  f.addKeywordIn(
      q.keyword,
      "(h.building_no LIKE ? OR h.unit_no LIKE ? OR h.room_no LIKE ? OR EXISTS ("
      "SELECT 1 FROM owner o WHERE o.house_id = h.id AND (o.name LIKE ? OR o.phone LIKE ?)))");
  f.addTrimmed("h.building_no = ?", q.building);
  f.addTrimmed("h.status = ?", q.status);
  return f;
}

// The thirteen columns of the list query, in the record's order; the room text is derived.
House readHouse(sql::Row& r) {
  // Each read takes the next column, so a column added to houseRowsSql needs its field at the same
  // position here.
  House h{.id = r.i64(),
          .buildingNo = r.text(),
          .unitNo = r.text(),
          .roomNo = r.text(),
          .area = r.real(),
          .propertyType = r.text(),
          .status = r.text(),
          .handoverDate = r.text(),
          .remark = r.text(),
          .ownerName = r.text(),
          .ownerPhone = r.text(),
          .ownerCount = r.i64(),
          .createdAt = r.text()};
  // Built last because it needs the three numbers already read.
  h.roomText = formatRoom(h.buildingNo, h.unitNo, h.roomNo);
  return h;
}

// The list's rows in the natural order, the window's part of them (all by default).
std::string houseRowsSql(const sql::Filter& f, const PageWindow& w = {}) {
  // WHERE 1=1 gives the filter text, which begins with AND, something to follow, even when it is
  // empty. The owner count is a subquery and not a join, so a house with several owners still
  // yields one row.
  return fmt::format(
      "SELECT h.id, h.building_no, h.unit_no, h.room_no, h.area, "
      "h.property_type, h.status, h.handover_date, h.remark, {}, {}, "
      "(SELECT COUNT(*) FROM owner oc WHERE oc.house_id = h.id), h.created_at "
      "FROM house h WHERE 1=1{} ORDER BY {}{}",
      principalOwnerSql("h", "name"), principalOwnerSql("h", "phone"), f.sql,
      naturalOrderSql("h", true, w.reversed), w.clause());
}

}  // namespace

Result<ListResult<House>> ListHouses(Store& s, const Query& q) {
  sql::Filter f = houseWhere(q);
  auto c = s.lease();
  ListResult<House> out;
  // Uses the same filter and arguments as the row query, and must come first because pageWindow
  // needs the total.
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*) FROM house h" + f.clause(), f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  PageWindow w = pageWindow(q, out.total);
  sql::Stmt st(c.db, houseRowsSql(f, w));
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readHouse(row)); });
  if (!r) return std::unexpected(r.error());
  // A reversed window is read in the opposite order: rows fetched as 30, 29, 28 are turned back to
  // 28, 29, 30, so callers get natural order either way.
  if (w.reversed) std::reverse(out.list.begin(), out.list.end());
  return out;
}

Result<CursorPtr<House>> OpenHouseCursor(Store& s, const Query& q) {
  sql::Filter f = houseWhere(q);
  // No window is passed, so the paging part of the query has no effect and nothing needs
  // reversing.
  return OpenStmtCursor<House>(s, houseRowsSql(f), f.args, readHouse);
}

// The cast sorts building 2 before building 10, which plain text order would swap. A name with no
// leading digits casts to 0 and so comes before the positive numbers.
Result<std::vector<std::string>> HouseBuildings(Store& s) {
  auto c = s.lease();
  // The text itself breaks ties between equal integer values so the order is stable.
  sql::Stmt st(c.db,
               "SELECT building_no FROM house "
               "GROUP BY building_no ORDER BY CAST(building_no AS INTEGER), building_no");
  std::vector<std::string> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(row.text()); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<std::vector<RoomOption>> RoomOptions(Store& s) {
  auto c = s.lease();
  sql::Stmt st(c.db, fmt::format("SELECT h.id, h.building_no, h.unit_no, h.room_no, h.area, "
                                 "{}, h.status FROM house h ORDER BY {}",
                                 principalOwnerSql("h", "name"), naturalOrderSql("h", false)));
  std::vector<RoomOption> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    // readRoomText uses up the three number columns, which leaves the row at the area; keep the
    // fields in the order of the SELECT.
    out.push_back(RoomOption{.id = row.i64(),
                             .roomText = readRoomText(row),
                             .area = row.real(),
                             .owner = row.text(),
                             .status = row.text()});
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

// Trimming comes before every check and comparison, so " 101 " and "101" are the same room.
Status SaveHouse(Store& s, HouseInput in) {
  in.buildingNo = trim(in.buildingNo);
  in.unitNo = trim(in.unitNo);
  in.roomNo = trim(in.roomNo);
  // The unit may stay empty, for buildings that have none.
  if (in.buildingNo.empty() || in.roomNo.empty()) return fail("楼栋与房号为必填项");
  if (in.area < 0) return fail("建筑面积不能为负数");
  if (in.area > kMaxArea) return fail("建筑面积不能超过 1,000,000 ㎡");
  // The defaults apply to updates too: an empty status sent for an existing house stores "空置" and
  // does not keep the old value.
  if (in.propertyType.empty()) in.propertyType = "住宅";
  if (in.status.empty()) in.status = "空置";

  auto c = s.lease();
  if (in.id <= 0) {
    // A room registered already is refused by uk_house (one probe fewer per save).
    sql::Stmt st(c.db,
                 "INSERT INTO house(building_no, unit_no, room_no, area, property_type, status, "
                 "handover_date, remark, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto r = st.bind({in.buildingNo, in.unitNo, in.roomNo, in.area, in.propertyType, in.status,
                      in.handoverDate, in.remark, s.Now()})
                 .run();
    // Only the conflict is reworded for the user; other database errors go back unchanged.
    if (!r && r.error().code == ErrorCode::Conflict) return fail(kHouseTaken);
    return r;
  }

  // Checked ahead because an UPDATE on a missing id would change nothing and still succeed.
  auto exists = sql::scalarInt(c.db, "SELECT COUNT(*) FROM house WHERE id = ?", {in.id});
  if (!exists) return std::unexpected(exists.error());
  if (*exists == 0) return fail(kHouseMissing, ErrorCode::NotFound);
  // Leaves out the house itself, so an edit that keeps its room number is not taken for a
  // duplicate.
  auto n = sql::scalarInt(c.db,
                          "SELECT COUNT(*) FROM house WHERE building_no = ? AND unit_no = ? "
                          "AND room_no = ? AND id <> ?",
                          {in.buildingNo, in.unitNo, in.roomNo, in.id});
  if (!n) return std::unexpected(n.error());
  if (*n > 0) return fail(kHouseTaken);
  // created_at is not in the list, so an edit keeps the time of registration.
  sql::Stmt st(c.db,
               "UPDATE house SET building_no = ?, unit_no = ?, room_no = ?, area = ?, "
               "property_type = ?, status = ?, handover_date = ?, remark = ? WHERE id = ?");
  return st
      .bind({in.buildingNo, in.unitNo, in.roomNo, in.area, in.propertyType, in.status,
             in.handoverDate, in.remark, in.id})
      .run();
}

Status DeleteHouse(Store& s, int64_t id) {
  // Pairs a counting query, which takes the house id as its one parameter, with the message shown
  // when the count is above zero.
  struct Refusal {
    const char* sql;
    const char* message;
  };
  // Order decides the message: a house with both fee records and a meter is refused for its fee
  // records. A new table whose rows should block deletion needs an entry here.
  static constexpr Refusal kRefusals[] = {
      {"SELECT COUNT(*) FROM fee_record WHERE house_id = ?",
       "该房屋已有收费记录，不能删除；请先处理关联收费数据"},
      {"SELECT COUNT(*) FROM workorder WHERE house_id = ?", "该房屋已有报修工单，不能删除"},
      {"SELECT COUNT(*) FROM visitor WHERE house_id = ?", "该房屋已有访客记录，不能删除"},
      {"SELECT COUNT(*) FROM meter WHERE house_id = ?", "该房屋已登记表计，不能删除"},
  };
  auto c = s.lease();
  for (const auto& refusal : kRefusals) {
    auto n = sql::scalarInt(c.db, refusal.sql, {id});
    // A failed count ends the call, so the DELETE runs only after every check has answered zero.
    if (!n) return std::unexpected(n.error());
    if (*n > 0) return fail(refusal.message);
  }
  sql::Stmt st(c.db, "DELETE FROM house WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  // The checks above also count zero for an id that does not exist; only the change count tells
  // that case apart.
  if (c.db.changes() == 0) return fail(kHouseMissing, ErrorCode::NotFound);
  return {};
}

}  // namespace core
