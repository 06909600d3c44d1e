// The occurrences of a rule set: the set turned into the engine's terms, and the three
// queries over the result (all up to a limit, those between two bounds, one at a time).
//
// prepare_occurrences reads every value of the set in its evaluation zone (the set's zone,
// or UTC) and builds the engine rules, in a fixed order whose first failure is the message:
// the start, each RRULE then each EXRULE (its UNTIL first, then the engine's checks), every
// RDATE value, every EXDATE value. The stream it gives is independent of the set and
// positioned before the first occurrence; occurrences come lazily, ascending, each instant
// once. Results leave as flat int32 tuples (see tuple.h), seven per occurrence, appended to
// one buffer: nothing is allocated per occurrence.
//
//   set: DTSTART;TZID=Europe/Berlin:20240101T090000 + RRULE:FREQ=DAILY;COUNT=3
//   all_occurrences(set, nothing) -> 2024-01-01/02/03 09:00 at +3600, as 21 int32
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/common/expected.h"
#include "lib/expansion/set_iterator.h"
#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane {

struct OccurrenceStream {
  expansion::SetIterator occurrences;
  bool dateOnly;  // occurrences are given as dates: the set's start is of kind DATE
};

Result<OccurrenceStream> prepare_occurrences(const RRuleSet& set);

// Nothing once the stream has ended, on every later call too. Nothing is also what a stream
// that gave up gives (an exclusion or search budget ran out, see set_iterator.h): then
// stream_failure() says why, and the occurrences so far are not the whole set.
std::optional<ZonedDateTime> next_occurrence(OccurrenceStream& stream);
// Empty unless the stream gave up.
const std::string& stream_failure(const OccurrenceStream& stream);

// The occurrence's wall time and offset in its own zone; its date alone when dateOnly.
DateTime occurrence_value(const OccurrenceStream& stream, const ZonedDateTime& occurrence);

// Tuples appended to `out`. `limit` (absent: every occurrence) must not be negative.
// Refuses, without a limit, a set that has an RRULE with neither COUNT nor UNTIL (once the
// set has converted: a conversion failure is reported first). A stream that gives up fails
// the query with its message; a short list is never reported as the answer.
Result<void> all_occurrences(const RRuleSet& set, std::optional<int32_t> limit,
                             std::vector<int32_t>& out);

// The int32 all_occurrences_into needs for the whole answer, when that is known before
// expanding and the answer is sure to fill most of it (the set's COUNTs bound it, or an
// endless set has a limit); nothing otherwise, or when it would be a large claim.
std::optional<std::size_t> all_occurrences_room(const RRuleSet& set, std::optional<int32_t> limit);
// all_occurrences into `room` from its start, for a caller that owns the final buffer: the
// number of int32 written, or nothing when the answer does not fit (the caller then asks
// all_occurrences). The same checks and failures, in the same order.
Result<std::optional<std::size_t>> all_occurrences_into(const RRuleSet& set,
                                                        std::optional<int32_t> limit,
                                                        std::span<int32_t> room);

// Tuples of the occurrences after `after` and before `before` (both included when
// `inclusive`), appended to `out`. The bounds are read in the evaluation zone before the set
// is converted; the expansion starts at the period holding `after` and stops at the first
// candidate past `before`, excluded or not. An inverted window is empty.
Result<void> occurrences_between(const RRuleSet& set, const DateTime& after, const DateTime& before,
                                 bool inclusive, std::vector<int32_t>& out);

// One occurrence at a time; the skip count (must not be negative) is spent on the first call.
struct IterationState {
  OccurrenceStream stream;
  uint32_t pending_skip;
  bool ended = false;
};

Result<IterationState> start_iteration(const RRuleSet& set, std::optional<int32_t> skip);
// The next value, or nothing once the occurrences have run out; the stream's message when it
// gave up (on that call and every later one).
Result<std::optional<DateTime>> next_value(IterationState& state);

// The message all_occurrences gives for an unbounded set without a limit.
inline constexpr const char* kUnboundedAllMessage =
    "all() needs a limit for a set with an RRULE that has neither COUNT nor UNTIL: pass a "
    "limit, or use between() or an iterator";

}  // namespace vorelane
