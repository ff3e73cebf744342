// Time comes from an injected Clock so tests can fix it. All texts are local time
// (TZ of the process), in the two stored forms: Now "2026-11-06 08:30:15" and Today "2026-11-06".
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::time_t now() const override { return std::time(nullptr); }
};

// A clock that stands still at a given instant; tests move it by hand.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::time_t t) : t_(t) {}
  std::time_t now() const override { return t_; }
  void set(std::time_t t) { t_ = t; }
  void advance(long seconds) { t_ += seconds; }

 private:
  std::time_t t_;
};

// Broken-down local time; month 1-12.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalTime toLocal(std::time_t t);
// Normalises out-of-range fields the calendar way: 31 February becomes 2 or 3 March.
std::time_t fromLocal(LocalTime lt);
// Calendar months added to year and month, day and time kept, overflow rolling forward.
std::time_t addMonths(std::time_t t, int months);

std::string formatNow(std::time_t t);    // 2026-11-06 08:30:15
std::string formatToday(std::time_t t);  // 2026-11-06
// Reads a Now text back; nullopt when it is not exactly that form.
std::optional<std::time_t> parseNow(std::string_view text);
// Reads a Today text; nullopt when it is not a real date in that form.
std::optional<std::time_t> parseToday(std::string_view text);
// The same check, answering the date's fields (time of day 0) without asking the time zone.
std::optional<LocalTime> parseDate(std::string_view text);
// Days since 1970-01-01 of a calendar date (proleptic Gregorian), for whole-day differences.
int64_t civilDay(int year, int month, int day);

}  // namespace core
