// The printer of the rule-set document, declared in calendar.h.
#include <string>
#include <utility>
#include <vector>

#include "lib/rrule/calendar.h"
#include "lib/rrule/rrule_text.h"
#include "lib/serialization/properties.h"

namespace vorelane {
namespace {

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
  return Property{std::move(name), date_parameters(entry.tzid, entry.valueType), std::move(values)};
}

// Lines are joined by one line feed, as format_properties joins them.
void start_line(std::string& out) {
  if (!out.empty()) out += '\n';
}

}  // namespace

std::string format_rrule_set(const RRuleSet& set) {
  std::string out;
  append_property(Property{"DTSTART", date_parameters(set.tzid, set.dtstartValueType),
                           format_datetime(set.dtstart)},
                  out);
  for (const RRule& rule : set.rrules) {
    start_line(out);
    append_rrule(rule, "RRULE", out);
  }
  for (const RRule& rule : set.exrules) {
    start_line(out);
    append_rrule(rule, "EXRULE", out);
  }
  for (const ExDate& entry : set.exdates) {
    start_line(out);
    append_property(entry_property("EXDATE", entry), out);
  }
  for (const RDate& entry : set.rdates) {
    start_line(out);
    append_property(entry_property("RDATE", entry), out);
  }
  return out;
}

}  // namespace vorelane
