#include "lib/expansion/rule_iterator.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

using civil::floor_div;
using civil::kSecondsPerDay;

constexpr int64_t kCycleDays = 146097;  // 400 Gregorian years, a whole number of weeks
constexpr int64_t kMaxDay = civil::days_from_civil(kMaxYear, 12, 31);
constexpr int64_t kMaxWall = (kMaxDay + 1) * kSecondsPerDay - 1;
constexpr size_t kChunk = 1024;  // >= the most BYSETPOS values a rule can hold (733)
// Periods with few candidates are resolved several at a time, so that the search for the next
// period and the delivery bound are paid once per run rather than once per occurrence. Runs
// start short and double, so that a query for a few occurrences resolves few more.
constexpr size_t kRunAhead = 64;
constexpr size_t kFirstRun = 1;
constexpr int64_t kUnitSeconds[7] = {0, 0, 0, 0, 3600, 60, 1};

bool is_fine(Frequency f) {
  return f >= Frequency::Hourly;
}

int64_t ceil_div(int64_t a, int64_t b) {
  return -floor_div(-a, b);
}  // b > 0

bool test_bit(const std::array<uint64_t, 6>& bits, uint32_t i) {
  return (bits[i >> 6] >> (i & 63)) & 1u;
}
void set_bit(std::array<uint64_t, 6>& bits, uint32_t i) {
  bits[i >> 6] |= uint64_t{1} << (i & 63);
}

// Sets bits [from, to).
void set_range(std::array<uint64_t, 6>& bits, uint32_t from, uint32_t to) {
  while (from < to) {
    const uint32_t offset = from & 63;
    const uint32_t n = std::min(64 - offset, to - from);
    const uint64_t run = n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1);
    bits[from >> 6] |= run << offset;
    from += n;
  }
}

// First set bit at or after `from` below `end`, or `end`.
uint32_t find_bit(const std::array<uint64_t, 6>& bits, uint32_t from, uint32_t end) {
  while (from < end) {
    const uint64_t word = bits[from >> 6] >> (from & 63);
    if (word != 0) return std::min(end, from + static_cast<uint32_t>(std::countr_zero(word)));
    from = (from | 63) + 1;
  }
  return end;
}

// Next set bit strictly above `from` in a mask of at most 64 bits, or -1.
int next_bit_above(uint64_t mask, int from) {
  if (from >= 63) return -1;
  const uint64_t rest = mask >> (from + 1);
  return rest == 0 ? -1 : from + 1 + std::countr_zero(rest);
}

// Day number of the first day of week 1 of `year`: the week (starting on `week_start`)
// holding at least four days of the year.
int64_t week_one_start(int64_t year, uint8_t week_start) {
  const int64_t jan1 = civil::days_from_civil(year, 1, 1);
  const int64_t into = (civil::weekday_from_days(jan1) + 7 - week_start) % 7;  // [0, 6]
  return into <= 3 ? jan1 - into : jan1 + 7 - into;
}

}  // namespace

Occurrence WallResolver::resolve(int64_t wall) {
  if (lo_ <= wall && wall < hi_) return {wall - off_, off_};
  const tzdb::LocalInfo info = zone_.lookup_local(wall);
  if (info.kind == tzdb::LocalKind::unique) {
    // Building the cache costs several lookups: worth it for the first lookup and for those
    // close to the one before, not for sparse ones (a yearly series would never hit it).
    constexpr int64_t kNear = 100 * kSecondsPerDay;
    const bool near =
        last_miss_ == INT64_MIN || (wall - last_miss_ < kNear && last_miss_ - wall < kNear);
    last_miss_ = wall;
    if (near) remember(wall, info.before);
    return {wall - info.before, info.before};
  }
  const int64_t midnight = floor_div(wall, kSecondsPerDay) * kSecondsPerDay;
  int64_t instant;
  if (lo_ <= midnight && midnight < hi_) {
    instant = wall - off_;
  } else {
    const tzdb::LocalInfo at_midnight = zone_.lookup_local(midnight);
    instant = at_midnight.kind == tzdb::LocalKind::unique ? wall - at_midnight.before
                                                          : wall - info.before;
  }
  return {instant, zone_.offset_at(instant)};
}

int64_t WallResolver::next_steady_wall(int64_t wall) {
  // Wall times differ from their instants by under a day, so four days around `wall`, read as
  // an instant, hold every transition within three days of the instants near it.
  constexpr int64_t kAround = 4 * kSecondsPerDay;
  for (int tries = 0; tries < 64 && wall < INT64_MAX - 2 * kAround; ++tries) {
    scratch_.clear();
    zone_.transitions_between(wall - kAround, wall + kAround, scratch_);
    if (scratch_.empty()) return wall;
    wall = scratch_.back().at + kAround + 1;
  }
  return INT64_MAX;
}

