// RuleIterator: the lazy, ascending occurrences of one EngineRule.
//
// Expansion is organised around periods of the rule's frequency (a year, month, week, day,
// hour, minute or second of wall time, stepped by the interval from the period holding the
// start). A period's candidates are its days that pass the day filters (looked up in a
// per-year mask rebuilt only when the year changes) crossed with its times of day, ordered
// by wall time; BYSETPOS picks among them. Each candidate wall time becomes an instant:
//   - a wall time that occurs once gives that instant;
//   - one in a gap or occurring twice gives local midnight of its day plus the time of day as
//     elapsed time (02:30 in a 02:00-03:00 gap lands at 03:30);
//   - when that midnight is itself in a gap or repeated, the wall time is resolved as
//     to_zoned does (gap: moved forward by the gap length; repeated: the earlier instant),
//     so zones whose daylight saving starts at midnight keep their all-day series.
// A gap candidate lands later than wall times just after it (at Antarctica/Troll, whose gap
// is two hours, 02:00 lands at 04:00, after the real 03:00; at Lord Howe's half-hour gap
// 02:10 lands at 02:40, after 02:35), possibly in another chunk or period. So resolved
// candidates wait in an instant-ordered buffer and are delivered only once no candidate
// still to come can be earlier: every later candidate's instant is at least its wall time
// less the highest offset in force around it. Away from transitions that bound is the next
// candidate's own instant, and nothing waits. An instant equal to the last one delivered
// is the same occurrence again and is dropped, so the sequence strictly ascends. COUNT
// counts the delivered instants (ascending, not before the start); UNTIL is inclusive.
//
// Termination, without error and without losing anything: interval 0 or count 0 yields
// nothing; a period past year 262142 (the last supported year) ends the rule; a whole
// calendar cycle of periods without a candidate ends it (the Gregorian calendar repeats
// after 400 years, a whole number of weeks, and whether a period has candidates depends only
// on its place in that cycle, so such a rule has none ever); steps that can never reach an
// allowed time of day end it at once. One search for the next period of a fine frequency is
// bounded by kSearchBudget positions: past it the rule fails (failed()), it does not end.
//
// Late start: seek(t) without COUNT jumps by period arithmetic to the period that may hold
// the first occurrence at or after t; the occurrences delivered afterwards are exactly those
// of a scan from the start that are at or after t.
//
// Nothing is allocated per occurrence: buffers grow to what the rule needs during its first
// periods (a few dozen candidates, more around a transition or for a period with many) and
// keep their capacity. An iterator that has produced nothing holds under a kilobyte, so a
// set of many rules costs little until its rules are expanded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/expansion/engine_rule.h"

namespace vorelane::expansion {

struct Occurrence {
  int64_t instant;  // seconds from 1970-01-01T00:00:00Z
  int32_t offset;   // total offset of the rule's zone at `instant`
  bool operator==(const Occurrence&) const = default;
};

// Wall time (local seconds) to instant under the rules above. Caches the last stretch of
// local time that maps uniquely, so a lookup in the zone data happens about twice a year.
class WallResolver {
 public:
  explicit WallResolver(const Zone& zone) : zone_(zone) {}
  Occurrence resolve(int64_t wall);
  // The first wall time at or after `wall` with no transition within four days of it, or
  // INT64_MAX when none is found soon: wall times before it resolve to instants earlier than
  // those of every wall time from it on.
  int64_t next_steady_wall(int64_t wall);
  // The smallest offset in force within three days of `utc`: every candidate resolved to
  // `utc` or later has a wall time of at least `utc` plus it.
  int32_t lowest_offset_near(int64_t utc);
  // An offset at least as high as any that resolves a wall time in [wall, wall + 36 h):
  // every candidate of wall time `wall` or later lands at `wall` less it, or later.
  int32_t highest_offset_from(int64_t wall);
  // Heap bytes held beyond the object itself.
  std::size_t memory_bytes() const { return scratch_.capacity() * sizeof(tzdb::Transition); }

 private:
  void remember(int64_t wall, int32_t offset);
  Zone zone_;
  int64_t lo_ = 1;  // local times in [lo_, hi_) occur once, at offset off_
  int64_t hi_ = 0;
  int32_t off_ = 0;
  int64_t last_miss_ = INT64_MIN;  // wall time of the last lookup the cache did not answer
  int64_t high_from_ = 1;  // highest_offset_from(w) is high_ for w in [high_from_, high_to_)
  int64_t high_to_ = 0;
  int32_t high_ = 0;
  std::vector<tzdb::Transition> scratch_;
};

// One search for the next period of a fine frequency fails after this many examined
// positions (periods, or jumps between allowed days and times). Each position moves to a later
// allowed day, hour, minute or second, so real rules need a handful; only rules whose allowed
// days and times of day meet rarely or never (a huge interval, a prime number of seconds,
// against BYDAY) come near it, and their searches are stopped with an error rather than
// taken for an end. Coarse frequencies need no budget: their searches stop after a calendar
// cycle, at most 146097 periods.
inline constexpr uint64_t kSearchBudget = uint64_t{1} << 22;

// The last year the date arithmetic supports.
inline constexpr int64_t kMaxYear = 262142;

class RuleIterator {
 public:
  explicit RuleIterator(const EngineRule& rule);

  std::optional<Occurrence> next();

  // Nothing before `instant` is delivered from now on. Without COUNT the expansion jumps
  // ahead (when `instant` lies beyond the current period); with COUNT it scans.
  void seek(int64_t instant);

  bool has_count() const { return remaining_.has_value(); }
  // The rule stopped without reaching its end: a search exceeded kSearchBudget. next() then
  // gives nothing, which must not be taken for the end of the rule.
  bool failed() const { return failed_; }

