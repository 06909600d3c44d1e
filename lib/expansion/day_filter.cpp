/*
 * Turns a rule's day lists into bit sets once, then answers every day query from the mask of a
 * single loaded year. A query calls load_day, which leaves a year already loaded in place or has
 * load_year pick the mask of its shape, calling build_year the first time that shape is met. The
 * queries then scan or count the mask's words and step from year to year until the range ends.
 * They all share and move that loaded year, so its fields must be read again after any call that
 * may load another one. The counting methods shorten long ranges by multiplying whole calendar
 * cycles.
 */
#include "lib/expansion/day_filter.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

using Bits = std::array<uint64_t, 6>;

void set_bit(Bits& bits, uint32_t i) {
  bits[i >> 6] |= uint64_t{1} << (i & 63);
}

// Sets bits [from, to).
void set_range(Bits& bits, uint32_t from, uint32_t to) {
  while (from < to) {
    const uint32_t offset = from & 63;
    const uint32_t n = std::min(64 - offset, to - from);
    // A 64-bit value can't be shifted by 64, so a whole word gets its own case. For [60, 70) the
    // first pass sets the 4 top bits of word 0 and the second the 6 low bits of word 1.
    const uint64_t run = n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1);
    bits[from >> 6] |= run << offset;
    from += n;
  }
}

// First set bit at or after `from` below `end`, or `end`.
uint32_t find_bit(const Bits& bits, uint32_t from, uint32_t end) {
  while (from < end) {
    const uint64_t word = bits[from >> 6] >> (from & 63);
    // The bit found may lie past `end` in the same word, hence the min.
    if (word != 0) return std::min(end, from + static_cast<uint32_t>(std::countr_zero(word)));
    from = (from | 63) + 1;
  }
  return end;
}

// Day number of the first day of week 1 of `year`: the week (starting on `week_start`)
// holding at least four days of the year.
int64_t week_one_start(int64_t year, uint8_t week_start) {
  const int64_t jan1 = civil::days_from_civil(year, 1, 1);
  // Days from the start of the week to 1 January. Up to 3 leave four or more days of that week in
  // the year. With Monday weeks, 2021 begins on a Friday: 4 days in, so week 1 starts on 4
  // January.
  const int64_t into = (civil::weekday_from_days(jan1) + 7 - week_start) % 7;  // [0, 6]
  return into <= 3 ? jan1 - into : jan1 + 7 - into;
}

}  // namespace

// Relies on the ranges build_engine_rule has checked: the day and week values are used directly as
// shift counts and bit indexes.
DayFilter::DayFilter(const EngineRule& rule) : week_start_(static_cast<uint8_t>(rule.week_start)) {
  for (uint8_t m : rule.months)
    if (m >= 1 && m <= 12) months_ |= 1u << m;
  // Set from the list and not from the bits, so a list whose entries were all skipped admits no
  // day instead of every day.
  month_filter_ = !rule.months.empty();
  for (int8_t d : rule.month_days) {
    if (d > 0) month_days_ |= 1u << d;
    if (d < 0) month_days_from_end_ |= 1u << -d;
  }
  month_day_filter_ = !rule.month_days.empty();
  for (int16_t d : rule.year_days) {
    if (d > 0) set_bit(year_days_, static_cast<uint32_t>(d - 1));
    if (d < 0) set_bit(year_days_from_end_, static_cast<uint32_t>(-d - 1));
  }
  year_day_filter_ = !rule.year_days.empty();
  for (int8_t w : rule.week_numbers) {
    if (w > 0) week_numbers_ |= uint64_t{1} << w;
    if (w < 0) week_numbers_from_end_ |= uint64_t{1} << -w;
  }
  week_number_filter_ = !rule.week_numbers.empty();
  const bool ordinals = rule.frequency == Frequency::Monthly || rule.frequency == Frequency::Yearly;
  for (const NWeekday& w : rule.weekdays) {
    if (static_cast<int>(w.weekday) > 6) continue;  // not a weekday: matches no day
    if (w.n && ordinals)
      nth_.push_back(w);
    else
      every_weekday_ |= 1u << static_cast<int>(w.weekday);
  }
  weekday_filter_ = !rule.weekdays.empty();
  nth_in_month_ = rule.frequency == Frequency::Monthly || !rule.months.empty();
  any_ = month_filter_ || month_day_filter_ || year_day_filter_ || week_number_filter_ ||
         weekday_filter_;
}

