// Repair work orders.
#include "core/workorder.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Keeps repair orders in the workorder table and moves them between stored status texts. New
// orders get a yearly number inside the inserting transaction, and edits are accepted only while
// an order is pending. Dispatch, start, finish and reject all go through one conditional update
// that names the status the order must have. The list and the export share their filter and a
// query that ranks orders by status; only the list counts per status and pages.
constexpr const char* kOrderMissing = "工单不存在";
// Given both when the probe finds no free number and when the insert reports a conflict.
constexpr const char* kNumberFailed = "工单号生成失败，请重试";

// The columns of a WorkOrder in field order, for the order alias w and its house h.
std::string selectSql() {
  // The text stops after the join so that callers can append a WHERE or a further JOIN. The CASE
  // gives an empty owner when the order has no house row.
  return fmt::format(
      "SELECT w.id, w.order_no, w.house_id, w.location, w.wtype, w.content, w.urgent, w.phone, "
      "w.images, w.status, w.assignee, w.dispatch_time, w.result, w.materials, w.finish_time, "
      "w.reject_reason, w.created_at, w.updated_at, COALESCE({}, w.location), "
      "CASE WHEN h.id IS NULL THEN '' ELSE {} END FROM workorder w "
      "LEFT JOIN house h ON h.id = w.house_id",
      roomTextSql("h"), principalOwnerSql("h", "name"));
}

WorkOrder readOrder(sql::Row& r) {
  // The initialisers run in the order written, each taking the next column of selectSql, so the
  // two lists must change together.
  return WorkOrder{.id = r.i64(),
                   .orderNo = r.text(),
                   .houseId = r.i64(),
                   .location = r.text(),
                   .wtype = r.text(),
                   .content = r.text(),
                   .urgent = r.text(),
                   .phone = r.text(),
                   .images = r.text(),
                   .status = r.text(),
                   .assignee = r.text(),
                   .dispatchTime = r.text(),
                   .result = r.text(),
                   .materials = r.text(),
                   .finishTime = r.text(),
                   .rejectReason = r.text(),
                   .createdAt = r.text(),
                   .updatedAt = r.text(),
                   .roomText = r.text(),
                   .ownerName = r.text()};
}

// The list's conditions; `needsHouse` tells whether they read the house.
sql::Filter orderWhere(const Query& q, bool& needsHouse) {
  // The status filter is left out on purpose: the list's counts need every status, and
  // rankedRowsSql adds the condition for the rows alone.
  sql::Filter f;
  needsHouse = false;
  if (f.addKeyword(q.keyword, {"w.order_no", "w.location", "w.content",
                               "(h.building_no || h.unit_no || h.room_no)"}))
    needsHouse = true;
  if (std::string b = trim(q.building); !b.empty()) {
    f.add("h.building_no = ?", {b});
    needsHouse = true;
  }
  f.addDayRange("w.created_at", q.from, q.to);
  return f;
}

// The next free number of the current year: the count of the year's orders plus one, probed
// upwards past numbers still taken. Runs inside the caller's transaction.
Result<std::string> nextOrderNo(Store& s, sql::Db& db) {
  const std::string year = s.Now().substr(0, 4);
  // Also the lower bound of the range below. The character after "-" in ASCII is ".", so from
  // "WX-2026-" up to but not including "WX-2026." lies every number of 2026, however many digits
  // it ends in.
  const std::string prefix = "WX-" + year + "-";
  // A range on the unique index instead of LIKE, which would read every number: the numbers
  // are always written by this function, in upper case.
  auto n = sql::scalarInt(db, "SELECT COUNT(*) FROM workorder WHERE order_no >= ? AND order_no < ?",
                          {prefix, "WX-" + year + "."});
  if (!n) return std::unexpected(n.error());
  sql::Stmt taken(db, "SELECT 1 FROM workorder WHERE order_no = ?");
  // Deleted orders make the count lag behind the highest number. With 0001 deleted from 0001 to
  // 0003 the count is 2, so 0003 is tried, found taken, and 0004 is returned. With 0003 deleted
  // instead, 0003 is given out again. At most 9999 numbers are tried.
  for (int64_t i = *n + 1; i < *n + 10000; ++i) {
    // Four digits are a minimum width: order 42 gives 0042, and order 10000 simply takes five.
    std::string no = fmt::format("WX-{}-{:04}", year, i);
    taken.reset();
    auto hit = taken.bind({no}).step();
    if (!hit) return std::unexpected(hit.error());
    if (!*hit) return no;
  }
  return fail(kNumberFailed);
}