  // The set has proven (exclusion.h) that every candidate at wall time `from_wall` or later
  // that lands at or before `through_instant` is excluded. From the first period that starts
  // at or after `from_wall`, the rule skips such candidates by period arithmetic, or stops
  // when they are all that is left. A skip would lose count, so a rule with COUNT only
  // stops, and then only where the zone is steady, so that no candidate it keeps could land
  // after one it drops. Call before the first next(); at most once.
  void cover(int64_t from_wall, int64_t through_instant);
  // Bytes this iterator holds, itself and its buffers (capacities, not sizes).
  std::size_t memory_bytes() const;
  // Neither COUNT nor UNTIL: nothing but the last supported year ends it.
  bool unbounded() const { return !remaining_ && until_ == INT64_MAX; }

 private:
  enum class Step : uint8_t { found, empty, end, fail };

  void compile(const EngineRule& rule);
  bool reachable_time_exists() const;
  void load_year(int64_t year);
  void build_year_mask(int64_t year, uint32_t len, uint32_t jan1_weekday);
  bool day_passes(int64_t day);
  std::optional<int64_t> next_passing_day(int64_t day);
  Step setup_period(int64_t k, int64_t& next_k);
  Step search_fine(int64_t& k);
  bool advance_period();
  bool select_positions();
  void fill_chunk();
  void run_days();
  void restore_order(size_t held);
  bool refill();
  int64_t period_of_wall(int64_t wall) const;
  int64_t wall_of_candidate(uint64_t index) const;
  std::optional<int64_t> period_start_wall(int64_t k) const;
  int64_t pending_bound();
  bool apply_cover(int64_t k);

  // Rule constants.
  Frequency freq_;
  int64_t step_ = 1;    // period length in the origin's unit, interval included
  int64_t origin_ = 0;  // year, month index (year * 12 + month - 1), day, or local second
  uint64_t cycle_ = 0;  // coarse: periods after which the calendar repeats; fine: seconds
  int64_t until_;
  int64_t start_instant_;
  std::optional<uint32_t> remaining_;
  uint8_t week_start_;
  WallResolver resolver_;

  // Day filters; bit i of a 1-based list stands for value i.
  bool any_day_filter_ = false;
  uint32_t month_mask_ = 0;
  bool month_filter_ = false;
  uint32_t month_day_pos_ = 0, month_day_neg_ = 0;  // neg bit i: i-th day from the end
  bool month_day_filter_ = false;
  std::array<uint64_t, 6> year_day_pos_{}, year_day_neg_{};  // bit i-1: year day i / -i
  bool year_day_filter_ = false;
  uint64_t week_no_pos_ = 0, week_no_neg_ = 0;
  bool week_no_filter_ = false;
  uint32_t plain_weekdays_ = 0;  // bit w: every weekday w
  bool weekday_filter_ = false;
  bool nth_in_month_ = false;  // ordinals count within the month, else within the year
  std::vector<NWeekday> nth_;  // entries with an ordinal, for MONTHLY and YEARLY only

  // Times of day: lists to expand, masks to filter (fine frequencies).
  std::array<uint8_t, 24> hours_{};
  std::array<uint8_t, 60> minutes_{}, seconds_{};
  uint32_t nh_ = 0, nm_ = 0, ns_ = 0;
  uint32_t hour_mask_ = 0;
  uint64_t minute_mask_ = 0, second_mask_ = 0;
  std::vector<int32_t> set_positions_;

  // Year mask cache.
  int64_t mask_year_ = INT64_MIN;
  int64_t mask_first_day_ = 0;      // day number of 1 January
  uint32_t mask_length_ = 0;        // 365 or 366
  std::array<uint64_t, 6> mask_{};  // bit i: day i of the year (from 0) passes
  // Masks by year shape (see load_year), 28 once the first is built; bit i of shapes_built_:
  // shape_masks_[i] is built.
  std::vector<std::array<uint64_t, 6>> shape_masks_;
  uint32_t shapes_built_ = 0;

  // The current period.
  int64_t k_ = 0;              // next period index to examine
  std::vector<int64_t> days_;  // candidate days of the period; sized on the first refill
  uint32_t nd_ = 0;
  const uint8_t* ph_ = nullptr;
  const uint8_t* pm_ = nullptr;
  const uint8_t* ps_ = nullptr;
  uint32_t pnh_ = 0, pnm_ = 0, pns_ = 0;
  uint8_t fixed_[3] = {0, 0, 0};  // hour, minute, second of a fine period
  uint64_t total_ = 0;            // candidates of the period
  uint64_t cursor_ = 0;           // next candidate (no BYSETPOS) or next selected index (BYSETPOS)
  std::vector<uint64_t> selected_;   // BYSETPOS: chosen candidate indices, ascending
  std::vector<uint64_t> selection_;  // selected_ as chosen for selection_total_ candidates
  uint64_t selection_total_ = UINT64_MAX;

  // Resolved candidates waiting for delivery, ascending by instant; those before ready_ are
  // known to precede every candidate not yet resolved.
  std::vector<Occurrence> buffer_;
  size_t buffer_pos_ = 0;
  size_t ready_ = 0;
  bool periods_done_ = false;  // advance_period found no further period
  int64_t last_ = 0;
  bool have_last_ = false;
  int64_t min_instant_;
  bool ended_ = false;
  bool one_per_day_ = false;  // run_days applies
  bool failed_ = false;
  // cover(): periods starting at cover_from_ or later need not produce candidates landing at
  // or before cover_through_ (INT64_MAX: any). INT64_MAX: nothing is covered.
  int64_t cover_from_ = INT64_MAX;
  int64_t cover_through_ = INT64_MIN;
  size_t run_limit_ = 1;  // resolve ahead until this many candidates wait
};

}  // namespace vorelane::expansion