void DayFilter::load_day(int64_t day) {
  if (length_ != 0 && first_day_ <= day && day < first_day_ + length_) return;
  // Expansion moves forward: the next year is the common case, known without a division.
  const int64_t next_first = first_day_ + length_;
  // The length test matters before the first load, when year_ and first_day_ are only their
  // initial zeros.
  if (length_ != 0 && next_first <= day && day < next_first + civil::days_in_year(year_ + 1)) {
    load_year(year_ + 1, next_first);
    return;
  }
  const int64_t year = civil::civil_from_days(day).year;
  load_year(year, civil::days_from_civil(year, 1, 1));
}

std::optional<int64_t> DayFilter::next_passing(int64_t day) {
  if (!any_) return day <= civil::kMaxDay ? std::optional<int64_t>(day) : std::nullopt;
  if (day > civil::kMaxDay) return std::nullopt;
  load_day(day);
  // `years` counts both the years loaded here and those the inner loop skips, so the two together
  // are bounded by a little over one calendar cycle.
  for (int years = 0; years <= 401; ++years) {
    if (!year_empty_) {
      const uint32_t at = find_bit(*mask_, static_cast<uint32_t>(day - first_day_), length_);
      if (at < length_) return first_day_ + at;
    }
    // On to the next year whose shape may have a day, passing over those known to have none
    // without loading them.
    int64_t year = year_ + 1;
    int64_t first = first_day_ + length_;
    for (;; ++years) {
      if (first > civil::kMaxDay || years > 401) return std::nullopt;
      const uint32_t length = civil::days_in_year(year);
      // An empty bit is set only once a shape is built, so a shape not yet seen counts as possible
      // and gets loaded.
      if (!((shapes_empty_ >> shape_of(year, first, length)) & 1u)) break;
      first += length;
      ++year;
    }
    load_year(year, first);
    day = first;
  }
  return std::nullopt;
}

uint32_t DayFilter::collect(int64_t first, int64_t last, int64_t* out) {
  uint32_t n = 0;
  if (!any_) {
    for (int64_t d = first; d <= last; ++d) out[n++] = d;
    return n;
  }
  while (first <= last) {
    load_day(first);
    const int64_t year_end = first_day_ + length_;
    if (!year_empty_) {
      // Exclusive index: the day after `last`, or the end of the year when the range runs on into
      // the next one.
      const uint32_t end = static_cast<uint32_t>(std::min(last + 1, year_end) - first_day_);
      for (uint32_t i = find_bit(*mask_, static_cast<uint32_t>(first - first_day_), end); i < end;
           i = find_bit(*mask_, i + 1, end))
        out[n++] = first_day_ + i;
    }
    first = year_end;
  }
  return n;
}

// [0, 28): the weekday of 1 January, the length, and with week numbers that of the year
// before, which decides where its last week ends.
uint32_t DayFilter::shape_of(int64_t year, int64_t first_day, uint32_t length) const {
  // For example 2025, a common year starting on a Wednesday, gives 2 * 2 + 0 = 4, and 18 with week
  // numbers because 2024 is a leap year.
  uint32_t shape = civil::weekday_from_days(first_day) * 2 + (length == 366 ? 1 : 0);
  if (week_number_filter_ && civil::days_in_year(year - 1) == 366) shape += 14;
  return shape;
}

void DayFilter::load_year(int64_t year, int64_t first_day) {
  year_ = year;
  // Must be set before build_year runs, which measures its week starts from first_day_.
  first_day_ = first_day;
  const uint32_t length = civil::days_in_year(year);
  length_ = length;
  const uint32_t jan1_weekday = civil::weekday_from_days(first_day_);
  const uint32_t shape = shape_of(year, first_day, length);
  if (!((shapes_built_ >> shape) & 1u)) {
    if (shapes_.empty()) shapes_.resize(28);
    YearBits& mask = shapes_[shape];
    build_year(year, length, jan1_weekday, mask);
    shapes_built_ |= 1u << shape;
    uint32_t days = 0;
    for (const uint64_t word : mask) days += static_cast<uint32_t>(std::popcount(word));
    shape_days_[shape] = static_cast<uint16_t>(days);
    if (std::all_of(mask.begin(), mask.end(), [](uint64_t w) { return w == 0; }))
      shapes_empty_ |= 1u << shape;
  }
  mask_ = &shapes_[shape];
  year_empty_ = (shapes_empty_ >> shape) & 1u;
  shape_ = shape;
}

