// Calendar: a rule-set document read into its properties, grouped by kind.
//
// Each list holds one element per line of that kind, in document order; each element has
// passed its own per-line checks (a DTSTART rule D, an RDATE or EXDATE rule E, a rule line the
// RRULE reader) but nothing relates the lines to each other yet: several DTSTARTs, or entries
// of another kind than the start, are judged by the set builders in rrule_set.h. Lines of
// other properties, parameters other than TZID and VALUE, and the order between lines of
// different kinds are not kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/common/expected.h"
#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane {

struct Calendar {
  std::vector<DtStart> dtstarts;
  std::vector<RRule> rrules;
  std::vector<RRule> exrules;
  std::vector<ExDate> exdates;
  std::vector<RDate> rdates;
  bool operator==(const Calendar&) const = default;
};

// Reads every line first (one malformed line anywhere fails the text), then interprets the
// properties in document order; the first failure is the result.
Result<Calendar> parse_calendar(std::string_view text);

// The rule-set document: DTSTART, then the RRULEs, EXRULEs, EXDATEs and RDATEs, each in list
// order, TZID before VALUE on every line. Cannot fail.
std::string format_rrule_set(const RRuleSet& set);

}  // namespace vorelane
