// RuleIterator::count_before and skip: the occurrences of a rule before an instant, counted
// without generating them.
//
// Where the zone keeps one offset, wall times map one to one and in order onto instants, so
// the occurrences between two instants are the candidate wall times between their wall
// times, and those are counted period by period: a year's mask population times the times of
// day, a month's, a week's, the passing days of a DAILY stride, the allowed times of a fine
// period grid (day_filter.h, periods.h), with whole calendar cycles multiplied rather than
// walked. Every change of offset is then accounted for exactly:
//   - a repeat (clocks set back) maps its wall times to the earlier instants, one each: the
//     count of wall times stands;
//   - a gap (clocks set forward) maps each of its wall times w to w less the old offset, the
//     instant of the real wall time w + gap; where that one is a candidate too they are the
//     same occurrence, counted once: those pairs are subtracted;
//   - a change whose day's midnight is itself in force at another offset (two changes in a
//     day, Pacific/Apia's skipped day) is expanded and counted one by one.
// The stretches around the two ends are expanded too when a change lies near them. Anchors
// are "steady" instants, with no change of offset within the zone's whole range of offsets
// around them: a candidate earlier than an anchor in wall time is earlier in time too.
//
//   FREQ=DAILY;COUNT=100000000 in Berlin, a window 100,000 years on: 250 cycles of 400
//   years counted once and multiplied, two days expanded.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "lib/common/civil.h"
#include "lib/expansion/rule_iterator.h"

namespace vorelane::expansion {

namespace {

using civil::floor_div;
using civil::kSecondsPerDay;

constexpr int64_t kMaxWall = (civil::kMaxDay + 1) * kSecondsPerDay - 1;

int64_t ceil_div(int64_t a, int64_t b) {
  return -floor_div(-a, b);
}  // b > 0

}  // namespace

// The counting works on a scanner() of the rule: its period machinery, caches and buffers
// are its own, so counting changes nothing of the iterator that asked.
class RuleCounter {
 public:
  explicit RuleCounter(const RuleIterator& rule) : r_(rule.scanner()) {
    if (r_.period_days_.empty()) r_.period_days_.resize(r_.periods_.max_days());
    const Zone& zone = r_.resolver_.zone();
    steady_margin_ = int64_t{zone.max_offset()} - zone.min_offset() + 3600;
    times_per_day_ =
        uint64_t{r_.period_hour_count_} * r_.period_minute_count_ * r_.period_second_count_;
    const RuleIterator::Times& times = r_.times_;
    all_pass_ = !r_.days_.any() && times.hour_count == 0 &&
                (r_.frequency_ < Frequency::Minutely || times.minute_count == 0) &&
                (r_.frequency_ < Frequency::Secondly || times.second_count == 0);
  }

  std::optional<uint64_t> count_before(UtcSeconds t);

 private:
  bool steady(UtcSeconds i);
  std::optional<UtcSeconds> steady_at_or_after(UtcSeconds i, UtcSeconds limit);
  std::optional<UtcSeconds> steady_at_or_before(UtcSeconds i, UtcSeconds limit);
  std::optional<uint64_t> walls_between(int64_t a, int64_t b);
  std::optional<uint64_t> in_period(int64_t k, int64_t a, int64_t b);
  std::optional<uint64_t> whole_periods(int64_t ka, int64_t kb);
  std::optional<uint64_t> fine_periods(int64_t ka, int64_t kb);
  uint64_t selected_of(uint64_t n);
  uint64_t times_in(int64_t from_tod, int64_t to_tod);
  bool times_pass(int64_t tod) const;
  bool fine_period_passes(int64_t wall);
  void walls_of_period(int64_t k, int64_t a, int64_t b, std::vector<int64_t>& out);
  std::optional<uint64_t> gap_pairs(int64_t from, int64_t to, int64_t gap);
  std::optional<uint64_t> pairs_of_gap(int64_t lo, int64_t gap);
  bool may_meet(int64_t lo, int64_t hi);
  bool typical(const tzdb::Transition& t, int32_t before);
  bool unmet_past_list(UtcSeconds from);
  std::optional<uint64_t> middle(UtcSeconds s, UtcSeconds e);
  int64_t pattern_span() const;

