#include "lib/expansion/rule_iterator.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

using civil::floor_div;
using civil::kSecondsPerDay;

constexpr int64_t kMaxWall = (civil::kMaxDay + 1) * kSecondsPerDay - 1;
constexpr size_t kChunk = 1024;  // >= the most BYSETPOS values a rule can hold (733)
// Periods with few candidates are resolved several at a time, so that the search for the next
// period and the delivery bound are paid once per run rather than once per occurrence. Runs
// start short and double, so that a query for a few occurrences resolves few more.
constexpr size_t kRunAhead = 64;
constexpr size_t kFirstRun = 1;

int64_t ceil_div(int64_t a, int64_t b) {
  return -floor_div(-a, b);
}  // b > 0

// Next set bit strictly above `from` in a mask of at most 64 bits, or -1.
int next_bit_above(uint64_t mask, int from) {
  if (from >= 63) return -1;
  const uint64_t rest = mask >> (from + 1);
  return rest == 0 ? -1 : from + 1 + std::countr_zero(rest);
}

}  // namespace

RuleIterator::RuleIterator(const EngineRule& rule)
    : frequency_(rule.frequency),
      until_(rule.until.value_or(UtcSeconds{INT64_MAX})),
      start_instant_(rule.start.instant),
      remaining_(rule.count),
      count_(rule.count),
      periods_(rule),
      days_(rule),
      resolver_(rule.start.zone),
      set_positions_(rule.set_positions),
      min_instant_(rule.start.instant) {
  for (uint8_t h : rule.hours) {
    times_.hours[times_.hour_count++] = h;
    times_.hour_mask |= 1u << h;
  }
  for (uint8_t m : rule.minutes) {
    times_.minutes[times_.minute_count++] = m;
    times_.minute_mask |= uint64_t{1} << m;
  }
  for (uint8_t s : rule.seconds) {
    times_.seconds[times_.second_count++] = s;
    times_.second_mask |= uint64_t{1} << s;
  }
  // Coarse periods expand all three lists; a fine period fixes its own unit and the units
  // above it (filtered by the masks instead).
  period_hour_count_ = frequency_ >= Frequency::Hourly ? 1 : times_.hour_count;
  period_minute_count_ = frequency_ >= Frequency::Minutely ? 1 : times_.minute_count;
  period_second_count_ = frequency_ >= Frequency::Secondly ? 1 : times_.second_count;

  dead_ = rule.interval == 0 || (periods_.fine() && !reachable_time_exists());
  one_per_day_ = frequency_ == Frequency::Daily && !days_.any() && set_positions_.empty() &&
                 period_hour_count_ * period_minute_count_ * period_second_count_ == 1;
  // DAILY and finer periods all have the same number of candidates: a BYSETPOS that picks
  // none of them picks none ever.
  if (!dead_ && frequency_ >= Frequency::Daily && !set_positions_.empty()) {
    day_count_ = 1;
    candidate_count_ = uint64_t{period_hour_count_} * period_minute_count_ * period_second_count_;
    dead_ = !select_positions();
    day_count_ = 0;
    candidate_count_ = 0;
    selected_.clear();
  }
  ended_ = dead_ || (remaining_ && *remaining_ == 0);
}

RuleIterator RuleIterator::scanner() const {
  RuleIterator s = *this;
  s.remaining_.reset();
  s.count_.reset();
  s.until_ = UtcSeconds{INT64_MAX};
  s.cover_from_ = LocalSeconds{INT64_MAX};
  s.cover_through_ = UtcSeconds{INT64_MIN};
  s.next_period_ = 0;
  s.day_count_ = 0;
  s.candidate_count_ = s.next_candidate_ = 0;
  s.selected_.clear();
  s.buffer_.clear();
  s.buffer_pos_ = s.ready_ = 0;
  s.run_limit_ = kFirstRun;
  s.periods_done_ = false;
  s.ended_ = dead_;
  s.failed_ = false;
  s.have_last_ = false;
  s.min_instant_ = start_instant_;
  s.counted_before_ = UtcSeconds{INT64_MIN};
  return s;
}

