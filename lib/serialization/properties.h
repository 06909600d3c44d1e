// Multi-line iCalendar text: lines split at line feeds, each read as a Property.
//
// All lines are read before any is interpreted, so one malformed line fails the whole text.
// Printing joins lines with a single line feed and adds none after the last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/common/expected.h"
#include "lib/serialization/property.h"

namespace vorelane {

// Fails with the message of the first malformed line.
Result<std::vector<Property>> parse_properties(std::string_view text);
std::string format_properties(const std::vector<Property>& properties);

}  // namespace vorelane