  RuleIterator r_;
  int64_t steady_margin_;   // seconds: the zone's range of offsets, and an hour to spare
  uint64_t times_per_day_;  // of a coarse period's day, or candidates of a fine period
  bool all_pass_;           // fine: no mask, every period of the grid has its candidates
  std::vector<tzdb::Transition> transitions_;
  std::vector<int64_t> scratch_a_, scratch_b_;
  uint64_t selected_n_ = UINT64_MAX, selected_ = 0;  // selected_of's last answer
  std::optional<bool> unmet_past_list_;              // its answer, the same from any `from`
};

// No change of offset within the margin around `i`.
bool RuleCounter::steady(UtcSeconds i) {
  transitions_.clear();
  r_.resolver_.zone().transitions_between(i - steady_margin_, i + steady_margin_ + 1, transitions_);
  return transitions_.empty();
}

std::optional<UtcSeconds> RuleCounter::steady_at_or_after(UtcSeconds i, UtcSeconds limit) {
  for (int tries = 0; tries < 64 && i < limit; ++tries) {
    if (steady(i)) return i;
    i = transitions_.back().at + steady_margin_ + 1;
  }
  return std::nullopt;
}

std::optional<UtcSeconds> RuleCounter::steady_at_or_before(UtcSeconds i, UtcSeconds limit) {
  for (int tries = 0; tries < 64 && i > limit; ++tries) {
    if (steady(i)) return i;
    i = transitions_.front().at - steady_margin_ - 1;
  }
  return std::nullopt;
}

// Number of the BYSETPOS picks among n candidates (all n without BYSETPOS).
uint64_t RuleCounter::selected_of(uint64_t n) {
  if (r_.set_positions_.empty()) return n;
  if (n == selected_n_) return selected_;
  // Distinct indices: unique positions can still name one candidate twice (-10 and 16 of
  // 25). Positions are sorted, so the positive ones give ascending indices, as do the
  // negative ones; a negative one repeats a positive one when their indices meet.
  uint64_t picks = 0;
  const auto in_range = [n](int64_t index) {
    return index >= 0 && index < static_cast<int64_t>(n);
  };
  for (const int32_t p : r_.set_positions_) {
    if (p > 0 && in_range(int64_t{p} - 1)) ++picks;
    if (p < 0) {
      const int64_t index = static_cast<int64_t>(n) + p;
      const int64_t as_positive = index + 1;  // the positive position of that index
      if (in_range(index) &&
          !std::binary_search(r_.set_positions_.begin(), r_.set_positions_.end(), as_positive))
        ++picks;
    }
  }
  selected_n_ = n;
  selected_ = picks;
  return picks;
}

// Times of day of a coarse period's day in [from_tod, to_tod).
uint64_t RuleCounter::times_in(int64_t from_tod, int64_t to_tod) {
  uint64_t n = 0;
  for (uint32_t h = 0; h < r_.period_hour_count_; ++h) {
    const int64_t hour = int64_t{r_.period_hours()[h]} * 3600;
    if (hour + 3599 < from_tod || hour >= to_tod) continue;
    for (uint32_t m = 0; m < r_.period_minute_count_; ++m) {
      const int64_t minute = hour + int64_t{r_.period_minutes()[m]} * 60;
      if (minute + 59 < from_tod || minute >= to_tod) continue;
      for (uint32_t s = 0; s < r_.period_second_count_; ++s) {
        const int64_t tod = minute + r_.period_seconds()[s];
        if (tod >= from_tod && tod < to_tod) ++n;
      }
    }
  }
  return n;
}

// Whether a fine period starting at time of day `tod` passes the masks of the units it fixes.
bool RuleCounter::times_pass(int64_t tod) const {
  const RuleIterator::Times& t = r_.times_;
  if (t.hour_count != 0 && !((t.hour_mask >> (tod / 3600)) & 1u)) return false;
  if (r_.frequency_ >= Frequency::Minutely && t.minute_count != 0 &&
      !((t.minute_mask >> (tod / 60 % 60)) & 1u))
    return false;
  if (r_.frequency_ == Frequency::Secondly && t.second_count != 0 &&
      !((t.second_mask >> (tod % 60)) & 1u))
    return false;
  return true;
}

// Whether the fine period starting at `wall` has candidates: its day and times pass.
bool RuleCounter::fine_period_passes(int64_t wall) {
  const int64_t day = floor_div(wall, kSecondsPerDay);
  return r_.days_.passes(day) && times_pass(wall - day * kSecondsPerDay);
}

// The candidate walls of period k inside [a, b), ascending, appended to `out`.
void RuleCounter::walls_of_period(int64_t k, int64_t a, int64_t b, std::vector<int64_t>& out) {
  if (r_.periods_.fine()) {
    const int64_t start = r_.periods_.index(k);
    if (start > kMaxWall || !fine_period_passes(start)) return;
    const int64_t day = floor_div(start, kSecondsPerDay);
    const int64_t tod = start - day * kSecondsPerDay;
    r_.fine_time_ = {static_cast<uint8_t>(tod / 3600), static_cast<uint8_t>(tod / 60 % 60),
                     static_cast<uint8_t>(tod % 60)};
    r_.period_days_[0] = day;
    r_.day_count_ = 1;
    r_.candidate_count_ = times_per_day_;
  } else {
    int64_t next_k = 0;
    if (r_.setup_period(k, next_k) != RuleIterator::Step::found) return;
  }
  r_.selected_.clear();
  const bool picks = !r_.set_positions_.empty();
  if (picks && !r_.select_positions()) return;
  const uint64_t n = picks ? r_.selected_.size() : r_.candidate_count_;
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t w = r_.wall_of_candidate(picks ? r_.selected_[i] : i);
    if (w >= b) break;  // candidates ascend in wall order
    if (w >= a) out.push_back(w);
  }
}