std::optional<uint64_t> RuleIterator::scan_count(UtcSeconds from, UtcSeconds to) const {
  RuleIterator s = scanner();
  s.seek(from);
  uint64_t n = 0;
  while (const std::optional<Occurrence> o = s.next()) {
    if (o->instant >= to) return n;
    ++n;
  }
  if (s.failed()) return std::nullopt;
  return n;
}

// Fine periods start at origin + k * step. Their times of day are those congruent to the
// origin modulo g = gcd(step, 1 day); some allowed time of day must be among them.
bool RuleIterator::reachable_time_exists() const {
  const int64_t g = std::gcd(periods_.step(), kSecondsPerDay);
  const int64_t r = civil::floor_mod(periods_.origin(), g);
  const bool by_minute = frequency_ >= Frequency::Minutely;
  const bool by_second = frequency_ >= Frequency::Secondly;
  for (int h = 0; h < 24; ++h) {
    if (times_.hour_count != 0 && !((times_.hour_mask >> h) & 1u)) continue;
    for (int m = 0; m < (by_minute ? 60 : 1); ++m) {
      if (by_minute && times_.minute_count != 0 && !((times_.minute_mask >> m) & 1u)) continue;
      for (int s = 0; s < (by_second ? 60 : 1); ++s) {
        if (by_second && times_.second_count != 0 && !((times_.second_mask >> s) & 1u)) continue;
        if ((h * 3600 + m * 60 + s) % g == r) return true;
      }
    }
  }
  return false;
}

// Candidate days of coarse period k. `next_k` is where to look next after an empty one: past
// every period that ends before the next passing day.
RuleIterator::Step RuleIterator::setup_period(int64_t k, int64_t& next_k) {
  next_k = k + 1;
  const std::optional<DayRange> range = periods_.days(k);
  if (!range) return Step::end;
  day_count_ = days_.collect(range->first, range->last, period_days_.data());
  if (day_count_ == 0) {
    // Straight on to the period of the next passing day: a DAILY rule in BYMONTH=2 would
    // otherwise step through eleven empty months a year, a YEARLY 29 February through three
    // empty years in four.
    const std::optional<int64_t> next = days_.next_passing(range->last + 1);
    if (!next) return Step::end;
    next_k = std::max(next_k, periods_.first_reaching_day(*next, days_.year()));
    return Step::empty;
  }
  candidate_count_ =
      uint64_t{day_count_} * period_hour_count_ * period_minute_count_ * period_second_count_;
  return Step::found;
}

// Smallest fine period index >= k whose day and time of day pass the filters.
RuleIterator::Step RuleIterator::search_fine(int64_t& k) {
  const int64_t first = k;
  const int64_t origin = periods_.origin();
  const int64_t step = periods_.step();
  for (uint64_t budget = kSearchBudget; budget > 0; --budget) {
    const int64_t t = origin + k * step;
    if (t > kMaxWall || static_cast<uint64_t>(k - first) > periods_.cycle()) return Step::end;
    const int64_t day = floor_div(t, kSecondsPerDay);
    int64_t target = -1;  // a later wall time no allowed period precedes
    if (!days_.passes(day)) {
      const std::optional<int64_t> next = days_.next_passing(day + 1);
      if (!next) return Step::end;
      target = *next * kSecondsPerDay;
    } else {
      const int64_t tod = t - day * kSecondsPerDay;
      const int h = static_cast<int>(tod / 3600);
      const int m = static_cast<int>(tod / 60 % 60);
      const int s = static_cast<int>(tod % 60);
      const int64_t day_start = day * kSecondsPerDay;
      if (times_.hour_count != 0 && !((times_.hour_mask >> h) & 1u)) {
        const int next_hour = next_bit_above(times_.hour_mask, h);
        target = next_hour < 0 ? day_start + kSecondsPerDay : day_start + next_hour * 3600;
      } else if (frequency_ >= Frequency::Minutely && times_.minute_count != 0 &&
                 !((times_.minute_mask >> m) & 1u)) {
        const int next_minute = next_bit_above(times_.minute_mask, m);
        target = day_start + h * 3600 + (next_minute < 0 ? 3600 : next_minute * 60);
      } else if (frequency_ == Frequency::Secondly && times_.second_count != 0 &&
                 !((times_.second_mask >> s) & 1u)) {
        const int next_second = next_bit_above(times_.second_mask, s);
        target = day_start + h * 3600 + m * 60 + (next_second < 0 ? 60 : next_second);
      } else {
        fine_time_ = {static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s)};
        period_days_[0] = day;
        day_count_ = 1;
        candidate_count_ =
            uint64_t{period_hour_count_} * period_minute_count_ * period_second_count_;
        return Step::found;
      }
    }
    k = ceil_div(target - origin, step);
  }
  return Step::fail;
}

