// DayFilter: the days a rule's BYMONTH, BYMONTHDAY, BYYEARDAY, BYWEEKNO and BYDAY admit.
//
// Each list becomes a bit set over the days of a year, and a year's mask is their
// intersection. A mask depends only on the year's length, the weekday of 1 January and, with
// week numbers, the length of the year before: 28 shapes, each built once, so moving to
// another year only picks its shape, and a year whose shape has no day is passed over
// without reading its bits (29 February: three years in four). BYDAY ordinals count within the
// month (MONTHLY, or YEARLY with BYMONTH) or within the year (YEARLY); for the other frequencies an
// entry with an ordinal means every such weekday. Week numbers follow ISO 8601 with the rule's week
// start: week 1 holds at least four days of its year; days before it belong to the last week of the
// year before, days from the next year's week 1 on match only week number 1. Without any list
// every day passes and no mask is read.
//
//   FREQ=MONTHLY;BYDAY=-1FR: the mask of 2024 holds the last Friday of each month, and
//   next_passing(2024-01-27) is 2024-02-23 (as day numbers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/expansion/engine_rule.h"

namespace vorelane::expansion {

class DayFilter {
 public:
  explicit DayFilter(const EngineRule& rule);

  // Some list is set: without one every day passes.
  bool any() const { return any_; }
  bool passes(int64_t day) {
    if (!any_) return true;  // every day of every year passes: no mask to read
    if (day < first_day_ || day >= first_day_ + length_) load_day(day);
    const uint32_t i = static_cast<uint32_t>(day - first_day_);
    return ((*mask_)[i >> 6] >> (i & 63)) & 1u;
  }
  // The first passing day at or after `day`, or nothing when none comes before the last
  // supported day. After a whole 400-year cycle without one there is none ever: the calendar
  // repeats, and so do the masks.
  std::optional<int64_t> next_passing(int64_t day);
  // Writes the passing days of [first, last] (at most a year and a week apart), ascending,
  // to `out`, which has room for them; gives their number.
  uint32_t collect(int64_t first, int64_t last, int64_t* out);
  // Passing days in [first, last] (none when last < first); whole 400-year cycles are counted
  // once and multiplied.
  uint64_t count(int64_t first, int64_t last);
  // Passing days among first, first + step, first + 2 step, ... up to last.
  uint64_t count_stride(int64_t first, int64_t last, int64_t step);

  // The year holding the day next_passing() last gave, when any() (without a list no year is
  // ever loaded, and no period is empty).
  int64_t year() const { return year_; }

  std::size_t memory_bytes() const {
    return shapes_.capacity() * sizeof(shapes_[0]) + nth_.capacity() * sizeof(NWeekday);
  }

 private:
  using YearBits = std::array<uint64_t, 6>;         // bit i: day i of the year (from 0)
  void load_year(int64_t year, int64_t first_day);  // first_day: that of 1 January
  void load_day(int64_t day);                       // the year holding `day`
  uint32_t shape_of(int64_t year, int64_t first_day, uint32_t length) const;
  uint64_t cycle_days();
  void build_year(int64_t year, uint32_t length, uint32_t jan1_weekday, YearBits& mask) const;

  bool any_ = false;
  uint8_t week_start_;
  uint32_t months_ = 0;  // bit m: month m (1..12) allowed
  bool month_filter_ = false;
  uint32_t month_days_ = 0, month_days_from_end_ = 0;  // bit d: day d, or d-th from the end
  bool month_day_filter_ = false;
  YearBits year_days_{}, year_days_from_end_{};  // bit i: year day i + 1, or -(i + 1)
  bool year_day_filter_ = false;
  uint64_t week_numbers_ = 0, week_numbers_from_end_ = 0;  // bit w: week w, or -w
  bool week_number_filter_ = false;
  uint32_t every_weekday_ = 0;  // bit w: every weekday w (Monday = 0)
  bool weekday_filter_ = false;
  bool nth_in_month_ = false;  // ordinals count within the month, else within the year
  std::vector<NWeekday> nth_;  // entries with an ordinal, for MONTHLY and YEARLY only

  // The loaded year.
  int64_t year_ = 0;
  int64_t first_day_ = 0;           // day number of 1 January
  uint32_t length_ = 0;             // 365 or 366; 0 until a year is loaded
  bool year_empty_ = true;          // no day of it passes
  const YearBits* mask_ = nullptr;  // into shapes_
  uint32_t shape_ = 0;              // of the loaded year
  // Masks by year shape, 28 once the first is built (never resized again: mask_ points into
  // it); bit i of shapes_built_: shapes_[i] is built, of shapes_empty_: it has no day.
  std::vector<YearBits> shapes_;
  uint32_t shapes_built_ = 0;
  uint32_t shapes_empty_ = 0;
  std::array<uint16_t, 28> shape_days_{};  // passing days of each built shape
  uint64_t cycle_days_ = UINT64_MAX;       // passing days of 400 years, once counted
};

}  // namespace vorelane::expansion