// Candidates of period k with walls in [a, b).
std::optional<uint64_t> RuleCounter::in_period(int64_t k, int64_t a, int64_t b) {
  if (k < 0) return uint64_t{0};
  if (!r_.set_positions_.empty() || r_.periods_.fine()) {
    scratch_a_.clear();
    walls_of_period(k, a, b, scratch_a_);
    return scratch_a_.size();
  }
  int64_t next_k = 0;
  if (r_.setup_period(k, next_k) != RuleIterator::Step::found) return uint64_t{0};
  uint64_t n = 0;
  for (uint32_t i = 0; i < r_.day_count_; ++i) {
    const int64_t day_start = r_.period_days_[i] * kSecondsPerDay;
    if (day_start >= b) break;
    if (day_start + kSecondsPerDay <= a) continue;
    if (day_start >= a && day_start + kSecondsPerDay <= b) {
      n += times_per_day_;
    } else {
      n += times_in(std::max<int64_t>(a - day_start, 0),
                    std::min<int64_t>(b - day_start, kSecondsPerDay));
    }
  }
  return n;
}

// Passing periods of a fine rule in [ka, kb), times the candidates of each.
std::optional<uint64_t> RuleCounter::fine_periods(int64_t ka, int64_t kb) {
  const int64_t step = r_.periods_.step();
  const int64_t first = r_.periods_.index(ka);
  const int64_t last = std::min(r_.periods_.index(kb - 1), kMaxWall);
  if (first > last) return uint64_t{0};
  const uint64_t per_period = selected_of(times_per_day_);
  const int64_t day_a = floor_div(first, kSecondsPerDay);
  const int64_t day_b = floor_div(last, kSecondsPerDay);
  if (kSecondsPerDay % step == 0) {
    // The grid has the same times of day every day; the masks pick the same ones of them.
    const int64_t phase = civil::floor_mod(r_.periods_.origin(), step);
    const auto passing = [&](int64_t day, int64_t from_tod, int64_t to_tod) -> uint64_t {
      if (!r_.days_.passes(day)) return 0;  // [from_tod, to_tod] of that day
      const int64_t lo = ceil_div(from_tod - phase, step);
      const int64_t hi = floor_div(to_tod - phase, step);
      if (all_pass_) return hi >= lo ? static_cast<uint64_t>(hi - lo + 1) : 0;
      uint64_t n = 0;
      for (int64_t k = lo; k <= hi; ++k)
        if (times_pass(phase + k * step)) ++n;
      return n;
    };
    const int64_t tod_a = first - day_a * kSecondsPerDay;
    const int64_t tod_b = last - day_b * kSecondsPerDay;
    if (day_a == day_b) return passing(day_a, tod_a, tod_b) * per_period;
    uint64_t n = passing(day_a, tod_a, kSecondsPerDay - 1) + passing(day_b, 0, tod_b);
    if (day_b - day_a > 1) {
      uint64_t per_day = all_pass_ ? static_cast<uint64_t>(kSecondsPerDay / step) : 0;
      for (int64_t tod = phase; !all_pass_ && tod < kSecondsPerDay; tod += step)
        if (times_pass(tod)) ++per_day;
      n += per_day * r_.days_.count(day_a + 1, day_b - 1);
    }
    return n * per_period;
  }
  if (step % kSecondsPerDay == 0) {
    // One time of day every step / 1 day days: a stride of days, if the masks take it.
    if (!times_pass(first - day_a * kSecondsPerDay)) return uint64_t{0};
    return r_.days_.count_stride(day_a, day_b, step / kSecondsPerDay) * per_period;
  }
  return std::nullopt;  // times of day that wander from day to day: not counted here
}

