// Billing periods in time: when a period ends, how many days a record is overdue and the
// arrears level those days give. Pure functions of the text and the local time.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace core {

// 00:00 local time of the period's last day, for the forms 2026-11-06, 2026-11, 2026 and
// 2026Q4 (or q4), tried in that order after trimming; nullopt for any other text.
std::optional<std::time_t> PeriodEnd(std::string_view period);

// Whole days from 00:00 of the last day to now, truncated; 0 during the period, on its last
// day, before it, and for a period that fits no form.
int64_t overdueDays(std::string_view period, std::time_t now);

// The years a stored period or payment date may name.
inline constexpr int kMinYear = 1900, kMaxYear = 2999;

inline constexpr const char* kBadPeriod =
    "费用期间格式不正确，应为 2026-11（月）、2026Q4（季）、2026（年）或 2026-11-06（日）";
inline constexpr const char* kBadPayDate = "收费日期格式不正确，应为 年-月-日，例如 2026-11-06";

// True for a real month (2026-11), quarter (2026Q4 or 2026q4), year (2026) or day
// (2026-11-06), with the year in kMinYear..kMaxYear; the text is taken as it is (trim first).
bool validPeriod(std::string_view period);

// True for a real year-month-day date (2026-11-06) with the year in kMinYear..kMaxYear.
bool validDate(std::string_view date);

// "重度" from 91 days, "中度" from 31, "轻度" from 1, else "未到期".
const char* arrearsLevel(int64_t maxDays);

}  // namespace core
