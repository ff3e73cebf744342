// The visitor log.
#include "core/visitor.h"

#include <fmt/format.h>

#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Turns the visit log's list, export and edit requests into SQL on the visitor table. The list and
// the export share one condition builder, one row query and one row reader, so both select and
// decode visits alike; the list adds a count and a page clause. Saving checks and trims its own
// copy of the visit before it takes the lease. Edits, leave times and deletions read zero changed
// rows as a missing visit.
constexpr const char* kVisitorMissing = "访客记录不存在";

struct VisitorFilter {
  sql::Filter f;
  bool needsHouse = false;
};

// Conditions that name the alias h set needsHouse, and a count built from this filter must then
// join house. A new condition on h has to set it too, or that count's SQL would name an unknown
// table.
VisitorFilter visitorWhere(const Query& q) {
  VisitorFilter out;
  sql::Filter& f = out.f;
  if (f.addKeyword(q.keyword, {"v.name", "v.phone", "v.host_name",
                               "(h.building_no || h.unit_no || h.room_no)"}))
    out.needsHouse = true;
  if (std::string b = trim(q.building); !b.empty()) {
    f.add("h.building_no = ?", {b});
    out.needsHouse = true;
  }
  f.addDayRange("v.visit_time", q.from, q.to);
  // As idx_visitor_inside's WHERE, so the visitors still inside are read from it alone.
  if (q.status == kVisitorInside) f.add("v.leave_time = ''");
  if (q.status == kVisitorLeft) f.add("v.leave_time <> ''");
  return out;
}

// The list's rows, newest first, with the paging clause given.
std::string visitorRowsSql(const sql::Filter& f, const std::string& paging) {
  // The house is joined whatever the filter says, because the room text column reads it. The left
  // join keeps a visit whose house row is gone, with an empty room text. Both inserted clauses
  // follow the text directly, so each must bring its own leading space.
  return fmt::format(
      "SELECT v.id, v.name, v.phone, v.house_id, v.host_name, v.reason, "
      "v.visit_time, v.leave_time, v.registrar, "
      "CASE WHEN v.house_id > 0 THEN COALESCE({}, '') ELSE '' END, "
      "v.created_at FROM visitor v "
      "LEFT JOIN house h ON h.id = v.house_id{} ORDER BY v.id DESC{}",
      roomTextSql("h"), f.clause(), paging);
}

Visitor readVisitor(sql::Row& row) {
  // Braced initialisers run from left to right, so each read takes the next column of
  // visitorRowsSql. A column added or moved there must be added or moved here at the same place.
  Visitor v{.id = row.i64(),
            .name = row.text(),
            .phone = row.text(),
            .houseId = row.i64(),
            .hostName = row.text(),
            .reason = row.text(),
            .visitTime = row.text(),
            .leaveTime = row.text(),
            .registrar = row.text(),
            .roomText = row.text(),
            .createdAt = row.text()};
  v.state = v.leaveTime.empty() ? kVisitorInside : kVisitorLeft;
  return v;
}

}  // namespace

Result<ListResult<Visitor>> ListVisitors(Store& s, const Query& q) {
  auto [f, needsHouse] = visitorWhere(q);
  auto c = s.lease();
  ListResult<Visitor> out;
  // A left join removes no visit, so the count can go without the house when no condition reads
  // it.
  auto total =
      sql::scalarInt(c.db,
                     std::string("SELECT COUNT(*) FROM visitor v") +
                         (needsHouse ? " LEFT JOIN house h ON h.id = v.house_id" : "") + f.clause(),
                     f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  sql::Stmt st(c.db, visitorRowsSql(f, pageClause(q)));
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readVisitor(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<Visitor>> OpenVisitorCursor(Store& s, const Query& q) {
  auto vf = visitorWhere(q);
  // Empty paging text leaves out the limit, so the cursor runs over every match.
  return OpenStmtCursor<Visitor>(s, visitorRowsSql(vf.f, ""), vf.f.args, readVisitor);
}

Status SaveVisitor(Store& s, Visitor v) {
  v.name = trim(v.name);
  if (v.name.empty()) return fail("请填写访客姓名");
  if (trim(v.visitTime).empty()) return fail("请填写来访时间");
  if (v.houseId <= 0) return fail("请选择来访房号");
  // A phone of blanks only is refused too: it is not empty, and its trimmed form is no number.
  if (std::string phone = trim(v.phone); !v.phone.empty() && (phone.empty() || !validMobile(phone)))
    return fail("访客手机号格式不正确");
  v.phone = trim(v.phone);
  v.hostName = trim(v.hostName);
  v.registrar = trim(v.registrar);

  auto c = s.lease();
  // Only this branch writes created_at; the edit below leaves it alone. An edit does store
  // leave_time as given, so an empty one puts the visitor back inside.
  if (v.id <= 0) {
    sql::Stmt st(c.db,
                 "INSERT INTO visitor(name, phone, house_id, host_name, reason, visit_time, "
                 "leave_time, registrar, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return st
        .bind({v.name, v.phone, v.houseId, v.hostName, v.reason, v.visitTime, v.leaveTime,
               v.registrar, s.Now()})
        .run();
  }
  // The registrar is who registered the visit: an edit that names none keeps it, one that
  // names someone stores that name.
  sql::Stmt st(c.db,
               "UPDATE visitor SET name = ?, phone = ?, house_id = ?, host_name = ?, reason = ?, "
               "visit_time = ?, leave_time = ?, registrar = COALESCE(NULLIF(?, ''), registrar) "
               "WHERE id = ?");
  if (auto r = st.bind({v.name, v.phone, v.houseId, v.hostName, v.reason, v.visitTime, v.leaveTime,
                        v.registrar, v.id})
                   .run();
      !r)
    return r;
  if (c.db.changes() == 0) return fail(kVisitorMissing, ErrorCode::NotFound);
  return {};
}

Status SetVisitorLeave(Store& s, int64_t id, const std::string& leaveTime) {
  auto c = s.lease();
  sql::Stmt st(c.db, "UPDATE visitor SET leave_time = ? WHERE id = ?");
  // Blanks alone would not equal the empty text that marks a visitor as inside, so they are
  // replaced by the current time and not stored.
  if (auto r = st.bind({trim(leaveTime).empty() ? s.Now() : leaveTime, id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kVisitorMissing, ErrorCode::NotFound);
  return {};
}

Status DeleteVisitor(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, "DELETE FROM visitor WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kVisitorMissing, ErrorCode::NotFound);
  return {};
}

}  // namespace core