// Candidates of periods [ka, kb), all of them.
std::optional<uint64_t> RuleCounter::whole_periods(int64_t ka, int64_t kb) {
  if (kb <= ka) return uint64_t{0};
  if (r_.periods_.fine()) return fine_periods(ka, kb);
  const uint64_t cycle = r_.periods_.cycle();
  // Whole calendar cycles hold the same candidates: one is counted, the rest multiplied.
  if (static_cast<uint64_t>(kb - ka) >= 3 * cycle) {
    const auto c = static_cast<int64_t>(cycle);
    const int64_t cycles = (kb - ka) / c - 1;
    const std::optional<uint64_t> one = whole_periods(ka, ka + c);
    const std::optional<uint64_t> rest = whole_periods(ka + cycles * c, kb);
    if (!one || !rest) return std::nullopt;
    return *one * static_cast<uint64_t>(cycles) + *rest;
  }
  const std::optional<DayRange> first = r_.periods_.days(ka);
  if (!first) return uint64_t{0};
  // Contiguous periods of days (DAILY, WEEKLY, or any interval 1) without BYSETPOS: the
  // passing days of the whole stretch, times the times of day.
  if (r_.set_positions_.empty() &&
      (r_.periods_.step() == 1 || (r_.periods_.unit() == Periods::Unit::day &&
                                   r_.periods_.step() == r_.periods_.max_days()))) {
    const std::optional<DayRange> last = r_.periods_.days(kb - 1);
    const int64_t last_day = last ? last->last : civil::kMaxDay;
    return r_.days_.count(first->first, last_day) * times_per_day_;
  }
  if (r_.periods_.unit() == Periods::Unit::day && r_.periods_.max_days() == 1) {
    // DAILY: every passing day of the stride holds the same candidates.
    const std::optional<DayRange> last = r_.periods_.days(kb - 1);
    const int64_t last_day = last ? last->last : civil::kMaxDay;
    return r_.days_.count_stride(first->first, last_day, r_.periods_.step()) *
           selected_of(times_per_day_);
  }
  // Period by period: within three cycles at most.
  uint64_t n = 0;
  for (int64_t k = ka; k < kb; ++k) {
    const std::optional<DayRange> days = r_.periods_.days(k);
    if (!days) break;
    const uint64_t candidates = r_.days_.count(days->first, days->last) * times_per_day_;
    n += selected_of(candidates);
  }
  return n;
}

// Candidate walls in [a, b).
std::optional<uint64_t> RuleCounter::walls_between(int64_t a, int64_t b) {
  if (b <= a) return uint64_t{0};
  const int64_t ka = std::max<int64_t>(r_.periods_.of_wall(LocalSeconds{a}), 0);
  const int64_t kb = r_.periods_.of_wall(LocalSeconds{b - 1});
  if (kb < ka) return uint64_t{0};
  if (ka == kb) return in_period(ka, a, b);
  const std::optional<uint64_t> head = in_period(ka, a, b);
  const std::optional<uint64_t> middle = whole_periods(ka + 1, kb);
  const std::optional<uint64_t> tail = in_period(kb, a, b);
  if (!head || !middle || !tail) return std::nullopt;
  return *head + *middle + *tail;
}