uint64_t DayFilter::count(int64_t first, int64_t last) {
  if (last < first) return 0;
  if (!any_) return static_cast<uint64_t>(last - first + 1);
  uint64_t n = 0;
  while (first <= last) {
    load_day(first);
    const int64_t year_last = first_day_ + length_ - 1;
    if (first == first_day_ && last >= year_last) {
      // From 1 January on: whole cycles multiplied, whole years by their shape.
      if (last - first >= 3 * civil::kDaysPer400Years) {
        // One cycle fewer than fit is skipped, so what remains spans between one and two cycles
        // and this branch isn't taken twice. A difference of exactly 3 cycles skips 2.
        const int64_t cycles = (last - first) / civil::kDaysPer400Years - 1;
        n += static_cast<uint64_t>(cycles) * cycle_days();
        first += cycles * civil::kDaysPer400Years;  // 1 January again, 400 years on
        // The loaded year no longer holds `first`, and cycle_days may have moved it as well, so
        // the loop starts over with load_day.
        continue;
      }
      n += shape_days_[shape_];
    } else {
      const uint32_t lo = static_cast<uint32_t>(first - first_day_);
      const uint32_t hi = static_cast<uint32_t>(std::min(last, year_last) - first_day_);
      for (uint32_t i = lo; i <= hi;) {  // bits [lo, hi]
        const uint32_t word = i >> 6;
        const uint32_t top = std::min(hi, (word << 6) + 63);
        uint64_t bits = (*mask_)[word] >> (i & 63);
        const uint32_t width = top - i + 1;
        // Drops the bits above `hi`; a full word needs no mask, and shifting by 64 would be
        // undefined.
        if (width < 64) bits &= (uint64_t{1} << width) - 1;
        n += static_cast<uint64_t>(std::popcount(bits));
        i = top + 1;
      }
    }
    first = year_last + 1;
  }
  return n;
}

// Passing days of 400 years: the same for every run of 400 (the calendar repeats).
uint64_t DayFilter::cycle_days() {
  // UINT64_MAX stands for not counted yet; a real count can't exceed the days in 400 years.
  // Counting leaves 2399 as the loaded year.
  if (cycle_days_ != UINT64_MAX) return cycle_days_;
  uint64_t n = 0;
  int64_t first = civil::days_from_civil(2000, 1, 1);
  for (int64_t year = 2000; year < 2400; ++year) {
    load_year(year, first);
    n += shape_days_[shape_];
    first += length_;
  }
  cycle_days_ = n;
  return n;
}

// `step` must be positive, since it divides the span.
uint64_t DayFilter::count_stride(int64_t first, int64_t last, int64_t step) {
  if (last < first) return 0;
  if (step == 1) return count(first, last);
  const int64_t steps = (last - first) / step + 1;  // days on the stride
  // A step of 7 gives 20871 steps per block, as 400 years are a whole number of weeks; a step of 2
  // gives 146097.
  if (!any_) return static_cast<uint64_t>(steps);
  // The stride meets the calendar the same way every lcm(step, 400 years) days.
  const int64_t block = std::lcm(step, civil::kDaysPer400Years) / step;  // steps per block
  const auto walk = [this, step](int64_t day, int64_t count) {
    uint64_t n = 0;
    for (int64_t i = 0; i < count; ++i, day += step) n += passes(day) ? 1u : 0u;
    return n;
  };
  if (steps >= 3 * block) {
    // The first block is walked once and stands for `blocks` of them; the second walk covers the
    // rest, at least one block and less than two.
    const int64_t blocks = steps / block - 1;
    const uint64_t one = walk(first, block);
    return one * static_cast<uint64_t>(blocks) +
           walk(first + blocks * block * step, steps - blocks * block);
  }
  return walk(first, steps);
}