Result<std::string> statusOf(sql::Db& db, int64_t id) {
  sql::Stmt st(db, "SELECT status FROM workorder WHERE id = ?");
  st.bind({id});
  return sql::readOne(st, kOrderMissing, [](sql::Row& r) { return r.text(); });
}

// One conditional update; no row changed reads as `refusal`.
Status transition(Store& s, std::string_view set, std::vector<sql::Value> args,
                  std::string_view from, int64_t id, const char* refusal) {
  // FinishWorkOrder calls this with its own lease still held, so the store must let one thread
  // take the lease again.
  auto c = s.lease();
  // The caller's values fill the placeholders in `set`, which come first in the statement; the
  // time, the id and the required status follow in that order.
  args.push_back(s.Now());
  args.push_back(id);
  args.push_back(std::string(from));
  sql::Stmt st(
      c.db,
      fmt::format("UPDATE workorder SET {}, updated_at = ? WHERE id = ? AND status = ?", set));
  if (auto r = st.bind(args).run(); !r) return r;
  // An id that does not exist changes no row either, so it gets the same refusal as an order in
  // the wrong status.
  if (c.db.changes() == 0) return fail(refusal);
  return {};
}

// Shared by dispatching and starting, which differ only in the two messages passed in. The trimmed
// name is what gets stored.
Status dispatch(Store& s, int64_t id, const std::string& assignee, const char* blank,
                const char* refusal) {
  std::string who = trim(assignee);
  if (who.empty()) return fail(blank);
  return transition(s, "status = '维修中', assignee = ?, dispatch_time = ?", {who, s.Now()},
                    kWoPending, id, refusal);
}

// The orders of the filter in the list's order (rank, then newest first), paged as q asks.
// Each rank is read newest first on its own, so page 1 comes from the status index instead of
// sorting every order; LIMIT offset+size per rank is enough for any page.
std::pair<std::string, std::vector<sql::Value>> rankedRowsSql(const Query& q, sql::Filter f,
                                                              const std::string& from) {
  if (std::string status = trim(q.status); !status.empty()) f.add("w.status = ?", {status});
  // Page 3 of size 20 gives offset 40 and a cap of 60: a row among the first 60 overall is also
  // among the first 60 of its own rank, so no rank needs to supply more. Size 0 means no cap, as
  // the export uses it.
  const int64_t size = q.size > 0 ? q.size : 0;
  const int64_t offset = size > 0 ? (q.page > 1 ? q.page - 1 : 0) * size : 0;
  const std::string cap = size > 0 ? fmt::format(" LIMIT {}", offset + size) : "";
  // The last entry takes whatever the first three do not, so each order falls into one rank and
  // none is listed twice. The texts must stay equal to the status constants.
  static const char* kRanks[] = {"w.status = '待派单'", "w.status = '维修中'", "w.status = '驳回'",
                                 "w.status NOT IN ('待派单', '维修中', '驳回')"};
  std::string ids;
  std::vector<sql::Value> args;
  for (int rank = 0; rank < 4; ++rank) {
    // A fresh copy for each rank, since the rank conditions exclude one another and would match
    // nothing if they piled up in one filter.
    sql::Filter ranked = f;
    ranked.add(kRanks[rank]);
    if (rank > 0) ids += " UNION ALL ";
    // The inner SELECT is wrapped because a member of a UNION ALL cannot carry its own ORDER BY
    // and LIMIT.
    ids +=
        fmt::format("SELECT * FROM (SELECT w.id AS id, {} AS rk{}{} ORDER BY w.id DESC{}) AS r{}",
                    rank, from, ranked.clause(), cap, rank);
    // The filter's placeholders appear once in each of the four parts, so its values are repeated
    // as often: two values become eight.
    args.insert(args.end(), ranked.args.begin(), ranked.args.end());
  }
  // The page is cut from ids alone, and the wide columns and the owner lookup are joined to the
  // chosen rows afterwards. The order is stated again at the end because a join does not promise
  // to keep that of its subquery.
  return {fmt::format("{} JOIN (SELECT id, rk FROM ({}) AS u ORDER BY rk, id DESC{}) p "
                      "ON p.id = w.id ORDER BY p.rk, w.id DESC",
                      selectSql(), ids, pageClause(q)),
          std::move(args)};
}