// Candidates w in [from, to) whose w + gap is a candidate too.
std::optional<uint64_t> RuleCounter::gap_pairs(int64_t from, int64_t to, int64_t gap) {
  const auto collect = [&](int64_t a, int64_t b, std::vector<int64_t>& out) {
    out.clear();
    const int64_t ka = std::max<int64_t>(r_.periods_.of_wall(LocalSeconds{a}), 0);
    const int64_t kb = r_.periods_.of_wall(LocalSeconds{b - 1});
    for (int64_t k = ka; k <= kb; ++k) walls_of_period(k, a, b, out);
  };
  collect(from, to, scratch_a_);
  if (scratch_a_.empty()) return uint64_t{0};
  collect(from + gap, to + gap, scratch_b_);
  uint64_t pairs = 0;
  std::size_t j = 0;
  for (const int64_t w : scratch_a_) {
    while (j < scratch_b_.size() && scratch_b_[j] < w + gap) ++j;
    if (j < scratch_b_.size() && scratch_b_[j] == w + gap) ++pairs;
  }
  return pairs;
}

// A change whose gap or repeat the engine resolves against the old offset: every midnight of
// the days it touches is in force at the old offset, or lies in the change itself (then read
// as to_zoned reads it, with the old offset too).
bool RuleCounter::typical(const tzdb::Transition& t, int32_t before) {
  const int64_t lo = to_local(t.at, std::min(before, t.offset)).value;
  const int64_t hi = to_local(t.at, std::max(before, t.offset)).value;
  const Zone& zone = r_.resolver_.zone();
  for (int64_t day = floor_div(lo, kSecondsPerDay); day <= floor_div(hi - 1, kSecondsPerDay);
       ++day) {
    const int64_t midnight = day * kSecondsPerDay;
    if (midnight >= lo && midnight < hi) continue;
    const tzdb::LocalInfo info = zone.lookup_local(LocalSeconds{midnight});
    if (info.kind != tzdb::LocalKind::unique || info.before != before) return false;
  }
  return true;
}

// Candidate walls in [lo, hi), or for a coarse rule at least whether its times of day meet
// that stretch: zero means none is there for sure.
bool RuleCounter::may_meet(int64_t lo, int64_t hi) {
  if (r_.periods_.fine()) {
    const std::optional<uint64_t> n = walls_between(lo, hi);
    return !n || *n > 0;
  }
  for (int64_t from = lo; from < hi;) {  // by day: a change lasts under a day or two
    const int64_t day = floor_div(from, kSecondsPerDay);
    const int64_t to = std::min(hi, (day + 1) * kSecondsPerDay);
    if (times_in(from - day * kSecondsPerDay, to - day * kSecondsPerDay) > 0) return true;
    from = to;
  }
  return false;
}

// Candidates w in [lo, lo + gap) whose w + gap is a candidate too, by arithmetic where every
// fine period is a full one.
std::optional<uint64_t> RuleCounter::pairs_of_gap(int64_t lo, int64_t gap) {
  if (r_.periods_.fine() && all_pass_ && r_.set_positions_.empty()) {
    // Every candidate's w + gap is one exactly when the gap is whole periods; with one
    // candidate a period it is none otherwise (a period's candidates sit apart by less).
    if (gap % r_.periods_.step() == 0) return walls_between(lo, lo + gap);
    if (times_per_day_ == 1) return uint64_t{0};
  }
  return gap_pairs(lo, lo + gap, gap);
}

// Whether no change of offset from `from` on can meet a candidate. Past the zone's list its
// changes are those of its yearly rule: at most two kinds (to and from daylight time), each
// at the same wall time of day every year, the rule's time read at the offset it leaves. A
// coarse rule meets a stretch only through its times of day, the same on every day
// (may_meet), so the changes of two years, in which each kind comes at least once (a yearly
// date recurs within 371 days), answer for every later one. A fine rule's grid meets them
// by date, so it is not answered here.
bool RuleCounter::unmet_past_list(UtcSeconds from) {
  if (r_.periods_.fine()) return false;
  if (!unmet_past_list_) {
    const Zone& zone = r_.resolver_.zone();
    transitions_.clear();
    zone.transitions_between(from, from + 2 * 371 * kSecondsPerDay, transitions_);
    int32_t offset = zone.offset_at(from);
    bool unmet = true;
    for (const tzdb::Transition& change : transitions_) {
      const int64_t lo = to_local(change.at, std::min(offset, change.offset)).value;
      const int64_t hi = to_local(change.at, std::max(offset, change.offset)).value;
      if (hi > lo && may_meet(lo, hi)) unmet = false;
      offset = change.offset;
    }
    unmet_past_list_ = unmet;
  }
  return *unmet_past_list_;
}

