// RuleIterator: the lazy, ascending occurrences of one EngineRule.
//
// Expansion walks the rule's periods (periods.h). A coarse period's candidates are its days
// that pass the day filter (day_filter.h) crossed with the times of day of the rule, ordered
// by wall time; a fine period (an hour, minute or second) is one wall time, found by jumping
// from one allowed day, hour, minute or second to the next. BYSETPOS picks among a period's
// candidates. Each candidate wall time becomes an instant through the wall resolver
// (wall_resolver.h).
//
// A gap candidate lands later than wall times just after it (at Antarctica/Troll, whose gap
// is two hours, 02:00 lands at 04:00, after the real 03:00; at Lord Howe's half-hour gap 02:10
// lands at 02:40, after 02:35), possibly in another chunk or period. So resolved candidates
// wait in an instant-ordered buffer and are delivered only once no candidate still to come
// can be earlier: every later candidate's instant is at least its wall time less the highest
// offset in force around it. Away from transitions that bound is the next candidate's own
// instant, and nothing waits. An instant equal to the last one delivered is the same
// occurrence again and is dropped, so the sequence strictly ascends. COUNT counts the
// delivered instants (ascending, not before the start); UNTIL is inclusive.
//
// Termination, without error and without losing anything: interval 0 or count 0 yields
// nothing; a period past year 262142 (the last supported year) ends the rule; a whole
// calendar cycle of periods without a candidate ends it (Periods::cycle); steps that can
// never reach an allowed time of day end it at once. One search for the next period of a
// fine frequency is bounded by kSearchBudget positions: past it the rule fails (failed()), it
// does not end.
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

#include "lib/expansion/day_filter.h"
#include "lib/expansion/engine_rule.h"
#include "lib/expansion/periods.h"
#include "lib/expansion/wall_resolver.h"

namespace vorelane::expansion {

// One search for the next period of a fine frequency fails after this many examined
// positions (periods, or jumps between allowed days and times). Each position moves to a later
// allowed day, hour, minute or second, so real rules need a handful; only rules whose allowed
// days and times of day meet rarely or never (a huge interval, a prime number of seconds,
// against BYDAY) come near it, and their searches are stopped with an error rather than
// taken for an end. Coarse frequencies need no budget: their searches stop after a calendar
// cycle, at most 146097 periods.
inline constexpr uint64_t kSearchBudget = uint64_t{1} << 22;

class RuleIterator {
 public:
  explicit RuleIterator(const EngineRule& rule);

  std::optional<Occurrence> next();

  // Nothing before `instant` is delivered from now on. The expansion jumps ahead (when
  // `instant` lies beyond the current period); with COUNT, the occurrences passed over are
  // counted first (count_before), so the count stays exact.
  void seek(UtcSeconds instant);

  // How many occurrences the rule, without its COUNT and UNTIL, delivers before `t`: counted
  // period by period where the zone keeps one offset, and by expanding only around the
  // changes of offset (rule_count.cpp). Nothing for the rare shapes it cannot count (a fine
  // interval that neither divides a day nor is a whole number of days, a search that gave
  // up); callers then scan instead.
  std::optional<uint64_t> count_before(UtcSeconds t) const;

  // Passes over the next `n` occurrences, by counting where it can; false when fewer are left
  // (the rule has then ended) or the search gave up (failed()).
  bool skip(uint64_t n);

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
  void cover(LocalSeconds from_wall, UtcSeconds through_instant);

  // Bytes this iterator holds, itself and its buffers (capacities, not sizes).
  std::size_t memory_bytes() const;

 private:
  enum class Step : uint8_t { found, empty, end, fail };
  friend class RuleCounter;

  // The times of day of the rule: lists to expand, masks to filter fine periods by.
  struct Times {
    std::array<uint8_t, 24> hours{};
    std::array<uint8_t, 60> minutes{}, seconds{};
    uint32_t hour_count = 0, minute_count = 0, second_count = 0;  // 0: the list is empty
    uint32_t hour_mask = 0;
    uint64_t minute_mask = 0, second_mask = 0;
  };

