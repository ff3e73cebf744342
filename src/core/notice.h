// Notices the office publishes: a type, a period of validity (effective date, optional expiry
// date) and who published them when. Whether a notice is in force is derived from today's
// date each time the list is read.
//
// Thread rules: every function holds the store's lease for its whole duration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/records.h"

namespace core {

inline constexpr const char* kNoticeNotYet = "未生效";
inline constexpr const char* kNoticeExpired = "已失效";
inline constexpr const char* kNoticeValid = "有效";

// One notice; publisher, publishedAt, status and createdAt are ignored on save.
struct Notice {
  int64_t id = 0;
  std::string title, content, ntype, startDate, endDate, publisher, publishedAt, status, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("title", title); f("content", content); f("ntype", ntype);
                  f("startDate", startDate); f("endDate", endDate); f("publisher", publisher);
                  f("publishedAt", publishedAt); f("status", status); f("createdAt", createdAt);)
};

// "未生效" before the effective date, "已失效" after the expiry date, else "有效"; dates and
// today are year-month-day texts compared as text.
std::string noticeStatus(std::string_view startDate, std::string_view endDate,
                         std::string_view today);

// Newest first; keyword over title, content and publisher; q.status is the notice type
// (exact, untrimmed); from/to on the effective date.
Result<ListResult<Notice>> ListNotices(Store& s, const Query& q);
// Every row of the list's filter, newest first, with the status the list gives it, for the
// export.
Result<CursorPtr<Notice>> OpenNoticeCursor(Store& s, const Query& q);
// Publishes (id <= 0, as `publisher`) or edits a notice; an edit keeps publisher and time.
Status SaveNotice(Store& s, Notice n, const std::string& publisher);
Status DeleteNotice(Store& s, int64_t id);

}  // namespace core