int32_t WallResolver::lowest_offset_near(int64_t utc) {
  // A candidate's instant is its wall time less an offset in force within a day of it.
  constexpr int64_t kAround = 3 * kSecondsPerDay;
  int32_t low = zone_.offset_at(utc - kAround);
  scratch_.clear();
  zone_.transitions_between(utc - kAround, utc + kAround, scratch_);
  for (const tzdb::Transition& t : scratch_) low = std::min(low, t.offset);
  return low;
}

int32_t WallResolver::highest_offset_from(int64_t wall) {
  // Inside a stretch of unique local time reaching two days on, every wall time resolves at
  // off_; past those two days, wall minus any real offset (under a day) is later anyway.
  if (lo_ <= wall && wall < hi_ - 2 * kSecondsPerDay) return off_;
  if (high_from_ <= wall && wall < high_to_) return high_;
  // Wall times up to 36 h on resolve with offsets in force within about two days of them
  // (at their instant, at their day's midnight, or just before their transition); the
  // window answers for a whole day of `wall` values at once.
  constexpr int64_t kAround = 3 * kSecondsPerDay;
  int32_t high = zone_.offset_at(wall - kAround);
  scratch_.clear();
  zone_.transitions_between(wall - kAround, wall + kAround + kSecondsPerDay, scratch_);
  for (const tzdb::Transition& t : scratch_) high = std::max(high, t.offset);
  high_from_ = wall;
  high_to_ = wall + kSecondsPerDay;
  high_ = high;
  return high;
}

void WallResolver::remember(int64_t wall, int32_t offset) {
  // Offsets differ by far less than this window, so local times inside it that are not
  // claimed by a neighbouring transition occur once.
  constexpr int64_t kWindow = 200 * kSecondsPerDay;
  const int64_t utc = wall - offset;
  scratch_.clear();
  zone_.transitions_between(utc - kWindow, utc + kWindow, scratch_);
  size_t after = 0;  // first transition later than utc
  while (after < scratch_.size() && scratch_[after].at <= utc) ++after;
  int64_t lo = utc - kWindow + offset + kSecondsPerDay;
  int64_t hi = utc + kWindow + offset - kSecondsPerDay;
  if (after > 0) {
    const tzdb::Transition& p = scratch_[after - 1];
    const int32_t before = after >= 2 ? scratch_[after - 2].offset : zone_.offset_at(p.at - 1);
    lo = p.at + std::max(offset, before);
  }
  if (after < scratch_.size()) hi = scratch_[after].at + std::min(offset, scratch_[after].offset);
  if (lo <= wall && wall < hi) {
    lo_ = lo;
    hi_ = hi;
    off_ = offset;
  } else {
    lo_ = 1;
    hi_ = 0;
  }
}

RuleIterator::RuleIterator(const EngineRule& rule)
    : freq_(rule.frequency),
      until_(rule.until ? *rule.until : INT64_MAX),
      start_instant_(rule.start.instant),
      remaining_(rule.count),
      week_start_(static_cast<uint8_t>(rule.week_start)),
      resolver_(rule.start.zone),
      min_instant_(rule.start.instant) {
  compile(rule);
  if (rule.interval == 0 || (remaining_ && *remaining_ == 0)) ended_ = true;
  if (!ended_ && is_fine(freq_) && !reachable_time_exists()) ended_ = true;
  one_per_day_ = freq_ == Frequency::Daily && !any_day_filter_ && set_positions_.empty() &&
                 pnh_ * pnm_ * pns_ == 1;
  // DAILY and finer periods all have the same number of candidates: a BYSETPOS that picks
  // none of them picks none ever.
  if (!ended_ && freq_ >= Frequency::Daily && !set_positions_.empty()) {
    nd_ = 1;
    total_ = uint64_t{pnh_} * pnm_ * pns_;
    ended_ = !select_positions();
    nd_ = 0;
    total_ = 0;
    selected_.clear();
  }
}

