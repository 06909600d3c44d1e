// EngineRule: one RRULE or EXRULE normalised for expansion, bound to its start.
//
// Built once from an RRule (held as given) and the zoned start: the defaults are taken from
// the start's wall time, every list is an ascending, duplicate-free copy, and the checks have
// passed. Nothing in it changes afterwards; iterators (rule_iterator.h) only read it.
//
// Invariants after a successful build:
//   months in [1, 12]; month_days in [-31, 31] \ {0}; year_days in [-366, 366] \ {0};
//   week_numbers in [-53, 53] \ {0}; hours [0, 23]; minutes, seconds [0, 59];
//   set_positions non-zero and within the frequency's range; until >= start.instant.
//   For DAILY and coarser, hours, minutes and seconds are non-empty; for HOURLY minutes and
//   seconds are, for MINUTELY seconds are (the start fills what the rule leaves out).
//
//   build_engine_rule(FREQ=MONTHLY, start 1997-09-02T09:00 America/New_York, no until)
//     -> month_days {2}, hours {9}, minutes {0}, seconds {0}, interval 1, week_start Monday
//   build_engine_rule(FREQ=DAILY;BYHOUR=30,24, ...)
//     -> "RRule validation error: `BYHOUR` is `24`, but is not allowed outside the range:
//         `0..=23`."
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/common/expected.h"
#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule.h"

namespace vorelane::expansion {

struct EngineRule {
  EngineRule(const ZonedDateTime& start_value, LocalSeconds start_wall_value)
      : start(start_value), start_wall(start_wall_value) {}

  Frequency frequency = Frequency::Yearly;
  uint32_t interval = 1;            // 0: the rule yields nothing
  std::optional<uint32_t> count;    // occurrences the rule itself generates; 0: none
  std::optional<UtcSeconds> until;  // inclusive
  Weekday week_start = Weekday::Monday;
  ZonedDateTime start;  // where the rule starts on the time line: nothing earlier is produced
  // The start's wall time as written (local seconds), from which the defaults and the first
  // period are taken. It is start.instant + start.offset except for a start in a gap: 02:30
  // on the day Berlin skips from 02:00 to 03:00 starts the rule at 02:30, whose candidates
  // then land where every 02:30 of a gap does (03:30, the instant of the start).
  LocalSeconds start_wall;

  std::vector<uint8_t> months;  // 1..12
  std::vector<int8_t> month_days;
  std::vector<int16_t> year_days;
  std::vector<int8_t> week_numbers;
  std::vector<NWeekday> weekdays;  // ordered: plain entries first, then by n, then weekday
  std::vector<uint8_t> hours;
  std::vector<uint8_t> minutes;
  std::vector<uint8_t> seconds;
  std::vector<int32_t> set_positions;
};

// `start` is the set's DTSTART read in the evaluation zone and `start_wall` its wall time as
// written (wall_seconds). `until_utc` is the rule's UNTIL already read in the evaluation zone
// by the caller (whose failure message differs from the checks'), or nothing when the rule
// has no UNTIL; the rule's own `until` field is not read here.
// Fails with "RRule validation error: " followed by the first failing check's message.
Result<EngineRule> build_engine_rule(const RRule& rule, const ZonedDateTime& start,
                                     LocalSeconds start_wall, std::optional<UtcSeconds> until_utc);

// RFC 3339 text with a numeric offset, as the UNTIL message writes instants:
// format_rfc3339(UtcSeconds{0}, 0) == "1970-01-01T00:00:00+00:00".
std::string format_rfc3339(UtcSeconds instant, int32_t offset);

}  // namespace vorelane::expansion
