// Notice operations and the notice export.
#include <fmt/format.h>

#include "app/export.h"
#include "app/operation.h"
#include "core/notice.h"

namespace app {

using core::Result;
using core::Status;

namespace {

// Notices are read through a cursor after a one-row trial of the same filter, so a failing query
// ends here with its error and no save is started.
Result<std::string> exportNotices(Ctx& c, core::Query q) {
  if (auto r = core::ListNotices(*c.store, firstRowOf(q)); !r) return std::unexpected(r.error());
  return saveCursorExcel<core::Notice, core::Cursor<core::Notice>>(
      c.app, "公告通知.xlsx", "公告通知",
      {"标题", "类型", "正文", "生效日期", "失效日期", "发布人", "发布时间", "状态"},
      [store = c.store, q] { return core::OpenNoticeCursor(*store, q); },
      [](const core::Notice& n, std::vector<excel::Cell>& row) {
        // Eight cells in the order of the eight headers above; a new column has to be added at the
        // same position in both.
        row = {n.title,   n.ntype,     n.content,     n.startDate,
               n.endDate, n.publisher, n.publishedAt, n.status};
      });
}

}  // namespace

void addNoticeOperations(OperationTable& t) {
  t.add("ListNotices", read("notice"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ListResult<core::Notice>> {
          return core::ListNotices(*c.store, q);
        });

  t.add("SaveNotice", write("notice"), {"notice"}, [](Ctx& c, core::Notice n) -> Status {
    // The publisher's name is passed from the session, separately from the notice's own fields.
    auto r = core::SaveNotice(*c.store, n, c.user.name);
    // An id of 0 or less is logged as publishing, a positive one as a change. A failed save leaves
    // no log row.
    if (r) c.app.log(n.id <= 0 ? "发布公告" : "修改公告", n.title, "");
    return r;
  });

  t.add("DeleteNotice", write("notice"), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteNotice(*c.store, id);
    // The notice's title is not loaded for a deletion, so the log row carries only the id.
    if (r) c.app.log("删除公告", fmt::format("公告 ID {}", id), "");
    return r;
  });

  t.add("ExportNotices", read("notice"), {"query"},
        [](Ctx& c, core::Query q) { return exportNotices(c, std::move(q)); });
}

}  // namespace app
