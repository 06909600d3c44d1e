/*
 * Builds recurrence sets and checks that their dates agree in kind, in two layers: a start, RDATE
 * or EXDATE is first checked on its own, then the lists of a set are checked against its start.
 * The checking builders fill in the set first and pass it to checked, which gives back either the
 * set or the first message found. The expected kind is read from the set's own start, so the start
 * has to be in place before a list is checked. The merge functions append lists without that step
 * and test the number of starts alone.
 */
#include "lib/rrule/rrule_set.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "lib/rrule/calendar.h"
#include "lib/serialization/unicode.h"

namespace vorelane {
namespace {

// Every message of the set rules.
Unexpected<std::string> fail(std::string_view message) {
  return unexpected(std::string(message));
}
constexpr std::string_view kUnknownZone = "failed to parse timezone";
constexpr std::string_view kZoneRequired = "TZID is requred for non-UTC DTSTART";
constexpr std::string_view kStartTypeMismatch = "DTSTART value and value type do not match";
// The two "mixed" messages concern values that disagree within one entry; the "kind" messages
// below concern an entry or UNTIL that disagrees with the set's start.
constexpr std::string_view kMixedRDate =
    "All RDATE instances must have the same value type as specified in RDATE";
constexpr std::string_view kMixedExDate =
    "All EXDATE instances must have the same value type as specified in EXDATE";
constexpr std::string_view kRDateKind = "RDATE value type does not match DTSTART value type";
constexpr std::string_view kExDateKind = "EXDATE value type does not match DTSTART value type";
constexpr std::string_view kUntilKind = "RRULE UNTIL value type does not match DTSTART value type";
constexpr std::string_view kSeveralStarts = "Only one DTSTART is allowed";
constexpr std::string_view kNoStart = "DTSTART is required";
Unexpected<std::string> invalid_value_type(std::string_view text) {
  return unexpected("Invalid value type: " + std::string(text));
}

// The stated type wins over the kind of the value. The two agree once check_dtstart has passed,
// but DtStart is a plain struct that can also be filled in without it.
ValueType start_kind(const RRuleSet& set) {
  return set.dtstartValueType.value_or(kind_of(set.dtstart));
}

// Rule D.
Result<void> check_dtstart(const DateTime& value, const std::optional<Zone>& tzid,
                           std::optional<ValueType> valueType) {
  // A non-zero offset is not UTC either: only offset 0 pins a value without a zone.
  if (!value.is_date() && !tzid && !value.is_utc()) return fail(kZoneRequired);
  // Tested after the zone, so a floating DATE-TIME with no zone and a stated type of Date breaks
  // both rules and reports kZoneRequired.
  if (valueType && *valueType != kind_of(value)) return fail(kStartTypeMismatch);
  return {};
}

// Rule E: an empty list without a value type passes.
Result<void> check_entry_values(const std::vector<DateTime>& values,
                                std::optional<ValueType> valueType, std::string_view mixed) {
  if (values.empty()) return {};
  // Without a stated type the first value sets the expectation and can't fail itself: a date
  // followed by a date-time fails at the second. With DateTime stated, the same list fails at the
  // first.
  const ValueType expected = valueType.value_or(kind_of(values.front()));
  for (const DateTime& value : values) {
    if (kind_of(value) != expected) return fail(mixed);
  }
  return {};
}

// Rule X: an entry without a value type or a value has no kind and always passes.
template <typename Entry>
Result<void> check_entries(ValueType kind, const std::vector<Entry>& entries,
                           std::string_view mismatch) {
  for (const Entry& entry : entries) {
    // A stated type decides even when the entry has no values, so an empty entry stated as Date
    // fails against a DATE-TIME start. Otherwise the first value stands for all of them, which
    // relies on check_entry_values having found the entry uniform.
    const bool fits = entry.valueType
                          ? *entry.valueType == kind
                          : entry.values.empty() || kind_of(entry.values.front()) == kind;
    if (!fits) return fail(mismatch);
  }
  return {};
}

// Rule U, the same for rules and exclusion rules.
Result<void> check_rules(ValueType kind, const std::vector<RRule>& rules) {
  for (const RRule& rule : rules) {
    // Compares kinds only; whether UNTIL lies before the start is not looked at. A rule without
    // UNTIL passes.
    if (rule.until && kind_of(*rule.until) != kind) return fail(kUntilKind);
  }
  return {};
}

// The lists of a set that are checked against its start.
enum class Member : uint8_t { RRules, ExRules, ExDates, RDates };

// Rules X and U over the lists of `set` named in `order`, in that order; the first failure is
// the result. The builders differ only in the order they pass.
Result<void> check_members(const RRuleSet& set, std::initializer_list<Member> order) {
  const ValueType kind = start_kind(set);
  for (const Member member : order) {
    // Starts each round as a success, so a new Member without a case below would pass unchecked.
    Result<void> check;
    switch (member) {
      case Member::RRules:
        check = check_rules(kind, set.rrules);
        break;
      case Member::ExRules:
        check = check_rules(kind, set.exrules);
        break;
      case Member::ExDates:
        check = check_entries(kind, set.exdates, kExDateKind);
        break;
      case Member::RDates:
        check = check_entries(kind, set.rdates, kRDateKind);
        break;
    }
    if (!check) return check;
  }
  return {};
}

// `set` once its lists named in `order` pass.
Result<RRuleSet> checked(RRuleSet set, std::initializer_list<Member> order) {
  // The set is held by value: on failure it is dropped and the caller receives the message alone.
  if (Result<void> check = check_members(set, order); !check) {
    return unexpected(std::move(check).error());
  }
  return set;
}

template <typename T>
void append(std::vector<T>& to, std::vector<T>&& from) {
  // An empty target takes over the whole vector; otherwise the elements are moved one by one
  // behind the existing ones, which keep their order.
  if (to.empty()) {
    to = std::move(from);
  } else {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }
}

}  // namespace

std::string_view value_type_name(ValueType type) {
  return type == ValueType::Date ? "DATE" : "DATE-TIME";
}

std::optional<ValueType> read_value_type(std::string_view text) {
  // Compares with the printed names, so reading and printing can't drift apart.
  if (unicode::upper_equals(text, value_type_name(ValueType::Date))) return ValueType::Date;
  if (unicode::upper_equals(text, value_type_name(ValueType::DateTime))) return ValueType::DateTime;
  return std::nullopt;
}

ValueType kind_of(const DateTime& value) {
  return value.is_date() ? ValueType::Date : ValueType::DateTime;
}

Result<DtStart> new_dtstart(DateTime value, std::optional<Zone> tzid,
                            std::optional<ValueType> valueType) {
  if (Result<void> check = check_dtstart(value, tzid, valueType); !check) {
    return unexpected(check.error());
  }
  return DtStart{value, std::move(tzid), valueType};
}

Result<RDate> new_rdate(std::vector<DateTime> values, std::optional<Zone> tzid,
                        std::optional<ValueType> valueType) {
  // Has to run before the values are moved into the entry. The set's start is unknown here, so
  // that comparison waits until the entry joins a set.
  if (Result<void> check = check_entry_values(values, valueType, kMixedRDate); !check) {
    return unexpected(check.error());
  }
  return RDate{std::move(values), std::move(tzid), valueType};
}

Result<ExDate> new_exdate(std::vector<DateTime> values, std::optional<Zone> tzid,
                          std::optional<ValueType> valueType) {
  if (Result<void> check = check_entry_values(values, valueType, kMixedExDate); !check) {
    return unexpected(check.error());
  }
  return ExDate{std::move(values), std::move(tzid), valueType};
}

RRuleSet new_rrule_set(const DtStart& start) {
  // Takes the start as given, without running check_dtstart.
  RRuleSet set;
  set.dtstart = start.value;
  set.tzid = start.tzid;
  set.dtstartValueType = start.valueType;
  return set;
}

Result<RRuleSet> set_exdates(RRuleSet set, std::vector<ExDate> exdates) {
  set.exdates = std::move(exdates);
  // Checks the list just replaced and no other, so mismatches already present in the remaining
  // lists go unreported.
  return checked(std::move(set), {Member::ExDates});
}

Result<RRuleSet> set_rdates(RRuleSet set, std::vector<RDate> rdates) {
  set.rdates = std::move(rdates);
  return checked(std::move(set), {Member::RDates});
}

Result<RRuleSet> set_rrules(RRuleSet set, std::vector<RRule> rrules) {
  set.rrules = std::move(rrules);
  return checked(std::move(set), {Member::RRules});
}

Result<RRuleSet> set_exrules(RRuleSet set, std::vector<RRule> exrules) {
  set.exrules = std::move(exrules);
  return checked(std::move(set), {Member::ExRules});
}

Result<RRuleSet> build_rrule_set(DateTime dtstart, std::optional<std::string_view> tzid,
                                 std::optional<std::string_view> valueType,
                                 std::vector<RRule> rrules, std::vector<RRule> exrules,
                                 std::vector<ExDate> exdates, std::vector<RDate> rdates) {
  std::optional<Zone> zone;
  if (tzid) {
    zone = find_zone(*tzid);
    // A name that is given but not found must fail here; an empty zone would otherwise pass for
    // "no TZID given". The value type below is handled the same way.
    if (!zone) return fail(kUnknownZone);
  }
  std::optional<ValueType> type;
  if (valueType) {
    type = read_value_type(*valueType);
    if (!type) return invalid_value_type(*valueType);
  }
  if (Result<void> check = check_dtstart(dtstart, zone, type); !check) {
    return unexpected(std::move(check).error());
  }

  RRuleSet set = new_rrule_set(DtStart{dtstart, zone, type});
  // Filling all four lists and checking once gives the same result as calling the four set_*
  // builders in turn, since each list is compared with the same start and not with the other
  // lists.
  set.rrules = std::move(rrules);
  set.exrules = std::move(exrules);
  set.exdates = std::move(exdates);
  set.rdates = std::move(rdates);
  // The order of set_rrules, set_exrules, set_exdates, set_rdates.
  return checked(std::move(set),
                 {Member::RRules, Member::ExRules, Member::ExDates, Member::RDates});
}

Result<RRuleSet> rrule_set_from_calendar(Calendar calendar) {
  if (calendar.dtstarts.size() > 1) return fail(kSeveralStarts);
  // Together with the test above this leaves exactly one start, which front() below needs.
  if (calendar.dtstarts.empty()) return fail(kNoStart);

  RRuleSet set = new_rrule_set(calendar.dtstarts.front());
  set.exdates = std::move(calendar.exdates);
  set.rdates = std::move(calendar.rdates);
  set.rrules = std::move(calendar.rrules);
  set.exrules = std::move(calendar.exrules);
  // The order of set_exdates, set_rdates, set_rrules, set_exrules: not the constructor's.
  return checked(std::move(set),
                 {Member::ExDates, Member::RDates, Member::RRules, Member::ExRules});
}

Result<void> merge_calendar_into(RRuleSet& set, Calendar calendar) {
  // Must stay ahead of every assignment: it is the one failure returned here, and `set` has to be
  // unchanged when it happens.
  if (calendar.dtstarts.size() > 1) return fail(kSeveralStarts);
  if (calendar.dtstarts.size() == 1) {
    // The start is replaced as a whole, absent fields included: a document start without a zone
    // clears the zone the set had. With no start in the document, the set keeps its own.
    const DtStart& start = calendar.dtstarts.front();
    set.dtstart = start.value;
    set.tzid = start.tzid;
    set.dtstartValueType = start.valueType;
  }
  append(set.rrules, std::move(calendar.rrules));
  append(set.exrules, std::move(calendar.exrules));
  append(set.exdates, std::move(calendar.exdates));
  append(set.rdates, std::move(calendar.rdates));
  return {};
}

Result<RRuleSet> merge_calendar(const RRuleSet& set, const Calendar& calendar) {
  // Merging into a copy leaves the caller's set untouched, and the by-value parameter of
  // merge_calendar_into copies the calendar, so its lists can be moved from there.
  RRuleSet merged = set;
  if (Result<void> merging = merge_calendar_into(merged, calendar); !merging) {
    return unexpected(std::move(merging).error());
  }
  return merged;
}

}  // namespace vorelane
