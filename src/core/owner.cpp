// Owners and residents of a house: list, save with the one-owner-of-record rule, delete.
#include <fmt/format.h>
#include <algorithm>

#include "core/house.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// The keyword also meets the house's numbers run together (3, 2, 1801 -> 321801), without
// the 栋 and 单元 of the room text.
sql::Filter ownerWhere(const Query& q) {
  sql::Filter f;
  f.addKeyword(q.keyword,
               {"o.name", "o.phone", "o.id_card", "(h.building_no || h.unit_no || h.room_no)"});
  f.addTrimmed("h.building_no = ?", q.building);
  return f;
}

// The columns of the list query, in the record's order (building_no twice: once for the
// room text, once on its own).
Owner readOwner(sql::Row& r) {
  return Owner{.id = r.i64(),
               .houseId = r.i64(),
               .name = r.text(),
               .phone = r.text(),
               .idCard = r.text(),
               .relation = r.text(),
               .moveInDate = r.text(),
               .resident = r.i64() == 1,
               .remark = r.text(),
               .attachments = r.text(),
               .roomText = readRoomText(r),
               .buildingNo = r.text(),
               .createdAt = r.text()};
}

// Houses outside, in index order, and each house's owners by id: the page is read in the
// list's order without sorting every owner first.
std::string ownerFrom(const sql::Filter& f) {
  return " FROM house h CROSS JOIN owner o ON o.house_id = h.id WHERE 1=1" + f.sql;
}

std::string ownerRowsSql(const std::string& from, const PageWindow& w = {}) {
  return fmt::format(
      "SELECT o.id, o.house_id, o.name, o.phone, o.id_card, "
      "o.relation, o.move_in_date, o.resident, o.remark, "
      "o.attachments, h.building_no, h.unit_no, h.room_no, "
      "h.building_no, o.created_at{} ORDER BY {}, o.id{}{}",
      from, naturalOrderSql("h", true, w.reversed), w.reversed ? " DESC" : "", w.clause());
}

}  // namespace

Result<ListResult<Owner>> ListOwners(Store& s, const Query& q) {
  sql::Filter f = ownerWhere(q);
  const std::string from = ownerFrom(f);
  auto c = s.lease();
  ListResult<Owner> out;
  // Unfiltered, every owner counts (owner.house_id is a foreign key kept on at every open):
  // the count is then the table's own, without a probe into house per owner.
  auto total = f.sql.empty() ? sql::scalarInt(c.db, "SELECT COUNT(*) FROM owner")
                             : sql::scalarInt(c.db, "SELECT COUNT(*)" + from, f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  PageWindow w = pageWindow(q, out.total);
  sql::Stmt st(c.db, ownerRowsSql(from, w));
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readOwner(row)); });
  if (!r) return std::unexpected(r.error());
  if (w.reversed) std::reverse(out.list.begin(), out.list.end());
  return out;
}

Result<CursorPtr<Owner>> OpenOwnerCursor(Store& s, const Query& q) {
  sql::Filter f = ownerWhere(q);
  return OpenStmtCursor<Owner>(s, ownerRowsSql(ownerFrom(f)), f.args, readOwner);
}

Status SaveOwner(Store& s, OwnerInput in) {
  if (in.houseId <= 0) return fail("请选择房屋");
  if (trim(in.name).empty()) return fail("请填写业主姓名");
  in.phone = trim(in.phone);
  if (!validMobile(in.phone)) return fail("联系电话需为 11 位手机号");
  in.idCard = trim(in.idCard);
  if (in.idCard.size() == 18 && in.idCard.back() == 'x') in.idCard.back() = 'X';
  if (std::string problem = idCardProblem(in.idCard); !problem.empty()) return fail(problem);

  auto c = s.lease();
  auto house = sql::scalarInt(c.db, "SELECT COUNT(*) FROM house WHERE id = ?", {in.houseId});
  if (!house) return std::unexpected(house.error());
  if (*house == 0) return fail("所选房屋不存在", ErrorCode::NotFound);

  if (in.relation.empty()) in.relation = kPrincipalRelation;
  if (in.relation == kPrincipalRelation) {
    auto n = sql::scalarInt(
        c.db, "SELECT COUNT(*) FROM owner WHERE house_id = ? AND relation = ? AND id <> ?",
        {in.houseId, kPrincipalRelation, in.id});
    if (!n) return std::unexpected(n.error());
    if (*n > 0) return fail("该房屋已登记主业主，同一房屋只能有一名主业主");
  }

  in.attachments = trim(in.attachments);
  if (in.attachments.empty()) in.attachments = "[]";
  in.name = trim(in.name);

  if (in.id <= 0) {
    sql::Stmt st(c.db,
                 "INSERT INTO owner(house_id, name, phone, id_card, relation, move_in_date, "
                 "resident, remark, attachments, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return st
        .bind({in.houseId, in.name, in.phone, in.idCard, in.relation, in.moveInDate, in.resident,
               in.remark, in.attachments, s.Now()})
        .run();
  }
  sql::Stmt st(c.db,
               "UPDATE owner SET house_id = ?, name = ?, phone = ?, id_card = ?, relation = ?, "
               "move_in_date = ?, resident = ?, remark = ?, attachments = ? WHERE id = ?");
  if (auto r = st.bind({in.houseId, in.name, in.phone, in.idCard, in.relation, in.moveInDate,
                        in.resident, in.remark, in.attachments, in.id})
                   .run();
      !r)
    return r;
  if (c.db.changes() == 0) return fail("业主不存在或已被删除", ErrorCode::NotFound);
  return {};
}

Status DeleteOwner(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, "DELETE FROM owner WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail("业主档案不存在或已被删除", ErrorCode::NotFound);
  return {};
}

}  // namespace core