std::string orderFrom(bool needsHouse) {
  return needsHouse ? " FROM workorder w LEFT JOIN house h ON h.id = w.house_id"
                    : " FROM workorder w";
}

}  // namespace

Result<WorkOrderListResult> ListWorkOrders(Store& s, const Query& q) {
  bool needsHouse = false;
  sql::Filter f = orderWhere(q, needsHouse);
  const std::string from = orderFrom(needsHouse);
  auto c = s.lease();
  WorkOrderListResult out;
  {
    sql::Stmt st(c.db, "SELECT w.status, COUNT(*)" + from + f.clause() + " GROUP BY w.status");
    st.bind(f.args);
    auto r = sql::forEachRow(st, [&](sql::Row& row) {
      std::string status = row.text();
      int64_t n = row.i64();
      // A status without any matching order yields no group, so its count stays at the initial 0.
      if (status == kWoPending) out.pending = n;
      if (status == kWoProcessing) out.processing = n;
      if (status == kWoDone) out.done = n;
      if (status == kWoRejected) out.rejected = n;
    });
    if (!r) return std::unexpected(r.error());
  }
  out.total = out.pending + out.processing + out.done + out.rejected;

  auto [sql, args] = rankedRowsSql(q, f, from);
  sql::Stmt st(c.db, sql);
  st.bind(args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readOrder(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<WorkOrder>> OpenWorkOrderCursor(Store& s, const Query& q) {
  bool needsHouse = false;
  sql::Filter f = orderWhere(q, needsHouse);
  Query all = q;
  // Drops the cap and the offset in rankedRowsSql, whatever page the query asked for.
  all.size = 0;
  auto [sql, args] = rankedRowsSql(all, f, orderFrom(needsHouse));
  return OpenStmtCursor<WorkOrder>(s, sql, args, readOrder);
}

Result<WorkOrder> GetWorkOrder(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, selectSql() + " WHERE w.id = ?");
  st.bind({id});
  return sql::readOne(st, kOrderMissing, readOrder);
}

Result<int64_t> SaveWorkOrder(Store& s, WorkOrderInput in) {
  if (trim(in.wtype).empty()) return fail("请选择报修类型");
  if (trim(in.content).empty()) return fail("请填写报修内容");
  in.location = trim(in.location);
  // One of the two is enough: a house, or a place in the common area described in words.
  if (in.houseId <= 0 && in.location.empty()) return fail("请选择房号或填写公共区域位置");
  in.images = trim(in.images);
  if (in.urgent.empty()) in.urgent = "普通";
  // Tested after trimming, so a text of blanks is also stored as the empty list.
  if (in.images.empty()) in.images = "[]";
  in.content = trim(in.content);
  in.phone = trim(in.phone);

  auto c = s.lease();
  const std::string now = s.Now();
  if (in.id <= 0) {
    // Number and insert in one transaction, so no other save can take the number between
    // them; the unique index stays the last guard.
    sql::Transaction tx(c.db);
    if (!tx.begun()) return std::unexpected(tx.begun().error());
    auto no = nextOrderNo(s, c.db);
    if (!no) return std::unexpected(no.error());
    sql::Stmt st(c.db,
                 "INSERT INTO workorder(order_no, house_id, location, wtype, content, urgent, "
                 "phone, images, status, created_at, updated_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '待派单', ?, ?) RETURNING id");
    auto r = sql::insertedId(st.bind({*no, in.houseId, in.location, in.wtype, in.content, in.urgent,
                                      in.phone, in.images, now, now}));
    if (!r) {
      // A conflict is reported as a failed number, with its code kept so the caller can tell it
      // from other errors; the rest pass through unchanged.
      if (r.error().code == ErrorCode::Conflict) return fail(kNumberFailed, ErrorCode::Conflict);
      return std::unexpected(r.error());
    }
    const int64_t id = *r;
    // The id is answered only once the commit has succeeded.
    if (auto ok = tx.commit(); !ok) return std::unexpected(ok.error());
    return id;
  }

  auto status = statusOf(c.db, in.id);
  if (!status) return std::unexpected(status.error());
  // The update below does not test the status itself, so this check and the update must stay under
  // the same lease.
  if (*status != kWoPending) return fail("仅待派单状态的工单可以编辑");
  sql::Stmt st(c.db,
               "UPDATE workorder SET house_id = ?, location = ?, wtype = ?, content = ?, "
               "urgent = ?, phone = ?, images = ?, updated_at = ? WHERE id = ?");
  if (auto r = st.bind({in.houseId, in.location, in.wtype, in.content, in.urgent, in.phone,
                        in.images, now, in.id})
                   .run();
      !r)
    return std::unexpected(r.error());
  return in.id;
}

Status DispatchWorkOrder(Store& s, int64_t id, const std::string& assignee) {
  return dispatch(s, id, assignee, "请选择维修人员", "该工单不是待派单状态，无法派单");
}

Status StartWorkOrder(Store& s, int64_t id, const std::string& assignee) {
  return dispatch(s, id, assignee, "请填写维修人员", "该工单不是待派单状态，无法接单");
}

Status FinishWorkOrder(Store& s, int64_t id, const std::string& result,
                       const std::string& materials, const std::string& finishTime) {
  std::string done = trim(result);
  if (done.empty()) return fail("请填写维修结果");
  auto c = s.lease();
  // Empty is now; else a real date and time in the stored form, or the page's minute form.
  std::string at = trim(finishTime);
  if (at.empty()) at = s.Now();
  // The minute form has 16 characters: "2026-11-06 08:30" becomes "2026-11-06 08:30:00" before it
  // is checked.
  if (at.size() == 16) at += ":00";
  if (!parseNow(at)) return fail("完工时间不是有效的日期时间（如 2026-11-06 08:30:00）");
  // Compared to the minute: the page offers minutes, and an order finished in the minute it
  // was registered is no fault.
  sql::Stmt created(c.db, "SELECT created_at FROM workorder WHERE id = ? AND status = '维修中'");
  created.bind({id});
  auto since = sql::readOne(created, kOrderMissing, [](sql::Row& r) { return r.text(); });
  // Not found here means no such order or one not in repair. Both go on to the conditional update,
  // which refuses them with its status message.
  if (!since && since.error().code != ErrorCode::NotFound) return std::unexpected(since.error());
  // Both texts run from year to minute at fixed width, so comparing them as text compares the
  // times. An order registered at 08:30:45 may finish at 08:30:00 but not at 08:29:59.
  if (since && at.substr(0, 16) < since->substr(0, 16))
    return fail(fmt::format("完工时间不能早于登记时间（{}）", since->substr(0, 16)));
  return transition(s, "status = '已完成', result = ?, materials = ?, finish_time = ?",
                    {done, trim(materials), at}, kWoProcessing, id, "仅维修中的工单可以完工");
}

Status RejectWorkOrder(Store& s, int64_t id, const std::string& reason) {
  std::string why = trim(reason);
  // Counts characters and not bytes: a Chinese character takes three bytes in UTF-8, so a byte
  // count would already accept four of them.
  if (codePoints(why) < 10) return fail("驳回原因不得少于 10 个字");
  return transition(s, "status = '驳回', reject_reason = ?", {why}, kWoProcessing, id,
                    "仅维修中的工单可以驳回");
}

Status DeleteWorkOrder(Store& s, int64_t id, bool isAdmin) {
  auto c = s.lease();
  auto status = statusOf(c.db, id);
  if (!status) return std::unexpected(status.error());
  // Orders in any other status can be deleted without the administrator flag.
  if (*status == kWoDone && !isAdmin) return fail("已完成工单不允许删除，请联系管理员处理");
  sql::Stmt st(c.db, "DELETE FROM workorder WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kOrderMissing, ErrorCode::NotFound);
  return {};
}

}  // namespace core