// Moves to the next period with candidates; next_period_ then names the one after it.
bool RuleIterator::advance_period() {
  next_candidate_ = 0;
  selected_.clear();
  if (periods_.fine()) {
    for (;;) {
      int64_t k = next_period_;
      const Step step = search_fine(k);
      if (step == Step::fail) failed_ = true;
      if (step != Step::found) return false;
      if (LocalSeconds{periods_.index(k)} >= cover_from_) {
        if (apply_cover(k)) return false;
        if (next_period_ > k) continue;  // skipped ahead: search again from there
      }
      next_period_ = k + 1;
      return set_positions_.empty() || select_positions();
    }
  }
  // At most cycle + 1 (<= 146098) periods: past a whole cycle without candidates there are
  // none ever (see periods.h).
  int64_t run_start = next_period_;
  for (;;) {
    if (static_cast<uint64_t>(next_period_ - run_start) > periods_.cycle()) return false;
    if (cover_from_.value != INT64_MAX) {
      const std::optional<LocalSeconds> wall = periods_.start_wall(next_period_);
      if (wall && *wall >= cover_from_) {
        const int64_t before = next_period_;
        if (apply_cover(next_period_)) return false;
        if (next_period_ != before) run_start = next_period_;
      }
    }
    int64_t next_k = next_period_ + 1;
    const Step step = setup_period(next_period_, next_k);
    if (step == Step::end) return false;
    next_period_ = next_k;
    if (step == Step::found && (set_positions_.empty() || select_positions())) return true;
  }
}

// Period k starts at or after cover_from_. True: nothing but covered candidates is left, the
// rule ends. Otherwise next_period_ has moved to the first period that may hold an uncovered
// candidate (no earlier than k), and the cover is spent.
bool RuleIterator::apply_cover(int64_t k) {
  if (cover_through_.value == INT64_MAX) return true;
  const UtcSeconds resume = cover_through_ + 1;
  cover_from_ = LocalSeconds{INT64_MAX};
  // As in seek: a candidate landing at `resume` or later has a wall time of at least resume
  // plus the smallest offset in force around it; every period before that one lands earlier.
  next_period_ =
      std::max(k, periods_.of_wall(to_local(resume, resolver_.lowest_offset_near(resume))));
  return false;
}

void RuleIterator::cover(LocalSeconds from_wall, UtcSeconds through_instant) {
  if (ended_) return;
  if (through_instant >= until_) through_instant = UtcSeconds{INT64_MAX};  // all left is covered
  if (through_instant.value == INT64_MAX) {
    if (from_wall.value == INT64_MIN) {
      ended_ = true;
      return;
    }
    // COUNT counts in instant order: stopping where a dropped candidate could land before a
    // kept one would let the kept one take its place in the count.
    cover_from_ = remaining_ ? resolver_.next_steady_wall(from_wall) : from_wall;
    cover_through_ = UtcSeconds{INT64_MAX};
    return;
  }
  if (remaining_) return;
  cover_from_ = from_wall;
  cover_through_ = through_instant;
}

bool RuleIterator::select_positions() {
  // The choice depends on the number of candidates alone, which rarely changes from one
  // period to the next (never for DAILY and finer).
  if (candidate_count_ == selection_total_) {
    selected_ = selection_;
    return !selected_.empty();
  }
  selected_.clear();
  const int64_t n = static_cast<int64_t>(candidate_count_);
  for (int32_t p : set_positions_) {
    const int64_t index = p > 0 ? p - 1 : n + p;
    if (index >= 0 && index < n) selected_.push_back(static_cast<uint64_t>(index));
  }
  // Unique positions can still name one candidate twice (-10 and 16 of 25).
  std::sort(selected_.begin(), selected_.end());
  selected_.erase(std::unique(selected_.begin(), selected_.end()), selected_.end());
  selection_ = selected_;
  selection_total_ = candidate_count_;
  return !selected_.empty();
}

