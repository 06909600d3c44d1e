#include "lib/rrule/rrule_set.h"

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

using Check = Expected<void, std::string>;

ValueType start_kind(const RRuleSet& set) {
  return set.dtstartValueType.value_or(kind_of(set.dtstart));
}

// Rule D.
Check check_dtstart(const DateTime& value, const std::optional<Zone>& tzid,
                    std::optional<ValueType> valueType) {
  // A non-zero offset is not UTC either: only offset 0 pins a value without a zone.
  if (!value.is_date() && !tzid && !value.is_utc()) return fail(kZoneRequired);
  if (valueType && *valueType != kind_of(value)) return fail(kStartTypeMismatch);
  return {};
}

// Rule E: an empty list without a value type passes.
Check check_entry_values(const std::vector<DateTime>& values, std::optional<ValueType> valueType,
                         std::string_view mixed) {
  if (values.empty()) return {};
  const ValueType expected = valueType.value_or(kind_of(values.front()));
  for (const DateTime& value : values) {
    if (kind_of(value) != expected) return fail(mixed);
  }
  return {};
}

// Rule X: an entry without a value type or a value has no kind and always passes.
template <typename Entry>
Check check_entries(ValueType kind, const std::vector<Entry>& entries, std::string_view mismatch) {
  for (const Entry& entry : entries) {
    const bool fits = entry.valueType
                          ? *entry.valueType == kind
                          : entry.values.empty() || kind_of(entry.values.front()) == kind;
    if (!fits) return fail(mismatch);
  }
  return {};
}

// Rule U, the same for rules and exclusion rules.
Check check_rules(ValueType kind, const std::vector<RRule>& rules) {
  for (const RRule& rule : rules) {
    if (rule.until && kind_of(*rule.until) != kind) return fail(kUntilKind);
  }
  return {};
}

template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::string_view value_type_name(ValueType type) {
  return type == ValueType::Date ? "DATE" : "DATE-TIME";
}

std::optional<ValueType> read_value_type(std::string_view text) {
  const std::string upper = unicode::to_upper(text);
  if (upper == "DATE") return ValueType::Date;
  if (upper == "DATE-TIME") return ValueType::DateTime;
  return std::nullopt;
}

ValueType kind_of(const DateTime& value) {
  return value.is_date() ? ValueType::Date : ValueType::DateTime;
}

Result<DtStart> new_dtstart(DateTime value, std::optional<Zone> tzid,
                            std::optional<ValueType> valueType) {
  if (Check check = check_dtstart(value, tzid, valueType); !check) {
    return unexpected(check.error());
  }
  return DtStart{value, std::move(tzid), valueType};
}

Result<RDate> new_rdate(std::vector<DateTime> values, std::optional<Zone> tzid,
                        std::optional<ValueType> valueType) {
  if (Check check = check_entry_values(values, valueType, kMixedRDate); !check) {
    return unexpected(check.error());
  }
  return RDate{std::move(values), std::move(tzid), valueType};
}

Result<ExDate> new_exdate(std::vector<DateTime> values, std::optional<Zone> tzid,
                          std::optional<ValueType> valueType) {
  if (Check check = check_entry_values(values, valueType, kMixedExDate); !check) {
    return unexpected(check.error());
  }
  return ExDate{std::move(values), std::move(tzid), valueType};
}

RRuleSet new_rrule_set(const DtStart& start) {
  RRuleSet set;
  set.dtstart = start.value;
  set.tzid = start.tzid;
  set.dtstartValueType = start.valueType;
  return set;
}

Result<RRuleSet> set_exdates(RRuleSet set, std::vector<ExDate> exdates) {
  if (Check check = check_entries(start_kind(set), exdates, kExDateKind); !check) {
    return unexpected(check.error());
  }
  set.exdates = std::move(exdates);
  return set;
}

Result<RRuleSet> set_rdates(RRuleSet set, std::vector<RDate> rdates) {
  if (Check check = check_entries(start_kind(set), rdates, kRDateKind); !check) {
    return unexpected(check.error());
  }
  set.rdates = std::move(rdates);
  return set;
}

Result<RRuleSet> set_rrules(RRuleSet set, std::vector<RRule> rrules) {
  if (Check check = check_rules(start_kind(set), rrules); !check) {
    return unexpected(check.error());
  }
  set.rrules = std::move(rrules);
  return set;
}

Result<RRuleSet> set_exrules(RRuleSet set, std::vector<RRule> exrules) {
  if (Check check = check_rules(start_kind(set), exrules); !check) {
    return unexpected(check.error());
  }
  set.exrules = std::move(exrules);
  return set;
}

Result<RRuleSet> build_rrule_set(DateTime dtstart, std::optional<std::string_view> tzid,
                                 std::optional<std::string_view> valueType,
                                 std::vector<RRule> rrules, std::vector<RRule> exrules,
                                 std::vector<ExDate> exdates, std::vector<RDate> rdates) {
  std::optional<Zone> zone;
  if (tzid) {
    zone = find_zone(*tzid);
    if (!zone) return fail(kUnknownZone);
  }
  std::optional<ValueType> type;
  if (valueType) {
    type = read_value_type(*valueType);
    if (!type) return invalid_value_type(*valueType);
  }
  Check check = check_dtstart(dtstart, zone, type);
  if (!check) return unexpected(check.error());

  // What set_rrules, set_exrules, set_exdates and set_rdates would check, in that order.
  RRuleSet set = new_rrule_set(DtStart{dtstart, zone, type});
  const ValueType kind = start_kind(set);
  check = check_rules(kind, rrules);
  if (check) check = check_rules(kind, exrules);
  if (check) check = check_entries(kind, exdates, kExDateKind);
  if (check) check = check_entries(kind, rdates, kRDateKind);
  if (!check) return unexpected(check.error());
  set.rrules = std::move(rrules);
  set.exrules = std::move(exrules);
  set.exdates = std::move(exdates);
  set.rdates = std::move(rdates);
  return set;
}

Result<RRuleSet> rrule_set_from_calendar(const Calendar& calendar) {
  if (calendar.dtstarts.size() > 1) return fail(kSeveralStarts);
  if (calendar.dtstarts.empty()) return fail(kNoStart);

  // What set_exdates, set_rdates, set_rrules and set_exrules would check, in that order.
  RRuleSet set = new_rrule_set(calendar.dtstarts.front());
  const ValueType kind = start_kind(set);
  Check check = check_entries(kind, calendar.exdates, kExDateKind);
  if (check) check = check_entries(kind, calendar.rdates, kRDateKind);
  if (check) check = check_rules(kind, calendar.rrules);
  if (check) check = check_rules(kind, calendar.exrules);
  if (!check) return unexpected(check.error());
  set.exdates = calendar.exdates;
  set.rdates = calendar.rdates;
  set.rrules = calendar.rrules;
  set.exrules = calendar.exrules;
  return set;
}

Result<RRuleSet> merge_calendar(const RRuleSet& set, const Calendar& calendar) {
  if (calendar.dtstarts.size() > 1) return fail(kSeveralStarts);
  RRuleSet merged = set;
  if (calendar.dtstarts.size() == 1) {
    const DtStart& start = calendar.dtstarts.front();
    merged.dtstart = start.value;
    merged.tzid = start.tzid;
    merged.dtstartValueType = start.valueType;
  }
  append(merged.rrules, calendar.rrules);
  append(merged.exrules, calendar.exrules);
  append(merged.exdates, calendar.exdates);
  append(merged.rdates, calendar.rdates);
  return merged;
}

}  // namespace vorelane