// Occurrences in [s, e), both steady: wall times counted, each change of offset accounted.
std::optional<uint64_t> RuleCounter::middle(UtcSeconds s, UtcSeconds e) {
  const Zone& zone = r_.resolver_.zone();
  const auto wall_of = [&zone](UtcSeconds i) { return to_local(i, zone.offset_at(i)).value; };
  // Changes further apart than this leave steady instants between them, and a day besides
  // for a midnight read at another offset.
  const int64_t apart = 2 * steady_margin_ + 2 * kSecondsPerDay;
  // Unmet changes are passed over below; past the zone's list they need not be listed at all
  // when none of them can meet a candidate (unmet_past_list).
  const UtcSeconds listed_to = zone.periodic_from() + 1;
  const bool rest_unmet = e > listed_to && unmet_past_list(std::max(s, listed_to));
  std::vector<tzdb::Transition> changes;
  zone.transitions_between(s, rest_unmet ? std::clamp(listed_to, s, e) : e, changes);
  UtcSeconds from = s;  // wall times counted up to here, a steady instant
  int32_t before = zone.offset_at(s);
  uint64_t n = 0;
  uint64_t pairs = 0;
  for (std::size_t i = 0; i < changes.size();) {
    // A cluster [i, j] of changes close together, and whether candidates meet any of them.
    std::size_t j = i;
    int32_t offset = before;
    int64_t reach = 0;
    bool met = false;
    for (;; ++j) {
      const int64_t lo = to_local(changes[j].at, std::min(offset, changes[j].offset)).value;
      const int64_t hi = to_local(changes[j].at, std::max(offset, changes[j].offset)).value;
      reach = std::max(reach, hi - lo);
      met = met || (hi > lo && may_meet(lo, hi));
      offset = changes[j].offset;
      if (j + 1 == changes.size() || changes[j + 1].at - changes[j].at > apart + reach) break;
    }
    const int32_t old_offset = before;
    const tzdb::Transition& change = changes[i];
    before = changes[j].offset;
    const std::size_t next = j + 1;
    // Only the wall times a change skips or repeats resolve unlike their neighbours: where
    // no candidate is among them, the wall times count as they are.
    if (!met) {
      i = next;
      continue;
    }
    if (i == j && typical(change, old_offset)) {
      const int64_t gap = int64_t{change.offset} - old_offset;
      if (gap > 0) {  // a repeat keeps one instant per wall time: nothing to subtract
        const std::optional<uint64_t> p = pairs_of_gap(to_local(change.at, old_offset).value, gap);
        if (!p) return std::nullopt;
        pairs += *p;
      }
      i = next;
      continue;
    }
    // Expanded one by one, from a steady instant a day before the cluster (its midnights
    // included) to one after it.
    const std::optional<UtcSeconds> a =
        steady_at_or_before(change.at - steady_margin_ - kSecondsPerDay - reach, from - 1);
    const std::optional<UtcSeconds> b =
        steady_at_or_after(changes[j].at + reach + steady_margin_ + 1, e + 1);
    if (!a || !b || *a < from || *b > e) return std::nullopt;
    const std::optional<uint64_t> walls = walls_between(wall_of(from), wall_of(*a));
    const std::optional<uint64_t> exact = r_.scan_count(*a, *b);
    if (!walls || !exact) return std::nullopt;
    n += *walls + *exact;
    from = *b;
    i = next;
  }
  const std::optional<uint64_t> walls = walls_between(wall_of(from), wall_of(e));
  if (!walls) return std::nullopt;
  return n + *walls - pairs;
}

// The length, in seconds, after which the rule's periods meet the calendar the same way
// again: a whole number of 400-year cycles.
int64_t RuleCounter::pattern_span() const {
  const auto cycle = static_cast<int64_t>(r_.periods_.cycle());
  const int64_t step = r_.periods_.step();
  switch (r_.periods_.unit()) {
    case Periods::Unit::year:
      return cycle * step / 400 * civil::kDaysPer400Years * kSecondsPerDay;
    case Periods::Unit::month:
      return cycle * step / 4800 * civil::kDaysPer400Years * kSecondsPerDay;
    case Periods::Unit::day:
      return cycle * step * kSecondsPerDay;
    case Periods::Unit::second:
      return cycle * step;
  }
  return 0;
}