void RuleIterator::compile(const EngineRule& rule) {
  for (uint8_t m : rule.months)
    if (m >= 1 && m <= 12) month_mask_ |= 1u << m;
  month_filter_ = !rule.months.empty();
  for (int8_t d : rule.month_days) {
    if (d > 0) month_day_pos_ |= 1u << d;
    if (d < 0) month_day_neg_ |= 1u << -d;
  }
  month_day_filter_ = !rule.month_days.empty();
  for (int16_t d : rule.year_days) {
    if (d > 0) set_bit(year_day_pos_, static_cast<uint32_t>(d - 1));
    if (d < 0) set_bit(year_day_neg_, static_cast<uint32_t>(-d - 1));
  }
  year_day_filter_ = !rule.year_days.empty();
  for (int8_t w : rule.week_numbers) {
    if (w > 0) week_no_pos_ |= uint64_t{1} << w;
    if (w < 0) week_no_neg_ |= uint64_t{1} << -w;
  }
  week_no_filter_ = !rule.week_numbers.empty();
  // Ordinals count only for MONTHLY and YEARLY; finer rules read an entry as every weekday.
  const bool ordinals = freq_ == Frequency::Monthly || freq_ == Frequency::Yearly;
  for (const NWeekday& w : rule.weekdays) {
    if (static_cast<int>(w.weekday) > 6) continue;  // not a weekday: matches no day
    if (w.n && ordinals)
      nth_.push_back(w);
    else
      plain_weekdays_ |= 1u << static_cast<int>(w.weekday);
  }
  weekday_filter_ = !rule.weekdays.empty();
  nth_in_month_ = freq_ == Frequency::Monthly || !rule.months.empty();
  any_day_filter_ =
      month_filter_ || month_day_filter_ || year_day_filter_ || week_no_filter_ || weekday_filter_;

  for (uint8_t h : rule.hours) {
    hours_[nh_++] = h;
    hour_mask_ |= 1u << h;
  }
  for (uint8_t m : rule.minutes) {
    minutes_[nm_++] = m;
    minute_mask_ |= uint64_t{1} << m;
  }
  for (uint8_t s : rule.seconds) {
    seconds_[ns_++] = s;
    second_mask_ |= uint64_t{1} << s;
  }
  set_positions_ = rule.set_positions;

  // Period lists: coarse periods expand all three; a fine period fixes its own unit and the
  // units above it (filtered by the masks instead).
  ph_ = hours_.data();
  pnh_ = nh_;
  pm_ = minutes_.data();
  pnm_ = nm_;
  ps_ = seconds_.data();
  pns_ = ns_;
  if (freq_ >= Frequency::Hourly) ph_ = &fixed_[0], pnh_ = 1;
  if (freq_ >= Frequency::Minutely) pm_ = &fixed_[1], pnm_ = 1;
  if (freq_ >= Frequency::Secondly) ps_ = &fixed_[2], pns_ = 1;

  const int64_t interval = rule.interval;
  const int64_t wall = rule.start_wall;  // as written: the first period is the written one
  const int64_t day = floor_div(wall, kSecondsPerDay);
  const civil::Date date = civil::civil_from_days(day);
  switch (freq_) {
    case Frequency::Yearly:
      origin_ = date.year;
      step_ = interval;
      cycle_ = 400 / std::gcd(uint64_t{400}, static_cast<uint64_t>(std::max<int64_t>(interval, 1)));
      break;
    case Frequency::Monthly:
      origin_ = date.year * 12 + date.month - 1;
      step_ = interval;
      cycle_ =
          4800 / std::gcd(uint64_t{4800}, static_cast<uint64_t>(std::max<int64_t>(interval, 1)));
      break;
    case Frequency::Weekly:
      origin_ = day - (civil::weekday_from_days(day) + 7 - week_start_) % 7;
      step_ = 7 * interval;
      cycle_ = (kCycleDays / 7) / std::gcd(uint64_t{kCycleDays / 7},
                                           static_cast<uint64_t>(std::max<int64_t>(interval, 1)));
      break;
    case Frequency::Daily:
      origin_ = day;
      step_ = interval;
      cycle_ = kCycleDays / std::gcd(uint64_t{kCycleDays},
                                     static_cast<uint64_t>(std::max<int64_t>(interval, 1)));
      break;
    default: {
      const int64_t unit = kUnitSeconds[static_cast<int>(freq_)];
      origin_ = floor_div(wall, unit) * unit;
      step_ = std::max<int64_t>(interval, 1) * unit;
      const uint64_t calendar = static_cast<uint64_t>(kCycleDays * kSecondsPerDay);
      const uint64_t s = static_cast<uint64_t>(step_);
      cycle_ = s / std::gcd(s, calendar) * calendar;  // lcm: fits, s < 2^28, calendar < 2^34
      break;
    }
  }
}

// Fine periods start at origin_ + k * step_. Their times of day are those congruent to the
// origin modulo g = gcd(step, 1 day); some allowed time of day must be among them.
bool RuleIterator::reachable_time_exists() const {
  const int64_t g = std::gcd(step_, kSecondsPerDay);
  const int64_t r = civil::floor_mod(origin_, g);
  const bool by_minute = freq_ >= Frequency::Minutely;
  const bool by_second = freq_ >= Frequency::Secondly;
  for (int h = 0; h < 24; ++h) {
    if (nh_ != 0 && !((hour_mask_ >> h) & 1u)) continue;
    for (int m = 0; m < (by_minute ? 60 : 1); ++m) {
      if (by_minute && nm_ != 0 && !((minute_mask_ >> m) & 1u)) continue;
      for (int s = 0; s < (by_second ? 60 : 1); ++s) {
        if (by_second && ns_ != 0 && !((second_mask_ >> s) & 1u)) continue;
        if ((h * 3600 + m * 60 + s) % g == r) return true;
      }
    }
  }
  return false;
}