int64_t RuleIterator::wall_of_candidate(uint64_t index64) const {
  // A period holds at most 366 * 24 * 60 * 60 candidates: 32-bit division is enough, and
  // lists of one (every unit a fine period fixes) need none.
  uint32_t index = static_cast<uint32_t>(index64);
  uint32_t s = 0, m = 0, h = 0;
  if (period_second_count_ != 1) {
    s = index % period_second_count_;
    index /= period_second_count_;
  }
  if (period_minute_count_ != 1) {
    m = index % period_minute_count_;
    index /= period_minute_count_;
  }
  if (period_hour_count_ != 1) {
    h = index % period_hour_count_;
    index /= period_hour_count_;
  }
  const uint32_t d = index;
  return period_days_[d] * kSecondsPerDay + int64_t{period_hours()[h]} * 3600 +
         int64_t{period_minutes()[m]} * 60 + period_seconds()[s];
}

// Appends the next run of at most kChunk candidates of the period to the waiting ones.
void RuleIterator::fill_chunk() {
  const size_t held = buffer_.size();
  const size_t limit = held + kChunk;
  if (!set_positions_.empty()) {
    for (; next_candidate_ < selected_.size() && buffer_.size() < limit; ++next_candidate_)
      buffer_.push_back(
          resolver_.resolve(LocalSeconds{wall_of_candidate(selected_[next_candidate_])}));
  } else if (candidate_count_ == 1) {
    // Fine frequencies and single-time DAILY periods: no mixed radix to unpick.
    buffer_.push_back(resolver_.resolve(
        LocalSeconds{period_days_[0] * kSecondsPerDay + int64_t{period_hours()[0]} * 3600 +
                     int64_t{period_minutes()[0]} * 60 + period_seconds()[0]}));
    next_candidate_ = 1;
  } else {
    // Counters in candidate order (day, hour, minute, second), unpicked once per chunk.
    const uint8_t* hours = period_hours();
    const uint8_t* minutes = period_minutes();
    const uint8_t* seconds = period_seconds();
    uint64_t rest = next_candidate_;
    uint32_t s = static_cast<uint32_t>(rest % period_second_count_);
    rest /= period_second_count_;
    uint32_t m = static_cast<uint32_t>(rest % period_minute_count_);
    rest /= period_minute_count_;
    uint32_t h = static_cast<uint32_t>(rest % period_hour_count_);
    uint32_t d = static_cast<uint32_t>(rest / period_hour_count_);
    for (; next_candidate_ < candidate_count_ && buffer_.size() < limit; ++next_candidate_) {
      buffer_.push_back(resolver_.resolve(LocalSeconds{period_days_[d] * kSecondsPerDay +
                                                       int64_t{hours[h]} * 3600 +
                                                       int64_t{minutes[m]} * 60 + seconds[s]}));
      if (++s < period_second_count_) continue;
      s = 0;
      if (++m < period_minute_count_) continue;
      m = 0;
      if (++h < period_hour_count_) continue;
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

// No candidate still to be resolved lands before this instant.
UtcSeconds RuleIterator::pending_bound() {
  if (periods_done_) return UtcSeconds{INT64_MAX};
  const uint64_t end = set_positions_.empty() ? candidate_count_ : selected_.size();
  LocalSeconds wall{0};
  if (next_candidate_ < end) {
    wall = LocalSeconds{
        wall_of_candidate(set_positions_.empty() ? next_candidate_ : selected_[next_candidate_])};
  } else {
    const std::optional<LocalSeconds> next = periods_.start_wall(next_period_);
    if (!next) return UtcSeconds{INT64_MAX};
    wall = *next;
  }
  // No offset reaches a day: when what waits ends a day before `wall` (the next coarse
  // period is days away), no zone lookup is needed to release it.
  const UtcSeconds rough = to_utc(wall, kSecondsPerDay);
  if (!buffer_.empty() && buffer_.back().instant <= rough) return rough;
  return to_utc(wall, resolver_.highest_offset_from(wall));
}

// DAILY without day filters or BYSETPOS, one time of day: period k is one day with its single
// candidate, so a run of them skips the general search. Leaves the state advance_period and
// fill_chunk would: the last period taken is current and fully resolved.
void RuleIterator::run_days() {
  const size_t held = buffer_.size();
  const int64_t tod =
      int64_t{period_hours()[0]} * 3600 + int64_t{period_minutes()[0]} * 60 + period_seconds()[0];
  while (buffer_.size() < run_limit_) {
    const int64_t d = periods_.index(next_period_);
    if (d > civil::kMaxDay || d * kSecondsPerDay >= cover_from_.value) break;  // general path
    period_days_[0] = d;
    day_count_ = 1;
    candidate_count_ = 1;
    next_candidate_ = 1;
    ++next_period_;
    buffer_.push_back(resolver_.resolve(LocalSeconds{d * kSecondsPerDay + tod}));
  }
  restore_order(held);
}

// Resolves candidates until some waiting one is known to come next; false once none is left.
bool RuleIterator::refill() {
  if (period_days_.empty()) period_days_.resize(periods_.max_days());
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_pos_));
  buffer_pos_ = 0;
  run_limit_ = std::min(run_limit_ * 2, kRunAhead);
  for (;;) {
    if (one_per_day_ && !periods_done_ && next_candidate_ >= candidate_count_) run_days();
    const uint64_t end = set_positions_.empty() ? candidate_count_ : selected_.size();
    if (!periods_done_ && next_candidate_ >= end && !advance_period()) periods_done_ = true;
    if (!periods_done_) {
      fill_chunk();
      const uint64_t filled_end = set_positions_.empty() ? candidate_count_ : selected_.size();
      if (next_candidate_ >= filled_end && buffer_.size() < run_limit_) continue;
    }
    const UtcSeconds bound = pending_bound();
    ready_ = static_cast<size_t>(
        std::upper_bound(buffer_.begin(), buffer_.end(), bound,
                         [](UtcSeconds t, const Occurrence& o) { return t < o.instant; }) -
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
      if (o.instant < start_instant_ || o.instant < counted_before_) continue;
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

std::size_t RuleIterator::memory_bytes() const {
  return sizeof(*this) + set_positions_.capacity() * sizeof(int32_t) +
         (selected_.capacity() + selection_.capacity()) * sizeof(uint64_t) +
         buffer_.capacity() * sizeof(Occurrence) + period_days_.capacity() * sizeof(int64_t) +
         days_.memory_bytes() + resolver_.memory_bytes();
}

void RuleIterator::seek(UtcSeconds instant) {
  if (ended_ || instant <= min_instant_) return;
  min_instant_ = instant;
  if (remaining_) {
    // The count must know every earlier occurrence: they are counted, not generated. A
    // shape the counter does not know is scanned instead (next() passes over them).
    const UtcSeconds to = std::min(instant, until_ == UtcSeconds{INT64_MAX} ? until_ : until_ + 1);
    const std::optional<uint64_t> before = count_before(to);
    if (!before) return;
    if (*before >= *count_) {
      ended_ = true;
      return;
    }
    remaining_ = static_cast<uint32_t>(*count_ - *before);
    counted_before_ = instant;  // what precedes is in the count already: pass it over as is
  }
  if (instant.value > kMaxWall + kSecondsPerDay) {  // past every supported wall time
    ended_ = true;
    return;
  }
  // A candidate reaching `instant` has a wall time of at least instant plus the smallest
  // offset in force around it; periods that end before that cannot contribute.
  const int64_t target = periods_.of_wall(to_local(instant, resolver_.lowest_offset_near(instant)));
  if (target < next_period_) return;
  next_period_ = target;
  candidate_count_ = next_candidate_ = 0;
  selected_.clear();
  // Candidates of the periods passed over, waiting ones included, land before `instant`.
  buffer_.clear();
  buffer_pos_ = ready_ = 0;
  have_last_ = false;
  run_limit_ = kFirstRun;
}

}  // namespace vorelane::expansion
