/*
 * Splits text into lines for parse_property and joins printed properties back together; blank
 * lines are skipped on reading, so empty text gives an empty list.
 */
#include "lib/serialization/properties.h"

#include "lib/serialization/unicode.h"

namespace vorelane {

Result<std::vector<Property>> parse_properties(std::string_view text) {
  std::vector<Property> properties;
  std::size_t start = 0;
  // start may equal the size: after "A:1\n" it is 4, which reads one last empty line, and then 5
  // ends the loop.
  while (start <= text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t stop = feed == std::string_view::npos ? text.size() : feed;
    // Trimming also drops the carriage return of a CRLF ending.
    const std::string_view line = unicode::trim(text.substr(start, stop - start));
    if (!line.empty()) {
      auto property = parse_property(line);
      if (!property) return unexpected(property.error().message());
      properties.push_back(std::move(property).value());
    }
    start = stop + 1;
  }
  return properties;
}

std::string format_properties(const std::vector<Property>& properties) {
  std::string out;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (i != 0) out += '\n';
    out += format_property(properties[i]);
  }
  return out;
}

}  // namespace vorelane