// Each filter is a bit set over the days of the year; the year's mask is their intersection.
// A year's mask depends only on its length, the weekday of 1 January and, for week numbers,
// the length of the year before; so each shape is built once and copied afterwards.
void RuleIterator::load_year(int64_t year) {
  mask_year_ = year;
  mask_first_day_ = civil::days_from_civil(year, 1, 1);
  const uint32_t len = civil::days_in_year(year);
  mask_length_ = len;
  if (!any_day_filter_) {
    mask_.fill(0);
    set_range(mask_, 0, len);
    return;
  }
  const uint32_t jan1_weekday = civil::weekday_from_days(mask_first_day_);
  uint32_t shape = jan1_weekday * 2 + (len == 366 ? 1 : 0);
  if (week_no_filter_ && civil::days_in_year(year - 1) == 366) shape += 14;
  if ((shapes_built_ >> shape) & 1u) {
    mask_ = shape_masks_[shape];
    return;
  }
  build_year_mask(year, len, jan1_weekday);
  if (shape_masks_.empty()) shape_masks_.resize(28);
  shape_masks_[shape] = mask_;
  shapes_built_ |= 1u << shape;
}

void RuleIterator::build_year_mask(int64_t year, uint32_t len, uint32_t jan1_weekday) {
  mask_.fill(0);
  set_range(mask_, 0, len);
  std::array<uint32_t, 13> month_start{};  // day of the year (from 0) of each 1st; [12]: len
  for (uint32_t m = 1; m <= 12; ++m)
    month_start[m] = month_start[m - 1] + civil::days_in_month(year, m);
  const auto weekday_of = [&](uint32_t i) { return (jan1_weekday + i) % 7; };
  const auto intersect = [&](const std::array<uint64_t, 6>& filter) {
    for (size_t w = 0; w < mask_.size(); ++w) mask_[w] &= filter[w];
  };

  if (month_filter_) {
    std::array<uint64_t, 6> f{};
    for (uint32_t m = 1; m <= 12; ++m)
      if ((month_mask_ >> m) & 1u) set_range(f, month_start[m - 1], month_start[m]);
    intersect(f);
  }
  if (month_day_filter_) {
    std::array<uint64_t, 6> f{};
    for (uint32_t m = 1; m <= 12; ++m) {
      if (month_filter_ && !((month_mask_ >> m) & 1u)) continue;  // excluded anyway
      const uint32_t first = month_start[m - 1], dim = month_start[m] - first;
      for (uint32_t bits = month_day_pos_; bits != 0; bits &= bits - 1) {
        const uint32_t d = static_cast<uint32_t>(std::countr_zero(bits));
        if (d <= dim) set_bit(f, first + d - 1);
      }
      for (uint32_t bits = month_day_neg_; bits != 0; bits &= bits - 1) {
        const uint32_t d = static_cast<uint32_t>(std::countr_zero(bits));
        if (d <= dim) set_bit(f, first + dim - d);
      }
    }
    intersect(f);
  }
  if (year_day_filter_) {
    std::array<uint64_t, 6> f{};
    for (uint32_t i = find_bit(year_day_pos_, 0, len); i < len;
         i = find_bit(year_day_pos_, i + 1, len))
      set_bit(f, i);
    for (uint32_t i = find_bit(year_day_neg_, 0, len); i < len;
         i = find_bit(year_day_neg_, i + 1, len))
      set_bit(f, len - 1 - i);
    intersect(f);
  }
  if (weekday_filter_) {
    std::array<uint64_t, 6> f{};
    for (uint32_t w = 0; w < 7; ++w)
      if ((plain_weekdays_ >> w) & 1u)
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
        const int64_t at = n > 0 ? first + (n - 1) * 7 : n < 0 ? last + (n + 1) * 7 : -1;
        if (at >= begin && at < end) set_bit(f, static_cast<uint32_t>(at));
      }
    }
    intersect(f);
  }
  if (week_no_filter_) {
    // Days before week 1 belong to the last week of the year before (its number, or -1);
    // days from the next year's week 1 on match only a week number of 1: counted from the
    // end, they would belong to the next year's period, not to this one.
    std::array<uint64_t, 6> f{};
    const int64_t w1_prev = week_one_start(year - 1, week_start_) - mask_first_day_;
    const int64_t w1 = week_one_start(year, week_start_) - mask_first_day_;  // [-3, 3]
    const int64_t w1_next = week_one_start(year + 1, week_start_) - mask_first_day_;
    const auto mark = [&](int64_t from, int64_t to) {
      from = std::max<int64_t>(from, 0);
      to = std::min<int64_t>(to, len);
      if (from < to) set_range(f, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
    };
    const int64_t weeks_prev = (w1 - w1_prev) / 7;
    if (((week_no_pos_ >> weeks_prev) & 1u) || (week_no_neg_ & 2u)) mark(0, w1);
    const int64_t weeks = (w1_next - w1) / 7;  // 52 or 53
    for (int64_t number = 1; number <= weeks; ++number)
      if (((week_no_pos_ >> number) & 1u) || ((week_no_neg_ >> (weeks + 1 - number)) & 1u))
        mark(w1 + (number - 1) * 7, w1 + number * 7);
    if (week_no_pos_ & 2u) mark(w1_next, len);
    intersect(f);
  }
}

