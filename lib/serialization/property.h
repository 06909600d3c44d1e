// Property: one content line, "NAME;K=V;K=V:VALUE", read and printed.
//
// The grammar is deliberately small: exactly one colon per line, no quoting, no escaping,
// no unfolding. The name is upper-cased and otherwise unexamined; the value is read with the
// parameter reader and so is either plain text or a map of parts.
//
//   parse_property("rrule : freq = daily") -> RRULE, {}, {FREQ: daily}
//   format_property(DTSTART, {TZID: Europe/Paris}, "20240101T090000")
//     -> "DTSTART;TZID=Europe/Paris:20240101T090000"
#pragma once

#include <string>
#include <string_view>

#include "lib/common/expected.h"
#include "lib/serialization/parameters.h"

namespace vorelane {

struct Property {
  std::string name;  // upper case
  Parameters parameters;
  PropertyValue value;
  bool operator==(const Property&) const = default;
};

Expected<Property, PropertyError> parse_property(std::string_view line);
std::string format_property(const Property& property);
// The same text appended to `out`; printed_size(property) is its length in bytes.
void append_property(const Property& property, std::string& out);
std::size_t printed_size(const Property& property);

}  // namespace vorelane
