// RRuleSet: one DTSTART with its zone and value type, and the rules, exclusion rules,
// excluded dates and extra dates that go with it; and the rules that bind them together.
//
// Every DateTime is of kind DATE (no time) or DATE-TIME (floating or with an offset). The kind
// of a start is its stated value type, else the kind of its value; of an RDATE or EXDATE entry
// its stated value type, else the kind of its first value (an entry with neither has no kind);
// of a rule's UNTIL the kind of the until value.
//
// Invariants of the values the builders hand out:
//   DtStart       a non-UTC DATE-TIME has a zone; a stated value type is the value's kind
//   RDate/ExDate  every value is of the entry's kind
//   RRuleSet      every entry with a kind and every rule's UNTIL has the start's kind, when
//                 built by build_rrule_set, rrule_set_from_calendar or the set_* builders;
//                 merge_calendar deliberately checks none of this
// Sets and entries are plain values: building copies, nothing is shared, sorted, merged or
// de-duplicated, and a set never changes after it is built. Which message wins when several
// rules are broken is decided by each builder's order of checks, documented below.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/common/expected.h"
#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule.h"

namespace vorelane {

// The VALUE parameter.
enum class ValueType : uint8_t { Date, DateTime };

// "DATE" or "DATE-TIME".
std::string_view value_type_name(ValueType type);
// Upper-cased first, so "date-time" reads; anything else gives nothing.
std::optional<ValueType> read_value_type(std::string_view text);
ValueType kind_of(const DateTime& value);

struct DtStart {
  DateTime value;
  std::optional<Zone> tzid;
  std::optional<ValueType> valueType;
  bool operator==(const DtStart&) const = default;
};

struct RDate {
  std::vector<DateTime> values;  // in the order given, repeats kept
  std::optional<Zone> tzid;
  std::optional<ValueType> valueType;
  bool operator==(const RDate&) const = default;
};

struct ExDate {
  std::vector<DateTime> values;  // in the order given, repeats kept
  std::optional<Zone> tzid;
  std::optional<ValueType> valueType;
  bool operator==(const ExDate&) const = default;
};

struct RRuleSet {
  DateTime dtstart;
  std::optional<Zone> tzid;  // the zone the set is evaluated in; none means UTC
  std::optional<ValueType> dtstartValueType;
  std::vector<RRule> rrules;
  std::vector<RRule> exrules;
  std::vector<ExDate> exdates;
  std::vector<RDate> rdates;
  bool operator==(const RRuleSet&) const = default;
};

struct Calendar;  // lib/rrule/calendar.h

// Checks, in order: a non-UTC DATE-TIME needs a zone ("TZID is requred for non-UTC DTSTART");
// a stated value type must be the value's kind ("DTSTART value and value type do not match").
Result<DtStart> new_dtstart(DateTime value, std::optional<Zone> tzid,
                            std::optional<ValueType> valueType);
// Every value must be of the stated value type, or without one of the first value's kind.
// The zone is not compared with the values.
Result<RDate> new_rdate(std::vector<DateTime> values, std::optional<Zone> tzid,
                        std::optional<ValueType> valueType);
Result<ExDate> new_exdate(std::vector<DateTime> values, std::optional<Zone> tzid,
                          std::optional<ValueType> valueType);

// A set with that start and no rules or entries.
RRuleSet new_rrule_set(const DtStart& start);

// Each replaces the set's list of that kind. Elements are checked against the start's kind
// in list order; the first mismatch is the result.
Result<RRuleSet> set_exdates(RRuleSet set, std::vector<ExDate> exdates);
Result<RRuleSet> set_rdates(RRuleSet set, std::vector<RDate> rdates);
Result<RRuleSet> set_rrules(RRuleSet set, std::vector<RRule> rrules);
Result<RRuleSet> set_exrules(RRuleSet set, std::vector<RRule> exrules);

// From plain arguments. Order: zone name ("failed to parse timezone"), value type text
// ("Invalid value type: "), new_dtstart, then set_rrules, set_exrules, set_exdates,
// set_rdates.
Result<RRuleSet> build_rrule_set(DateTime dtstart, std::optional<std::string_view> tzid,
                                 std::optional<std::string_view> valueType,
                                 std::vector<RRule> rrules, std::vector<RRule> exrules,
                                 std::vector<ExDate> exdates, std::vector<RDate> rdates);

// From a read document. Order: exactly one DTSTART ("Only one DTSTART is allowed",
// "DTSTART is required"), then set_exdates, set_rdates, set_rrules, set_exrules: not the
// constructor's order, so the two may report different messages for the same faults.
Result<RRuleSet> rrule_set_from_calendar(Calendar calendar);

// A copy of `set` with the document's elements appended after its own and, when the document
// has one DTSTART, its start, zone and value type replaced by that one's. Only the DTSTART
// count is checked; no kind rule is applied to old or new elements.
Result<RRuleSet> merge_calendar(const RRuleSet& set, const Calendar& calendar);
// The same merge made in `set` itself, which changes only when the result is a success: a
// caller that keeps the set saves copying it, so merging many documents one after another
// costs what they hold rather than what the set has grown to.
Result<void> merge_calendar_into(RRuleSet& set, Calendar calendar);

}  // namespace vorelane