bool RuleIterator::day_passes(int64_t day) {
  if (!any_day_filter_) return true;  // every day of every year passes: no mask to read
  if (day < mask_first_day_ || day >= mask_first_day_ + mask_length_ || mask_year_ == INT64_MIN)
    load_year(civil::civil_from_days(day).year);
  return test_bit(mask_, static_cast<uint32_t>(day - mask_first_day_));
}

std::optional<int64_t> RuleIterator::next_passing_day(int64_t day) {
  if (!any_day_filter_) return day <= kMaxDay ? std::optional<int64_t>(day) : std::nullopt;
  // The calendar repeats after 400 years: so many years without a passing day mean never.
  for (int years = 0; years <= 401; ++years) {
    if (day > kMaxDay) return std::nullopt;
    if (day < mask_first_day_ || day >= mask_first_day_ + mask_length_ || mask_year_ == INT64_MIN)
      load_year(civil::civil_from_days(day).year);
    const uint32_t at = find_bit(mask_, static_cast<uint32_t>(day - mask_first_day_), mask_length_);
    if (at < mask_length_) return mask_first_day_ + at;
    day = mask_first_day_ + mask_length_;
  }
  return std::nullopt;
}

// Candidate days of coarse period k. `next_k` is where to look next after an empty one.
RuleIterator::Step RuleIterator::setup_period(int64_t k, int64_t& next_k) {
  nd_ = 0;
  next_k = k + 1;
  switch (freq_) {
    case Frequency::Yearly: {
      const int64_t year = origin_ + k * step_;
      if (year > kMaxYear) return Step::end;
      if (year != mask_year_) load_year(year);
      for (uint32_t i = find_bit(mask_, 0, mask_length_); i < mask_length_;
           i = find_bit(mask_, i + 1, mask_length_))
        days_[nd_++] = mask_first_day_ + i;
      break;
    }
    case Frequency::Monthly: {
      const int64_t index = origin_ + k * step_;
      const int64_t year = floor_div(index, 12);
      const uint32_t month = static_cast<uint32_t>(index - year * 12) + 1;
      if (year > kMaxYear) return Step::end;
      if (month_filter_ && !((month_mask_ >> month) & 1u)) return Step::empty;
      if (year != mask_year_) load_year(year);
      const uint32_t first =
          static_cast<uint32_t>(civil::days_from_civil(year, month, 1) - mask_first_day_);
      const uint32_t end = first + civil::days_in_month(year, month);
      for (uint32_t i = find_bit(mask_, first, end); i < end; i = find_bit(mask_, i + 1, end))
        days_[nd_++] = mask_first_day_ + i;
      break;
    }
    case Frequency::Weekly: {
      const int64_t first = origin_ + k * step_;
      if (first > kMaxDay) return Step::end;
      const int64_t last = std::min(first + 6, kMaxDay);
      if (any_day_filter_) {
        if (first < mask_first_day_ || first >= mask_first_day_ + mask_length_ ||
            mask_year_ == INT64_MIN)
          load_year(civil::civil_from_days(first).year);
        if (last < mask_first_day_ + mask_length_) {
          // The whole week lies in the loaded year: read its seven bits at once.
          const uint32_t at = static_cast<uint32_t>(first - mask_first_day_);
          const uint32_t shift = at & 63;
          uint64_t bits = mask_[at >> 6] >> shift;
          if (shift > 57) bits |= mask_[(at >> 6) + 1] << (64 - shift);
          bits &= (uint64_t{2} << (last - first)) - 1;
          for (; bits != 0; bits &= bits - 1) days_[nd_++] = first + std::countr_zero(bits);
          break;
        }
      }
      for (int64_t d = first; d <= last; ++d)
        if (day_passes(d)) days_[nd_++] = d;
      break;
    }
    default: {  // DAILY
      const int64_t d = origin_ + k * step_;
      if (d > kMaxDay) return Step::end;
      if (!day_passes(d)) {
        const std::optional<int64_t> next = next_passing_day(d + 1);
        if (!next) return Step::end;
        next_k = ceil_div(*next - origin_, step_);
        return Step::empty;
      }
      days_[nd_++] = d;
      break;
    }
  }
  if (nd_ == 0) return Step::empty;
  total_ = uint64_t{nd_} * pnh_ * pnm_ * pns_;
  return Step::found;
}

