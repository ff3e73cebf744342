// Notices.
#include "core/notice.h"

#include <functional>

#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kNoticeMissing = "公告不存在";

// The list, its count and the export build their WHERE from this one filter, so a total and its
// rows cover the same notices. Both date bounds are inclusive, and a blank type or date adds no
// condition.
sql::Filter noticeWhere(const Query& q) {
  sql::Filter f;
  f.addKeyword(q.keyword, {"title", "content", "publisher"});
  if (!q.status.empty()) f.add("ntype = ?", {q.status});
  if (!q.from.empty()) f.add("start_date >= ?", {q.from});
  if (!q.to.empty()) f.add("start_date <= ?", {q.to});
  return f;
}

// The list's rows, newest first, without paging.
std::string noticeRowsSql(const sql::Filter& f) {
  return "SELECT id, title, content, ntype, start_date, end_date, publisher, published_at, "
         "created_at FROM notice" +
         f.clause() + " ORDER BY id DESC";
}

// A row of noticeRowsSql with its status, against today read once for the whole list.
std::function<Notice(sql::Row&)> noticeReader(Store& s) {
  return [today = s.Today()](sql::Row& row) {
    // Braced initialisers run left to right and each call takes the next column, so the fields
    // must keep the order of the SELECT in noticeRowsSql. The status has no column and is worked
    // out afterwards.
    Notice n{.id = row.i64(),
             .title = row.text(),
             .content = row.text(),
             .ntype = row.text(),
             .startDate = row.text(),
             .endDate = row.text(),
             .publisher = row.text(),
             .publishedAt = row.text(),
             .createdAt = row.text()};
    n.status = noticeStatus(n.startDate, n.endDate, today);
    return n;
  };
}

}  // namespace

// Both comparisons are strict, so the first and last day count as in force: 2024-05-01 to
// 2024-05-31 is still valid on 2024-05-31 and expired on 2024-06-01. An empty date leaves that
// side open.
std::string noticeStatus(std::string_view startDate, std::string_view endDate,
                         std::string_view today) {
  if (!startDate.empty() && startDate > today) return kNoticeNotYet;
  if (!endDate.empty() && endDate < today) return kNoticeExpired;
  return kNoticeValid;
}

Result<ListResult<Notice>> ListNotices(Store& s, const Query& q) {
  sql::Filter f = noticeWhere(q);
  auto c = s.lease();
  ListResult<Notice> out;
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*) FROM notice" + f.clause(), f.args);
  if (!total) return std::unexpected(total.error());
  out.total = *total;
  sql::Stmt st(c.db, noticeRowsSql(f) + pageClause(q));
  st.bind(f.args);
  auto read = noticeReader(s);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(read(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<Notice>> OpenNoticeCursor(Store& s, const Query& q) {
  sql::Filter f = noticeWhere(q);
  // The reader takes today's date when the cursor is opened, so rows read after midnight are still
  // judged by that date.
  return OpenStmtCursor<Notice>(s, noticeRowsSql(f), f.args, noticeReader(s));
}

Status SaveNotice(Store& s, Notice n, const std::string& publisher) {
  n.title = trim(n.title);
  if (n.title.empty()) return fail("请填写公告标题");
  n.content = trim(n.content);
  if (n.content.empty()) return fail("请填写公告正文");
  // Filled in before the range check, so a blank start with an expiry of yesterday is refused. An
  // expiry equal to the start passes.
  if (n.startDate.empty()) n.startDate = s.Today();
  if (!n.endDate.empty() && n.endDate < n.startDate) return fail("失效日期不能早于生效日期");
  if (n.ntype.empty()) n.ntype = "通知";

  auto c = s.lease();
  if (n.id <= 0) {
    // One reading of the clock serves both published_at and created_at, so the two agree on a new
    // notice.
    const std::string now = s.Now();
    sql::Stmt st(c.db,
                 "INSERT INTO notice(title, content, ntype, start_date, end_date, publisher, "
                 "published_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    return st.bind({n.title, n.content, n.ntype, n.startDate, n.endDate, publisher, now, now})
        .run();
  }
  sql::Stmt st(c.db,
               "UPDATE notice SET title = ?, content = ?, ntype = ?, start_date = ?, "
               "end_date = ? WHERE id = ?");
  if (auto r = st.bind({n.title, n.content, n.ntype, n.startDate, n.endDate, n.id}).run(); !r)
    return r;
  // SQLite counts a matched row even if its values did not change, so zero means no notice has
  // this id.
  if (c.db.changes() == 0) return fail(kNoticeMissing, ErrorCode::NotFound);
  return {};
}

Status DeleteNotice(Store& s, int64_t id) {
  auto c = s.lease();
  sql::Stmt st(c.db, "DELETE FROM notice WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kNoticeMissing, ErrorCode::NotFound);
  return {};
}

}  // namespace core
