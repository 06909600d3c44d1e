// Coverage: what an EXRULE provably removes from a rule, read from the two patterns alone.
//
// Every rule of a set starts at the set's start and resolves wall times to instants the same
// way, so an EXRULE whose candidate wall times include every candidate wall time of a rule
// (from some wall time on) excludes each such occurrence of the rule, up to the EXRULE's own
// end. Knowing that lets the rule skip a run of excluded occurrences by period arithmetic,
// or stop at once, instead of producing and discarding them one by one.
//
// Two patterns are recognised, both exact:
//   - the same pattern (frequency, interval, week start, every list after defaults): the two
//     rules have the same candidates, so the EXRULE removes the rule's occurrences up to its
//     UNTIL; with COUNT, when the rule's own COUNT is no larger, likewise;
//   - an EXRULE without COUNT or BYSETPOS that steps every day, hour, minute or second
//     (interval 1) and admits every day (each of its day lists holds the rule's list of that
//     kind), hour, minute and second the rule uses: a plain FREQ=SECONDLY admits every candidate of
//     any rule, a plain FREQ=DAILY every one of a rule at the start's time of day. Its
//     candidates are every wall time from its first period on that pass its filters.
//
//   rule FREQ=DAILY, exrule FREQ=SECONDLY         -> {first second of the start, forever}
//   rule FREQ=MINUTELY, exrule FREQ=MINUTELY;UNTIL=u -> {every wall time, through u}
//   rule FREQ=MONTHLY, exrule FREQ=DAILY           -> {the start's day, forever}
//   rule FREQ=WEEKLY;BYDAY=MO, exrule FREQ=DAILY;BYDAY=MO,TU -> {the start's day, forever}
//   rule FREQ=DAILY;BYHOUR=9, exrule FREQ=HOURLY;BYHOUR=10 -> nothing known
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/expansion/engine_rule.h"

namespace vorelane::expansion {

struct Coverage {
  LocalSeconds from_wall;      // candidates at this wall time or later (kEarliestWall: all)...
  UtcSeconds through_instant;  // ... that land at or before this instant (kLastInstant: all)
                               // are occurrences of the EXRULE
};

inline constexpr LocalSeconds kEarliestWall{INT64_MIN};
inline constexpr UtcSeconds kLastInstant{INT64_MAX};

std::optional<Coverage> coverage(const EngineRule& rule, const EngineRule& exrule);

// For each rule, the most the EXRULEs are proven to remove: everything from the earliest wall
// time when some EXRULE removes all that follows, else the run that reaches furthest. Time is
// linear in the rules and EXRULEs (times a logarithm): EXRULEs of a rule's own pattern are
// looked up by pattern, and of the others only the kCoveringCandidates reaching furthest are
// tried against every rule. Trying fewer proves less, never anything false.
inline constexpr std::size_t kCoveringCandidates = 16;
std::vector<std::optional<Coverage>> coverages(const std::vector<EngineRule>& rules,
                                               const std::vector<EngineRule>& exrules);

}  // namespace vorelane::expansion