// Smallest fine period index >= k whose day and time of day pass the filters.
RuleIterator::Step RuleIterator::search_fine(int64_t& k) {
  const int64_t first = origin_ + k * step_;
  for (uint64_t budget = kSearchBudget; budget > 0; --budget) {
    const int64_t t = origin_ + k * step_;
    if (t > kMaxWall || static_cast<uint64_t>(t - first) > cycle_) return Step::end;
    const int64_t day = floor_div(t, kSecondsPerDay);
    int64_t target = -1;  // a later wall time no allowed period precedes
    if (!day_passes(day)) {
      const std::optional<int64_t> next = next_passing_day(day + 1);
      if (!next) return Step::end;
      target = *next * kSecondsPerDay;
    } else {
      const int64_t tod = t - day * kSecondsPerDay;
      const int h = static_cast<int>(tod / 3600);
      const int m = static_cast<int>(tod / 60 % 60);
      const int s = static_cast<int>(tod % 60);
      const int64_t day_start = day * kSecondsPerDay;
      if (nh_ != 0 && !((hour_mask_ >> h) & 1u)) {
        const int nh = next_bit_above(hour_mask_, h);
        target = nh < 0 ? day_start + kSecondsPerDay : day_start + nh * 3600;
      } else if (freq_ >= Frequency::Minutely && nm_ != 0 && !((minute_mask_ >> m) & 1u)) {
        const int nm = next_bit_above(minute_mask_, m);
        target = day_start + h * 3600 + (nm < 0 ? 3600 : nm * 60);
      } else if (freq_ == Frequency::Secondly && ns_ != 0 && !((second_mask_ >> s) & 1u)) {
        const int ns = next_bit_above(second_mask_, s);
        target = day_start + h * 3600 + m * 60 + (ns < 0 ? 60 : ns);
      } else {
        fixed_[0] = static_cast<uint8_t>(h);
        fixed_[1] = static_cast<uint8_t>(m);
        fixed_[2] = static_cast<uint8_t>(s);
        days_[0] = day;
        nd_ = 1;
        total_ = uint64_t{pnh_} * pnm_ * pns_;
        return Step::found;
      }
    }
    k = ceil_div(target - origin_, step_);
  }
  return Step::fail;
}

// Moves to the next period with candidates; k_ then names the one after it.
bool RuleIterator::advance_period() {
  cursor_ = 0;
  selected_.clear();
  if (is_fine(freq_)) {
    for (;;) {
      int64_t k = k_;
      const Step step = search_fine(k);
      if (step == Step::fail) failed_ = true;
      if (step != Step::found) return false;
      if (origin_ + k * step_ >= cover_from_) {
        if (apply_cover(k)) return false;
        if (k_ > k) continue;  // skipped ahead: search again from there
      }
      k_ = k + 1;
      return set_positions_.empty() || select_positions();
    }
  }
  // At most cycle_ + 1 (<= 146098) periods: past a whole cycle without candidates there are
  // none ever (see the header).
  int64_t run_start = k_;
  for (;;) {
    if (static_cast<uint64_t>(k_ - run_start) > cycle_) return false;
    if (cover_from_ != INT64_MAX) {
      const std::optional<int64_t> wall = period_start_wall(k_);
      if (wall && *wall >= cover_from_) {
        const int64_t before = k_;
        if (apply_cover(k_)) return false;
        if (k_ != before) run_start = k_;
      }
    }
    int64_t next_k = k_ + 1;
    const Step step = setup_period(k_, next_k);
    if (step == Step::end) return false;
    k_ = next_k;
    if (step == Step::found && (set_positions_.empty() || select_positions())) return true;
  }
}

// Period k starts at or after cover_from_. True: nothing but covered candidates is left, the
// rule ends. Otherwise k_ has moved to the first period that may hold an uncovered candidate
// (no earlier than k), and the cover is spent.
bool RuleIterator::apply_cover(int64_t k) {
  if (cover_through_ == INT64_MAX) return true;
  const int64_t resume = cover_through_ + 1;
  cover_from_ = INT64_MAX;
  // As in seek: a candidate landing at `resume` or later has a wall time of at least resume
  // plus the smallest offset in force around it; every period before that one lands earlier.
  k_ = std::max(k, period_of_wall(resume + resolver_.lowest_offset_near(resume)));
  return false;
}

void RuleIterator::cover(int64_t from_wall, int64_t through_instant) {
  if (ended_) return;
  if (through_instant >= until_) through_instant = INT64_MAX;  // all that is left is covered
  if (through_instant == INT64_MAX) {
    if (from_wall == INT64_MIN) {
      ended_ = true;
      return;
    }
    // COUNT counts in instant order: stopping where a dropped candidate could land before a
    // kept one would let the kept one take its place in the count.
    cover_from_ = remaining_ ? resolver_.next_steady_wall(from_wall) : from_wall;
    cover_through_ = INT64_MAX;
    return;
  }
  if (remaining_) return;
  cover_from_ = from_wall;
  cover_through_ = through_instant;
}

bool RuleIterator::select_positions() {
  // The choice depends on the number of candidates alone, which rarely changes from one
  // period to the next (never for DAILY and finer).
  if (total_ == selection_total_) {
    selected_ = selection_;
    return !selected_.empty();
  }
  selected_.clear();
  const int64_t n = static_cast<int64_t>(total_);
  for (int32_t p : set_positions_) {
    const int64_t index = p > 0 ? p - 1 : n + p;
    if (index >= 0 && index < n) selected_.push_back(static_cast<uint64_t>(index));
  }
  std::sort(selected_.begin(), selected_.end());  // set positions are unique: so are indices
  selection_ = selected_;
  selection_total_ = total_;
  return !selected_.empty();
}