std::optional<uint64_t> RuleCounter::count_before(UtcSeconds t) {
  if (r_.dead_ || t <= r_.start_instant_) return uint64_t{0};
  t = std::min(t, UtcSeconds{kMaxWall + kSecondsPerDay});
  const UtcSeconds start = r_.start_instant_;
  // Short stretches are cheaper to expand than to plan.
  constexpr int64_t kExpandBelow = 8 * kSecondsPerDay;
  if (t - start < kExpandBelow) return r_.scan_count(start, t);
  const std::optional<UtcSeconds> s = steady_at_or_after(start, t);
  const std::optional<UtcSeconds> e = steady_at_or_before(t, start);
  if (!s || !e || *e <= *s + kExpandBelow) return r_.scan_count(start, t);

  uint64_t n = 0;
  if (*s > start) {
    const std::optional<uint64_t> head = r_.scan_count(start, *s);
    if (!head) return std::nullopt;
    n += *head;
  }
  if (*e < t) {
    const std::optional<uint64_t> tail = r_.scan_count(*e, t);
    if (!tail) return std::nullopt;
    n += *tail;
  }
  // Where the zone follows its 400-year rule, one span of the rule's pattern holds the same
  // occurrences as every other: counted once, multiplied.
  const int64_t span = pattern_span();
  const UtcSeconds periodic = std::max(*s, r_.resolver_.zone().periodic_from() + steady_margin_);
  if (span > 0 && periodic < *e && (*e - periodic) / 4 >= span) {
    const std::optional<UtcSeconds> b0 = steady_at_or_after(periodic, *e);
    if (b0 && (*e - *b0) / 3 >= span) {
      const int64_t spans = (*e - *b0) / span;
      const UtcSeconds b1 = *b0 + spans * span;  // as steady as b0: the zone repeats
      const std::optional<uint64_t> first = middle(*s, *b0);
      const std::optional<uint64_t> one = middle(*b0, *b0 + span);
      const std::optional<uint64_t> last = middle(b1, *e);
      if (!first || !one || !last) return std::nullopt;
      return n + *first + *one * static_cast<uint64_t>(spans) + *last;
    }
  }
  const std::optional<uint64_t> m = middle(*s, *e);
  if (!m) return std::nullopt;
  return n + *m;
}

std::optional<uint64_t> RuleIterator::count_before(UtcSeconds t) const {
  RuleCounter counter(*this);
  return counter.count_before(t);
}

bool RuleIterator::skip(uint64_t n) {
  // A few are passed over one by one; more are counted: the instant of the n-th next
  // occurrence is found by bisection over count_before, and the iterator seeks to it.
  constexpr uint64_t kStepped = 4096;
  const auto step = [this](uint64_t k) {
    for (; k > 0; --k)
      if (!next()) return false;
    return true;
  };
  if (n <= kStepped || ended_) return step(n);
  const UtcSeconds from = have_last_ ? last_ + 1 : min_instant_;
  const std::optional<uint64_t> before = count_before(from);
  if (!before) return step(n);
  const uint64_t target = *before + n;  // occurrences before the one to deliver next
  if (count_ && target >= *count_) {
    ended_ = true;
    return false;
  }
  // The smallest t with count_before(t) > target lies in (from, high]; the occurrence sought
  // is at t - 1.
  const UtcSeconds last{kMaxWall + kSecondsPerDay};
  UtcSeconds low = from;
  UtcSeconds high = from;
  for (int64_t reach = kSecondsPerDay;; reach *= 2) {
    high = std::min(from + reach, last);
    const std::optional<uint64_t> c = count_before(high);
    if (!c) return step(n);
    if (*c > target) break;
    if (high == last) {
      ended_ = true;  // fewer occurrences than that are left
      return false;
    }
    low = high;
  }
  while (high - low > 1) {
    const UtcSeconds mid = low + (high - low) / 2;
    const std::optional<uint64_t> c = count_before(mid);
    if (!c) return step(n);
    (*c > target ? high : low) = mid;
  }
  seek(high - 1);
  return true;
}

}  // namespace vorelane::expansion
