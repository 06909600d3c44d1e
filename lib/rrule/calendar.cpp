#include "lib/rrule/calendar.h"

#include <string>
#include <utility>

#include "lib/rrule/rrule_text.h"
#include "lib/serialization/properties.h"

namespace vorelane {
namespace {

// Every message the reader adds of its own; the others pass through from the content-line,
// date-time, RRULE and set-rule readers.
Unexpected<std::string> not_plain_text(std::string_view name) {
  return unexpected("Invalid " + std::string(name) + " value");
}
Unexpected<std::string> invalid_timezone(std::string_view text) {
  return unexpected("Invalid timezone: " + std::string(text));
}
Unexpected<std::string> invalid_value(std::string_view text) {
  return unexpected("Invalid value: " + std::string(text));
}

struct Context {
  std::optional<Zone> tzid;
  std::optional<ValueType> valueType;
};

// TZID, then VALUE; both optional, the keys in any letter case.
Result<Context> read_context(const Parameters& parameters) {
  Context context;
  if (const std::string* tzid = parameters.find("TZID")) {
    context.tzid = find_zone(*tzid);
    if (!context.tzid) return invalid_timezone(*tzid);
  }
  if (const std::string* value = parameters.find("VALUE")) {
    context.valueType = read_value_type(*value);
    if (!context.valueType) return invalid_value(*value);
  }
  return context;
}

Result<DtStart> read_dtstart(const Property& property) {
  const auto* text = std::get_if<std::string>(&property.value);
  if (text == nullptr) return not_plain_text(property.name);
  auto value = parse_datetime(*text);
  if (!value) return unexpected(value.error());
  auto context = read_context(property.parameters);
  if (!context) return unexpected(context.error());
  return new_dtstart(*value, std::move(context->tzid), context->valueType);
}

// Pieces are neither trimmed nor skipped when empty, so "a, b", "a,,b" and "a," fail.
Result<std::vector<DateTime>> read_date_list(std::string_view text) {
  std::vector<DateTime> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::size_t stop = comma == std::string_view::npos ? text.size() : comma;
    auto value = parse_datetime(text.substr(start, stop - start));
    if (!value) return unexpected(value.error());
    values.push_back(*value);
    if (comma == std::string_view::npos) return values;
    start = comma + 1;
  }
}

template <typename Entry, typename Build>
Result<Entry> read_entry(const Property& property, Build build) {
  const auto* text = std::get_if<std::string>(&property.value);
  if (text == nullptr) return not_plain_text(property.name);
  auto values = read_date_list(*text);
  if (!values) return unexpected(values.error());
  auto context = read_context(property.parameters);
  if (!context) return unexpected(context.error());
  return build(std::move(values).value(), std::move(context->tzid), context->valueType);
}

// Appends the element that was read to `list`, or gives the reading's message.
template <typename T>
Result<void> append(Result<T>&& element, std::vector<T>& list) {
  if (!element) return unexpected(std::move(element).error());
  list.push_back(std::move(element).value());
  return {};
}

Result<void> interpret(const Property& property, Calendar& calendar) {
  const std::string& name = property.name;
  if (name == "DTSTART") return append(read_dtstart(property), calendar.dtstarts);
  if (name == "RRULE") return append(rrule_from_property(property), calendar.rrules);
  if (name == "EXRULE") return append(rrule_from_property(property), calendar.exrules);
  if (name == "RDATE") return append(read_entry<RDate>(property, new_rdate), calendar.rdates);
  if (name == "EXDATE") {
    return append(read_entry<ExDate>(property, new_exdate), calendar.exdates);
  }
  return {};  // BEGIN, END, X- and every other property carry nothing for the set
}

}  // namespace

Result<Calendar> parse_calendar(std::string_view text) {
  auto properties = parse_properties(text);
  if (!properties) return unexpected(properties.error());
  Calendar calendar;
  for (const Property& property : *properties) {
    const Result<void> step = interpret(property, calendar);
    if (!step) return unexpected(step.error());
  }
  return calendar;
}

}  // namespace vorelane