  bool reachable_time_exists() const;
  Step setup_period(int64_t k, int64_t& next_k);
  Step search_fine(int64_t& k);
  bool advance_period();
  bool apply_cover(int64_t k);
  bool select_positions();
  int64_t wall_of_candidate(uint64_t index) const;
  void fill_chunk();
  void run_days();
  void restore_order(size_t held);
  bool refill();
  UtcSeconds pending_bound();
  // This rule from its start, without COUNT, UNTIL or cover: what count_before inspects.
  RuleIterator scanner() const;
  // Occurrences in [from, to) of scanner(), by expanding them; nothing if it gave up.
  std::optional<uint64_t> scan_count(UtcSeconds from, UtcSeconds to) const;

  // Rule constants.
  Frequency frequency_;
  UtcSeconds until_;                   // INT64_MAX: no UNTIL
  UtcSeconds start_instant_;           // nothing earlier is delivered
  std::optional<uint32_t> remaining_;  // COUNT left to deliver
  std::optional<uint32_t> count_;      // the rule's COUNT
  Periods periods_;
  DayFilter days_;
  WallResolver resolver_;
  Times times_;
  std::vector<int32_t> set_positions_;

  // The times of day a period expands: the rule's list per unit, or the one value a fine
  // period fixes in its own unit and those above it (the hour for HOURLY, and so on). Chosen
  // by frequency on every use rather than held as pointers, which a copy would leave
  // pointing into the original.
  const uint8_t* period_hours() const {
    return frequency_ >= Frequency::Hourly ? &fine_time_[0] : times_.hours.data();
  }
  const uint8_t* period_minutes() const {
    return frequency_ >= Frequency::Minutely ? &fine_time_[1] : times_.minutes.data();
  }
  const uint8_t* period_seconds() const {
    return frequency_ >= Frequency::Secondly ? &fine_time_[2] : times_.seconds.data();
  }
  uint32_t period_hour_count_, period_minute_count_, period_second_count_;
  std::array<uint8_t, 3> fine_time_{};  // hour, minute, second of the current fine period

  // The current period.
  int64_t next_period_ = 0;           // index of the next period to examine
  std::vector<int64_t> period_days_;  // candidate days of the period; sized on first refill
  uint32_t day_count_ = 0;
  uint64_t candidate_count_ = 0;     // days times the times of day
  uint64_t next_candidate_ = 0;      // index of the next candidate, or into selected_ (BYSETPOS)
  std::vector<uint64_t> selected_;   // BYSETPOS: chosen candidate indices, ascending
  std::vector<uint64_t> selection_;  // selected_ as chosen for selection_total_ candidates
  uint64_t selection_total_ = UINT64_MAX;

  // Resolved candidates waiting for delivery, ascending by instant; those before ready_ are
  // known to precede every candidate not yet resolved.
  std::vector<Occurrence> buffer_;
  size_t buffer_pos_ = 0;
  size_t ready_ = 0;
  size_t run_limit_ = 1;       // resolve ahead until this many candidates wait
  bool periods_done_ = false;  // advance_period found no further period
  bool one_per_day_ = false;   // run_days applies
  bool ended_ = false;
  bool dead_ = false;  // yields nothing whatever its COUNT: interval 0, an unreachable time
  bool failed_ = false;
  bool have_last_ = false;
  UtcSeconds last_{0};  // the last instant delivered, when have_last_
  UtcSeconds min_instant_;
  UtcSeconds counted_before_{INT64_MIN};  // occurrences before it are already out of the COUNT
  // cover(): periods starting at cover_from_ or later need not produce candidates landing at
  // or before cover_through_ (INT64_MAX: any). INT64_MAX: nothing is covered.
  LocalSeconds cover_from_{INT64_MAX};
  UtcSeconds cover_through_{INT64_MIN};
};

}  // namespace vorelane::expansion
