/*
 * Reduces a frequency and interval to one integer line of years, months, days or seconds, on which
 * a rule's periods sit at origin plus k times step. The constructor fixes unit, origin, step and
 * cycle from the rule, and the other methods only read them. Going from number to calendar,
 * start_wall and days turn period k into a wall time or day range; going back, of_wall rounds down
 * to a period number and first_reaching_day rounds up.
 */
#include "lib/expansion/periods.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

using civil::floor_div;
using civil::kSecondsPerDay;

// Last second of the last supported day: the midnight after it, less one.
constexpr int64_t kMaxWall = (civil::kMaxDay + 1) * kSecondsPerDay - 1;

// One row per frequency, indexed by its number.
struct FrequencyPeriods {
  Periods::Unit unit;
  int64_t length;     // units in one period of interval 1
  uint32_t max_days;  // days one period can hold
};
// The row order must match the numeric values of Frequency, since the constructor indexes by cast.
// WEEKLY and DAILY share a unit and differ only in length.
constexpr std::array<FrequencyPeriods, 7> kFrequencyPeriods = {{
    {Periods::Unit::year, 1, 366},     // YEARLY
    {Periods::Unit::month, 1, 31},     // MONTHLY
    {Periods::Unit::day, 7, 7},        // WEEKLY
    {Periods::Unit::day, 1, 1},        // DAILY
    {Periods::Unit::second, 3600, 1},  // HOURLY
    {Periods::Unit::second, 60, 1},    // MINUTELY
    {Periods::Unit::second, 1, 1},     // SECONDLY
}};

// Units in one 400-year cycle.
constexpr int64_t kCycleUnits[4] = {400, 4800, civil::kDaysPer400Years,
                                    civil::kDaysPer400Years* kSecondsPerDay};

}  // namespace

Periods::Periods(const EngineRule& rule)
    : unit_(kFrequencyPeriods[static_cast<size_t>(rule.frequency)].unit),
      max_days_(kFrequencyPeriods[static_cast<size_t>(rule.frequency)].max_days) {
  const int64_t length = kFrequencyPeriods[static_cast<size_t>(rule.frequency)].length;
  const int64_t wall = rule.start_wall.value;  // as written: the first period is the written one
  const int64_t day = floor_div(wall, kSecondsPerDay);
  const civil::Date date = civil::civil_from_days(day);
  switch (unit_) {
    case Unit::year:
      origin_ = date.year;
      break;
    case Unit::month:
      origin_ = date.year * 12 + date.month - 1;
      break;
    case Unit::day:  // weeks begin on the week start
      // Adding 7 before subtracting keeps the difference from going below zero: weekday 1 with
      // week start 6 gives 8 - 6 = 2 days back.
      origin_ =
          length == 7
              ? day -
                    (civil::weekday_from_days(day) + 7 - static_cast<uint32_t>(rule.week_start)) % 7
              : day;
      break;
    case Unit::second:
      // Rounding toward the past also holds for negative walls: -1 with length 3600 gives -3600,
      // not 0.
      origin_ = floor_div(wall, length) * length;
      break;
  }
  // An interval of 0 yields nothing (the iterator ends before using the periods).
  step_ = std::max<int64_t>(rule.interval, 1) * length;
  const int64_t calendar = kCycleUnits[static_cast<size_t>(unit_)];
  // The fewest steps that add up to whole calendar cycles. WEEKLY with interval 2 has step 14,
  // which shares the factor 7 with 146097 days, so the cycle is 20871 periods, or two calendar
  // cycles.
  cycle_ = static_cast<uint64_t>(calendar / std::gcd(calendar, step_));
}

std::optional<LocalSeconds> Periods::start_wall(int64_t k) const {
  const int64_t i = index(k);
  switch (unit_) {
    case Unit::year:
      if (i > civil::kMaxYear) return std::nullopt;
      return LocalSeconds{civil::days_from_civil(i, 1, 1) * kSecondsPerDay};
    case Unit::month: {
      // Floor division keeps the remainder in 0 to 11 even for negative indices; 24289 gives year
      // 2024 and remainder 1, February.
      const int64_t year = floor_div(i, 12);
      if (year > civil::kMaxYear) return std::nullopt;
      return LocalSeconds{
          civil::days_from_civil(year, static_cast<uint32_t>(i - year * 12) + 1, 1) *
          kSecondsPerDay};
    }
    case Unit::day:
      if (i > civil::kMaxDay) return std::nullopt;
      return LocalSeconds{i * kSecondsPerDay};
    case Unit::second:
      if (i > kMaxWall) return std::nullopt;
      return LocalSeconds{i};
  }
  return std::nullopt;
}

std::optional<DayRange> Periods::days(int64_t k) const {
  const int64_t i = index(k);
  DayRange range{};
  switch (unit_) {
    case Unit::year:
      if (i > civil::kMaxYear) return std::nullopt;
      range.first = civil::days_from_civil(i, 1, 1);
      range.last = range.first + civil::days_in_year(i) - 1;
      break;
    case Unit::month: {
      const int64_t year = floor_div(i, 12);
      if (year > civil::kMaxYear) return std::nullopt;
      const uint32_t month = static_cast<uint32_t>(i - year * 12) + 1;
      const int64_t first = civil::days_from_civil(year, month, 1);
      range = {first, first + civil::days_in_month(year, month) - 1};
      break;
    }
    case Unit::day:
      if (i > civil::kMaxDay) return std::nullopt;
      // For day units max_days_ is the exact period length, not just an upper bound as it is for
      // months and years.
      range = {i, std::min<int64_t>(i + max_days_ - 1, civil::kMaxDay)};
      break;
    case Unit::second:
      return std::nullopt;  // fine periods are searched by time of day, not by days
  }
  return range;
}

int64_t Periods::first_reaching_day(int64_t day, int64_t year) const {
  int64_t reach = 0;  // the least index of a period holding `day` or a later day
  switch (unit_) {
    case Unit::year:
      reach = year;
      break;
    case Unit::month: {
      const civil::Date d = civil::civil_from_days(day);
      reach = d.year * 12 + d.month - 1;
      break;
    }
    case Unit::day:  // period k holds days [index(k), index(k) + max_days - 1]
      // A week that began up to six days earlier still holds the day, so its start may lie that
      // far back.
      reach = day - (max_days_ - 1);
      break;
    case Unit::second:
      reach = day * kSecondsPerDay;
      break;
  }
  // With origin 10, step 14 and weeks, day 40 gives reach 34 and period 2, days 38 to 44; period 1
  // ended on day 30.
  return -floor_div(origin_ - reach, step_);  // ceil((reach - origin) / step)
}

int64_t Periods::of_wall(LocalSeconds at) const {
  const int64_t wall = at.value;
  const int64_t day = floor_div(wall, kSecondsPerDay);
  int64_t i = wall;
  switch (unit_) {
    case Unit::year:
      i = civil::civil_from_days(day).year;
      break;
    case Unit::month: {
      const civil::Date d = civil::civil_from_days(day);
      i = d.year * 12 + d.month - 1;
      break;
    }
    case Unit::day:
      i = day;
      break;
    case Unit::second:
      break;
  }
  // Negative before the origin, so callers clamp. With an interval above 1 the wall may lie after
  // the period's own days, in the stretch skipped before the next one.
  return floor_div(i - origin_, step_);
}

}  // namespace vorelane::expansion