int64_t RuleIterator::wall_of_candidate(uint64_t index64) const {
  // A period holds at most 366 * 24 * 60 * 60 candidates: 32-bit division is enough, and
  // lists of one (every unit a fine period fixes) need none.
  uint32_t index = static_cast<uint32_t>(index64);
  uint32_t s = 0, m = 0, h = 0;
  if (pns_ != 1) {
    s = index % pns_;
    index /= pns_;
  }
  if (pnm_ != 1) {
    m = index % pnm_;
    index /= pnm_;
  }
  if (pnh_ != 1) {
    h = index % pnh_;
    index /= pnh_;
  }
  const uint32_t d = index;
  return days_[d] * kSecondsPerDay + int64_t{ph_[h]} * 3600 + int64_t{pm_[m]} * 60 + ps_[s];
}

// Appends the next run of at most kChunk candidates of the period to the waiting ones.
void RuleIterator::fill_chunk() {
  const size_t held = buffer_.size();
  const size_t limit = held + kChunk;
  if (!set_positions_.empty()) {
    for (; cursor_ < selected_.size() && buffer_.size() < limit; ++cursor_)
      buffer_.push_back(resolver_.resolve(wall_of_candidate(selected_[cursor_])));
  } else if (total_ == 1) {
    // Fine frequencies and single-time DAILY periods: no mixed radix to unpick.
    buffer_.push_back(resolver_.resolve(days_[0] * kSecondsPerDay + int64_t{ph_[0]} * 3600 +
                                        int64_t{pm_[0]} * 60 + ps_[0]));
    cursor_ = 1;
  } else {
    // Counters in candidate order (day, hour, minute, second), unpicked once per chunk.
    uint64_t rest = cursor_;
    uint32_t s = static_cast<uint32_t>(rest % pns_);
    rest /= pns_;
    uint32_t m = static_cast<uint32_t>(rest % pnm_);
    rest /= pnm_;
    uint32_t h = static_cast<uint32_t>(rest % pnh_);
    uint32_t d = static_cast<uint32_t>(rest / pnh_);
    for (; cursor_ < total_ && buffer_.size() < limit; ++cursor_) {
      buffer_.push_back(resolver_.resolve(days_[d] * kSecondsPerDay + int64_t{ph_[h]} * 3600 +
                                          int64_t{pm_[m]} * 60 + ps_[s]));
      if (++s < pns_) continue;
      s = 0;
      if (++m < pnm_) continue;
      m = 0;
      if (++h < pnh_) continue;
      h = 0;
      ++d;
    }
  }
  restore_order(held);
}

// Wall order is instant order except next to a transition; repairs those few among the
// candidates appended after the first `held` (which are in order).
void RuleIterator::restore_order(size_t held) {
  const auto by_instant = [](const Occurrence& a, const Occurrence& b) {
    return a.instant < b.instant;
  };
  const auto fresh = buffer_.begin() + static_cast<std::ptrdiff_t>(held);
  if (!std::is_sorted(fresh, buffer_.end(), by_instant))
    std::stable_sort(fresh, buffer_.end(), by_instant);
  if (held > 0 && fresh != buffer_.end() && by_instant(*fresh, *(fresh - 1)))
    std::inplace_merge(buffer_.begin(), fresh, buffer_.end(), by_instant);
}

// Wall time at which period k begins, or nothing past the last supported day.
std::optional<int64_t> RuleIterator::period_start_wall(int64_t k) const {
  const int64_t index = origin_ + k * step_;
  switch (freq_) {
    case Frequency::Yearly:
      if (index > kMaxYear) return std::nullopt;
      return civil::days_from_civil(index, 1, 1) * kSecondsPerDay;
    case Frequency::Monthly: {
      const int64_t year = floor_div(index, 12);
      if (year > kMaxYear) return std::nullopt;
      const uint32_t month = static_cast<uint32_t>(index - year * 12) + 1;
      return civil::days_from_civil(year, month, 1) * kSecondsPerDay;
    }
    case Frequency::Weekly:
    case Frequency::Daily:
      if (index > kMaxDay) return std::nullopt;
      return index * kSecondsPerDay;
    default:
      if (index > kMaxWall) return std::nullopt;
      return index;
  }
}

// No candidate still to be resolved lands before this instant.
int64_t RuleIterator::pending_bound() {
  if (periods_done_) return INT64_MAX;
  const uint64_t end = set_positions_.empty() ? total_ : selected_.size();
  int64_t wall;
  if (cursor_ < end) {
    wall = wall_of_candidate(set_positions_.empty() ? cursor_ : selected_[cursor_]);
  } else {
    const std::optional<int64_t> next = period_start_wall(k_);
    if (!next) return INT64_MAX;
    wall = *next;
  }
  // No offset reaches a day: when what waits ends a day before `wall` (the next coarse
  // period is days away), no zone lookup is needed to release it.
  const int64_t rough = wall - kSecondsPerDay;
  if (!buffer_.empty() && buffer_.back().instant <= rough) return rough;
  return wall - resolver_.highest_offset_from(wall);
}