void DayFilter::build_year(int64_t year, uint32_t len, uint32_t jan1_weekday,
                           YearBits& mask) const {
  mask.fill(0);
  set_range(mask, 0, len);
  std::array<uint32_t, 13> month_start{};  // day of the year (from 0) of each 1st; [12]: len
  for (uint32_t m = 1; m <= 12; ++m)
    month_start[m] = month_start[m - 1] + civil::days_in_month(year, m);
  const auto weekday_of = [&](uint32_t i) { return (jan1_weekday + i) % 7; };
  const auto intersect = [&](const Bits& filter) {
    for (size_t w = 0; w < mask.size(); ++w) mask[w] &= filter[w];
  };

  if (month_filter_) {
    Bits f{};
    for (uint32_t m = 1; m <= 12; ++m)
      if ((months_ >> m) & 1u) set_range(f, month_start[m - 1], month_start[m]);
    intersect(f);
  }
  if (month_day_filter_) {
    Bits f{};
    for (uint32_t m = 1; m <= 12; ++m) {
      if (month_filter_ && !((months_ >> m) & 1u)) continue;  // excluded anyway
      const uint32_t first = month_start[m - 1], dim = month_start[m] - first;
      for (uint32_t bits = month_days_; bits != 0; bits &= bits - 1) {
        const uint32_t d = static_cast<uint32_t>(std::countr_zero(bits));
        // Months too short for the day get no bit: 31 adds nothing in April.
        if (d <= dim) set_bit(f, first + d - 1);
      }
      for (uint32_t bits = month_days_from_end_; bits != 0; bits &= bits - 1) {
        const uint32_t d = static_cast<uint32_t>(std::countr_zero(bits));
        if (d <= dim) set_bit(f, first + dim - d);
      }
    }
    intersect(f);
  }
  if (year_day_filter_) {
    Bits f{};
    // Stopping at `len` drops day 366, and -366 below, in a common year; for the latter len - 1 -
    // i would otherwise wrap around.
    for (uint32_t i = find_bit(year_days_, 0, len); i < len; i = find_bit(year_days_, i + 1, len))
      set_bit(f, i);
    for (uint32_t i = find_bit(year_days_from_end_, 0, len); i < len;
         i = find_bit(year_days_from_end_, i + 1, len))
      set_bit(f, len - 1 - i);
    intersect(f);
  }
  if (weekday_filter_) {
    Bits f{};
    for (uint32_t w = 0; w < 7; ++w)
      if ((every_weekday_ >> w) & 1u)
        for (uint32_t i = (w + 7 - jan1_weekday) % 7; i < len; i += 7) set_bit(f, i);
    // The n-th weekday of each scope: every month, or the whole year.
    const uint32_t scopes = nth_.empty() ? 0 : nth_in_month_ ? 12 : 1;
    for (uint32_t sc = 0; sc < scopes; ++sc) {
      const uint32_t begin = nth_in_month_ ? month_start[sc] : 0;
      const uint32_t end = nth_in_month_ ? month_start[sc + 1] : len;
      for (const NWeekday& e : nth_) {
        const uint32_t w = static_cast<uint32_t>(e.weekday);
        const int64_t n = *e.n;
        const int64_t first = begin + (w + 7 - weekday_of(begin)) % 7;
        const int64_t last = end - 1 - (weekday_of(end - 1) + 7 - w) % 7;
        // For the last Friday of February 2024 the month is [31, 60) and day 59 is a Thursday, so
        // `last` is 59 - 6 = 53, the 23rd. A fifth Friday would be 32 + 28 = 60, outside the
        // month, and sets nothing.
        const int64_t at = n > 0 ? first + (n - 1) * 7 : n < 0 ? last + (n + 1) * 7 : -1;
        if (at >= begin && at < end) set_bit(f, static_cast<uint32_t>(at));
      }
    }
    intersect(f);
  }
  if (week_number_filter_) {
    Bits f{};
    const int64_t w1_prev = week_one_start(year - 1, week_start_) - first_day_;
    const int64_t w1 = week_one_start(year, week_start_) - first_day_;  // [-3, 3]
    const int64_t w1_next = week_one_start(year + 1, week_start_) - first_day_;
    const auto mark = [&](int64_t from, int64_t to) {
      from = std::max<int64_t>(from, 0);
      to = std::min<int64_t>(to, len);
      if (from < to) set_range(f, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
    };
    const int64_t weeks_prev = (w1 - w1_prev) / 7;
    // Days before week 1 carry the number of the previous year's last week, which is also its -1.
    // For 2021 with Monday weeks, w1 is 3 and w1_prev -368, giving week 53 for 1 to 3 January.
    if (((week_numbers_ >> weeks_prev) & 1u) || (week_numbers_from_end_ & 2u)) mark(0, w1);
    const int64_t weeks = (w1_next - w1) / 7;  // 52 or 53
    // Counted from the end, the last week is 1 and the first is `weeks`. Weeks reaching over
    // either end of the year are cut by `mark`.
    for (int64_t number = 1; number <= weeks; ++number)
      if (((week_numbers_ >> number) & 1u) ||
          ((week_numbers_from_end_ >> (weeks + 1 - number)) & 1u))
        mark(w1 + (number - 1) * 7, w1 + number * 7);
    // In 2024 with Monday weeks w1_next is 364, so 30 and 31 December match week 1. When the next
    // week 1 starts in the next year, the range is empty.
    if (week_numbers_ & 2u) mark(w1_next, len);
    intersect(f);
  }
}

}  // namespace vorelane::expansion
