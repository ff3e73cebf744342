/*
 * Converts between time_t, local calendar fields and the two stored texts. Formatting goes through
 * toLocal; parsing checks the text with readDate and digits, then hands the fields to fromLocal.
 * parseDate and civilDay work on calendar fields alone and need no time zone.
 */
#include "core/clock.h"

#include <fmt/format.h>
#include <cstdio>

namespace core {

LocalTime toLocal(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::time_t fromLocal(LocalTime lt) {
  std::tm tm{};
  tm.tm_year = lt.year - 1900;
  tm.tm_mon = lt.month - 1;
  tm.tm_mday = lt.day;
  tm.tm_hour = lt.hour;
  tm.tm_min = lt.minute;
  tm.tm_sec = lt.second;
  // -1 lets mktime work out whether daylight saving applies; toLocal does not keep that flag.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::time_t addMonths(std::time_t t, int months) {
  LocalTime lt = toLocal(t);
  // The month may pass 12 here, since fromLocal rolls it over: November plus 3 gives 14, which is
  // February of the next year.
  lt.month += months;
  return fromLocal(lt);
}

std::string formatNow(std::time_t t) {
  LocalTime lt = toLocal(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", lt.year, lt.month, lt.day, lt.hour,
                     lt.minute, lt.second);
}

std::string formatToday(std::time_t t) {
  LocalTime lt = toLocal(t);
  return fmt::format("{:04}-{:02}-{:02}", lt.year, lt.month, lt.day);
}

namespace {

// The caller checks the length first, as s[i] is read without a bounds check.
bool digits(std::string_view s, size_t from, size_t n, int& out) {
  out = 0;
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Checks a Y-M-D prefix and that the day exists in its month.
bool readDate(std::string_view s, LocalTime& lt) {
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
  if (!digits(s, 0, 4, lt.year) || !digits(s, 5, 2, lt.month) || !digits(s, 8, 2, lt.day))
    return false;
  // The month is checked before it indexes days; month 0 would read in front of the table.
  if (lt.month < 1 || lt.month > 12 || lt.day < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (lt.year % 4 == 0 && lt.year % 100 != 0) || lt.year % 400 == 0;
  int max = days[lt.month - 1] + (lt.month == 2 && leap ? 1 : 0);
  return lt.day <= max;
}

}  // namespace

std::optional<std::time_t> parseNow(std::string_view s) {
  LocalTime lt;
  if (s.size() != 19 || !readDate(s, lt) || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  if (!digits(s, 11, 2, lt.hour) || !digits(s, 14, 2, lt.minute) || !digits(s, 17, 2, lt.second))
    return std::nullopt;
  if (lt.hour > 23 || lt.minute > 59 || lt.second > 59) return std::nullopt;
  return fromLocal(lt);
}

std::optional<std::time_t> parseToday(std::string_view s) {
  auto lt = parseDate(s);
  if (!lt) return std::nullopt;
  return fromLocal(*lt);
}

std::optional<LocalTime> parseDate(std::string_view s) {
  LocalTime lt;
  if (s.size() != 10 || !readDate(s, lt)) return std::nullopt;
  return lt;
}

int64_t civilDay(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days are counted from 1 March, so a leap day falls at the year's end. For 1970-01-01, y is
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace core