// DAILY without day filters or BYSETPOS, one time of day: period k is day origin_ + k * step_
// with its single candidate, so a run of them skips the general search. Leaves the state
// advance_period and fill_chunk would: the last period taken is current and fully resolved.
void RuleIterator::run_days() {
  const size_t held = buffer_.size();
  const int64_t tod = int64_t{ph_[0]} * 3600 + int64_t{pm_[0]} * 60 + ps_[0];
  while (buffer_.size() < run_limit_) {
    const int64_t d = origin_ + k_ * step_;
    if (d > kMaxDay || d * kSecondsPerDay >= cover_from_) break;  // for the general path
    days_[0] = d;
    nd_ = 1;
    total_ = 1;
    cursor_ = 1;
    ++k_;
    buffer_.push_back(resolver_.resolve(d * kSecondsPerDay + tod));
  }
  restore_order(held);
}

// Resolves candidates until some waiting one is known to come next; false once none is left.
bool RuleIterator::refill() {
  if (days_.empty()) {
    static constexpr size_t kMaxDays[7] = {366, 31, 7, 1, 1, 1, 1};  // days of one period
    days_.resize(kMaxDays[static_cast<int>(freq_)]);
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_pos_));
  buffer_pos_ = 0;
  run_limit_ = std::min(run_limit_ * 2, kRunAhead);
  for (;;) {
    if (one_per_day_ && !periods_done_ && cursor_ >= total_) run_days();
    const uint64_t end = set_positions_.empty() ? total_ : selected_.size();
    if (!periods_done_ && cursor_ >= end && !advance_period()) periods_done_ = true;
    if (!periods_done_) {
      fill_chunk();
      const uint64_t filled_end = set_positions_.empty() ? total_ : selected_.size();
      if (cursor_ >= filled_end && buffer_.size() < run_limit_) continue;
    }
    const int64_t bound = pending_bound();
    ready_ = static_cast<size_t>(
        std::upper_bound(buffer_.begin(), buffer_.end(), bound,
                         [](int64_t t, const Occurrence& o) { return t < o.instant; }) -
        buffer_.begin());
    if (ready_ > 0) return true;
    if (periods_done_) return false;
  }
}

std::optional<Occurrence> RuleIterator::next() {
  while (!ended_) {
    while (buffer_pos_ < ready_) {
      const Occurrence o = buffer_[buffer_pos_++];
      if (have_last_ && o.instant <= last_) continue;
      if (o.instant > until_) {
        ended_ = true;
        return std::nullopt;
      }
      if (o.instant < start_instant_) continue;
      if (remaining_) {
        if (*remaining_ == 0) {
          ended_ = true;
          return std::nullopt;
        }
        --*remaining_;
      }
      last_ = o.instant;
      have_last_ = true;
      if (o.instant < min_instant_) continue;
      return o;
    }
    if (remaining_ && *remaining_ == 0) ended_ = true;
    if (!ended_ && !refill()) ended_ = true;
  }
  return std::nullopt;
}

int64_t RuleIterator::period_of_wall(int64_t wall) const {
  const int64_t day = floor_div(wall, kSecondsPerDay);
  switch (freq_) {
    case Frequency::Yearly:
      return floor_div(civil::civil_from_days(day).year - origin_, step_);
    case Frequency::Monthly: {
      const civil::Date d = civil::civil_from_days(day);
      return floor_div(d.year * 12 + d.month - 1 - origin_, step_);
    }
    case Frequency::Weekly:
    case Frequency::Daily:
      return floor_div(day - origin_, step_);
    default:
      return floor_div(wall - origin_, step_);
  }
}

std::size_t RuleIterator::memory_bytes() const {
  return sizeof(*this) + nth_.capacity() * sizeof(NWeekday) +
         set_positions_.capacity() * sizeof(int32_t) +
         (selected_.capacity() + selection_.capacity()) * sizeof(uint64_t) +
         buffer_.capacity() * sizeof(Occurrence) + days_.capacity() * sizeof(int64_t) +
         shape_masks_.capacity() * sizeof(shape_masks_[0]) + resolver_.memory_bytes();
}

void RuleIterator::seek(int64_t instant) {
  if (ended_ || instant <= min_instant_) return;
  min_instant_ = instant;
  if (remaining_) return;                     // the count needs every earlier occurrence
  if (instant > kMaxWall + kSecondsPerDay) {  // past every supported wall time
    ended_ = true;
    return;
  }
  // A candidate reaching `instant` has a wall time of at least instant plus the smallest
  // offset in force around it; periods that end before that cannot contribute.
  const int64_t target = period_of_wall(instant + resolver_.lowest_offset_near(instant));
  if (target < k_) return;
  k_ = target;
  total_ = cursor_ = 0;
  selected_.clear();
  // Candidates of the periods passed over, waiting ones included, land before `instant`.
  buffer_.clear();
  buffer_pos_ = ready_ = 0;
  have_last_ = false;
  run_limit_ = kFirstRun;
}

}  // namespace vorelane::expansion
