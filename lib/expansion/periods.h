// Periods: a rule's frequency as numbered periods of wall time, stepped by the interval from
// the period holding the start.
//
// Period k begins at index(k) = origin + k * step, counted in the frequency's unit: years
// (YEARLY), months as year * 12 + month - 1 (MONTHLY), days (WEEKLY, whose periods are weeks
// beginning on the week start, and DAILY), or seconds of wall time (HOURLY, MINUTELY and
// SECONDLY, aligned to the hour, minute or second of the start). One table describes each
// frequency; the arithmetic below is the same for all of them.
//
// `cycle` is the number of periods after which period starts come back to the same place of
// the 400-year Gregorian cycle (and, for seconds, to the same time of day): whether a period
// has candidates depends only on that place, so `cycle` periods in a row without one mean
// none ever.
//
//   FREQ=WEEKLY;INTERVAL=2;WKST=SU from Tuesday 2024-01-02: origin is the day of Sunday
//   2023-12-31, step 14; start_wall(1) is 2024-01-14T00:00, days(1) 2024-01-14 .. 01-20.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/expansion/engine_rule.h"

namespace vorelane::expansion {

struct DayRange {
  int64_t first;  // day numbers, both included
  int64_t last;
};

class Periods {
 public:
  enum class Unit : uint8_t { year, month, day, second };

  explicit Periods(const EngineRule& rule);

  Unit unit() const { return unit_; }
  bool fine() const { return unit_ == Unit::second; }
  int64_t origin() const { return origin_; }
  int64_t step() const { return step_; }
  uint64_t cycle() const { return cycle_; }
  // The most days one period holds: 366, 31, 7 or 1.
  uint32_t max_days() const { return max_days_; }

  int64_t index(int64_t k) const { return origin_ + k * step_; }
  // Wall time at which period k begins, or nothing past the last supported day.
  std::optional<LocalSeconds> start_wall(int64_t k) const;
  // The days of coarse period k, clipped to the last supported day; nothing past it.
  std::optional<DayRange> days(int64_t k) const;
  // The period whose start is the latest at or before `wall`.
  int64_t of_wall(LocalSeconds wall) const;
  // The first coarse period whose days reach `day` (its last day is `day` or later): no
  // period before it holds `day` or anything after. `year` is the year holding `day`.
  int64_t first_reaching_day(int64_t day, int64_t year) const;

 private:
  Unit unit_;
  uint32_t max_days_;
  int64_t origin_ = 0;
  int64_t step_ = 1;
  uint64_t cycle_ = 1;
};

}  // namespace vorelane::expansion
