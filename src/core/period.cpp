/*
 * Reads a billing period's text and works out how late it is. PeriodEnd tries one form after
 * another and yields a time, overdueDays counts whole days from it, and arrearsLevel puts a word
 * to the count. The two valid functions are a stricter gate, with a year range and no trimming, so
 * text they refuse, such as 1800, can still have an end in PeriodEnd.
 */
#include "core/period.h"

#include <string>

#include "core/clock.h"
#include "core/text.h"

namespace core {

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only and does not check for overflow; the callers pass at most four.
int toInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Day 0 of the next month is the last day of this one; fromLocal normalises it.
std::time_t lastDayOfMonth(int year, int month) {
  return fromLocal({year, month + 1, 0});
}

// The quarter's year: an optional sign and digits, above 0.
std::optional<int> quarterYear(std::string_view s) {
  // Needs a first character; the caller passes four. +026 gives 26, while -026 and 0000 are
  // refused below.
  size_t from = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (!allDigits(s.substr(from))) return std::nullopt;
  int v = toInt(s.substr(from));
  if (s[0] == '-') v = -v;
  if (v <= 0) return std::nullopt;
  return v;
}

bool validYear(std::string_view s) {
  if (s.size() != 4 || !allDigits(s)) return false;
  int y = toInt(s);
  return y >= kMinYear && y <= kMaxYear;
}

}  // namespace

bool validDate(std::string_view s) {
  return s.size() == 10 && validYear(s.substr(0, 4)) && parseToday(s).has_value();
}

bool validPeriod(std::string_view s) {
  // The length alone picks the form, which keeps the indexes below inside the text.
  switch (s.size()) {
    case 4: return validYear(s);
    case 6:
      return validYear(s.substr(0, 4)) && (s[4] == 'Q' || s[4] == 'q') && s[5] >= '1' &&
             s[5] <= '4';
    case 7: {
      if (!validYear(s.substr(0, 4)) || s[4] != '-' || !allDigits(s.substr(5, 2))) return false;
      int month = toInt(s.substr(5, 2));
      return month >= 1 && month <= 12;
    }
    case 10: return validDate(s);
    default: return false;
  }
}

std::optional<std::time_t> PeriodEnd(std::string_view period) {
  std::string p = trim(period);
  std::string_view s = p;
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && allDigits(s.substr(0, 4)) &&
      allDigits(s.substr(5, 2)) && allDigits(s.substr(8, 2))) {
    if (auto day = parseToday(s)) return day;
  }
  if (s.size() == 7 && s[4] == '-' && allDigits(s.substr(0, 4)) && allDigits(s.substr(5, 2))) {
    int month = toInt(s.substr(5, 2));
    if (month >= 1 && month <= 12) return lastDayOfMonth(toInt(s.substr(0, 4)), month);
  }
  if (s.size() == 4 && allDigits(s)) return fromLocal({toInt(s), 12, 31});
  if (s.size() == 6 && (s[4] == 'Q' || s[4] == 'q') && s[5] >= '1' && s[5] <= '4') {
    // Q4 gives month 12, asked for as day 0 of month 13: 31 December.
    if (auto year = quarterYear(s.substr(0, 4))) return lastDayOfMonth(*year, (s[5] - '0') * 3);
  }
  return std::nullopt;
}

int64_t overdueDays(std::string_view period, std::time_t now) {
  auto end = PeriodEnd(period);
  if (!end) return 0;
  double hours = std::difftime(now, *end) / 3600.0;
  // The cast drops the fraction, so 47 hours give 1 day.
  auto days = static_cast<int64_t>(hours / 24.0);
  return days < 0 ? 0 : days;
}

const char* arrearsLevel(int64_t maxDays) {
  if (maxDays >= 91) return "重度";
  if (maxDays >= 31) return "中度";
  if (maxDays >= 1) return "轻度";
  return "未到期";
}

}  // namespace core
