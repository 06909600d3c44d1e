/*
 * Prints a rule set as content lines by building one Property per line and passing the list to
 * format_properties. DTSTART comes first, then the rules, the exclusion rules, the excluded dates
 * and the added dates, each group in its stored order.
 */
#include <string>
#include <utility>
#include <vector>

#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_set.h"
#include "lib/serialization/properties.h"

namespace vorelane {
namespace {

// Parameters print in insertion order, so TZID comes before VALUE; an absent one is left out.
Parameters date_parameters(const std::optional<Zone>& tzid,
                           const std::optional<ValueType>& valueType) {
  Parameters parameters;
  if (tzid) parameters.insert("TZID", std::string(zone_name(*tzid)));
  if (valueType) parameters.insert("VALUE", std::string(value_type_name(*valueType)));
  return parameters;
}

// An entry without values prints an empty value, which does not read back.
template <typename Entry>
Property entry_property(std::string name, const Entry& entry) {
  std::string values;
  for (std::size_t i = 0; i < entry.values.size(); ++i) {
    if (i != 0) values += ',';
    values += format_datetime(entry.values[i]);
  }
  // The line carries the entry's own zone and value type, not those of the set.
  return Property{std::move(name), date_parameters(entry.tzid, entry.valueType), std::move(values)};
}

Property rule_property(std::string name, const RRule& rule) {
  Property property = rrule_to_property(rule);
  // rrule_to_property names its result RRULE, so the name is replaced afterwards to let EXRULE
  // share the same value text.
  property.name = std::move(name);
  return property;
}

}  // namespace

std::string format_rrule_set(const RRuleSet& set) {
  std::vector<Property> lines;
  // The 1 is the DTSTART line, which is written even when the set has no rules or dates.
  lines.reserve(1 + set.rrules.size() + set.exrules.size() + set.exdates.size() +
                set.rdates.size());
  lines.push_back(Property{"DTSTART", date_parameters(set.tzid, set.dtstartValueType),
                           format_datetime(set.dtstart)});
  for (const RRule& rule : set.rrules) lines.push_back(rule_property("RRULE", rule));
  for (const RRule& rule : set.exrules) lines.push_back(rule_property("EXRULE", rule));
  for (const ExDate& entry : set.exdates) lines.push_back(entry_property("EXDATE", entry));
  for (const RDate& entry : set.rdates) lines.push_back(entry_property("RDATE", entry));
  return format_properties(lines);
}

}  // namespace vorelane
