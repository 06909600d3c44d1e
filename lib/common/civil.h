// Proleptic Gregorian calendar arithmetic on plain integers.
//
// Days are counted from 1970-01-01 (day 0); seconds likewise from 1970-01-01T00:00:00, either
// as UTC instants or as local wall times, depending on the caller. Everything is constexpr and
// exact over the whole range the system supports (years -262143..262142 and far beyond):
// intermediate values stay well inside 64 bits. Months are 1..12, days 1..31, weekdays are
// numbered from Monday = 0 to Sunday = 6.
//
//   days_from_civil(2000, 3, 1) == 11017, civil_from_days(11017) == {2000, 3, 1}
//   weekday_from_days(0) == 3 (1970-01-01 was a Thursday)
#pragma once

#include <cstdint>

namespace vorelane::civil {

// The years the system supports: a value outside them is refused when it is read in a zone,
// and an expansion ends after the last of them.
inline constexpr int64_t kMinYear = -262143;
inline constexpr int64_t kMaxYear = 262142;

// 400 Gregorian years, after which the calendar repeats: a whole number of weeks (20871).
inline constexpr int64_t kDaysPer400Years = 146097;

struct Date {
  int64_t year;
  uint32_t month;  // [1, 12]
  uint32_t day;    // [1, 31]
  constexpr bool operator==(const Date&) const = default;
};

constexpr int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr int64_t floor_mod(int64_t a, int64_t b) {
  return a - floor_div(a, b) * b;
}

constexpr bool is_leap_year(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr uint32_t days_in_month(int64_t y, uint32_t m) {
  constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && is_leap_year(y)) ? 29u : kDays[(m - 1) % 12];
}

constexpr uint32_t days_in_year(int64_t y) {
  return is_leap_year(y) ? 366u : 365u;
}

// Precondition: m in [1, 12]; d may be any value (it is added linearly).
constexpr int64_t days_from_civil(int64_t y, uint32_t m, uint32_t d) {
  y -= m <= 2 ? 1 : 0;  // years start in March
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;                                     // [0, 399]
  const int64_t mp = (static_cast<int64_t>(m) + 9) % 12;                 // [0, 11], March = 0
  const int64_t doy = (153 * mp + 2) / 5 + static_cast<int64_t>(d) - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;             // [0, 146096]
  return era * kDaysPer400Years + doe - 719468;
}

constexpr Date civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = floor_div(days, kDaysPer400Years);
  const int64_t doe = days - era * kDaysPer400Years;                          // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  const uint32_t d = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const uint32_t m = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  return Date{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr uint32_t weekday_from_days(int64_t days) {  // Monday = 0
  return static_cast<uint32_t>(floor_mod(days + 3, 7));
}

constexpr int64_t kSecondsPerDay = 86400;

constexpr int64_t seconds_from_civil(int64_t y, uint32_t m, uint32_t d, int64_t hour,
                                     int64_t minute, int64_t second) {
  return days_from_civil(y, m, d) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// Civil dates of day numbers that come ascending, or nearly so, as the occurrences of a series
// do: a day up to two months after the last one is reached by stepping through the months,
// any other is computed afresh. Same answers as civil_from_days, without its divisions on the
// common path. A small value owned by one caller.
class CivilCursor {
 public:
  constexpr Date at(int64_t days) {
    const int64_t ahead = days_ == kUnset ? -1 : days - days_;  // days_ is a supported day
    if (ahead < 0 || ahead > 62) {
      days_ = days;
      date_ = civil_from_days(days);
      return date_;
    }
    uint32_t day = date_.day + static_cast<uint32_t>(ahead);  // ahead in [0, 62]
    for (uint32_t length = days_in_month(date_.year, date_.month); day > length;
         length = days_in_month(date_.year, date_.month)) {
      day -= length;
      if (++date_.month == 13) {
        date_.month = 1;
        ++date_.year;
      }
    }
    date_.day = day;
    days_ = days;
    return date_;
  }

 private:
  static constexpr int64_t kUnset = INT64_MIN;
  int64_t days_ = kUnset;
  Date date_{0, 1, 1};
};

// The last supported day, counted from 1970-01-01.
inline constexpr int64_t kMaxDay = days_from_civil(kMaxYear, 12, 31);

static_assert(kDaysPer400Years % 7 == 0);
static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(civil_from_days(11017) == Date{2000, 3, 1});
static_assert(civil_from_days(-1) == Date{1969, 12, 31});
static_assert(weekday_from_days(0) == 3);
static_assert(civil_from_days(days_from_civil(-262143, 1, 1)) == Date{-262143, 1, 1});
static_assert(days_in_month(2024, 2) == 29 && days_in_month(1900, 2) == 28);
static_assert([] {
  CivilCursor cursor;  // stepping across a month end, a leap day and a year end
  for (int64_t d = days_from_civil(2023, 12, 1); d < days_from_civil(2024, 4, 1); d += 3)
    if (!(cursor.at(d) == civil_from_days(d))) return false;
  return cursor.at(-1) == Date{1969, 12, 31};
}());

}  // namespace vorelane::civil
