/*
 * Reads a content line by cutting it at its colon, then cutting the head at its first semicolon,
 * and gives both the parameters and the value to parse_parameters. Printing runs the other way:
 * format_property reserves what printed_size computes and append_property writes the pieces.
 */
#include "lib/serialization/property.h"

#include "lib/serialization/unicode.h"

namespace vorelane {
namespace {

// Bytes of "K=V;K=V".
std::size_t map_size(const Parameters& parameters) {
  // One separator fewer than entries; the test for empty keeps the unsigned subtraction from
  // wrapping. FREQ=DAILY;COUNT=3 counts 1 + 10 + 7 = 18.
  std::size_t size = parameters.empty() ? 0 : parameters.size() - 1;
  for (const auto& [key, value] : parameters.entries()) size += key.size() + 1 + value.size();
  return size;
}

// A value map prints as "K=V;K=V"; an empty map prints as nothing.
void append_value_map(const Parameters& parameters, std::string& out) {
  bool first = true;
  for (const auto& [key, value] : parameters.entries()) {
    if (!first) out += ';';
    first = false;
    out += key;
    out += '=';
    out += value;
  }
}

}  // namespace

Expected<Property, PropertyError> parse_property(std::string_view line) {
  const std::string_view trimmed = unicode::trim(line);
  const std::size_t colon = trimmed.find(':');
  // A second colon fails the line even inside the value, as in "DTSTART:12:00". The error carries
  // the line as given, untrimmed.
  if (colon == std::string_view::npos || trimmed.find(':', colon + 1) != std::string_view::npos) {
    return unexpected(PropertyError{PropertyError::Kind::InvalidProperty, std::string(line)});
  }
  const std::string_view raw_head = trimmed.substr(0, colon);  // the text of the last failure
  const std::string_view head = unicode::trim(raw_head);

  const std::size_t semicolon = head.find(';');
  // Without a semicolon the length is npos and substr takes the whole head. An empty name is
  // accepted.
  std::string name = unicode::to_upper(unicode::trim(head.substr(0, semicolon)));
  const std::string_view parameter_text = semicolon == std::string_view::npos
                                              ? std::string_view()
                                              : unicode::trim(head.substr(semicolon + 1));

  // Empty parameter text reads as an empty map, so "RRULE:..." and "RRULE;:..." both pass the map
  // check below.
  auto parameters = parse_parameters(parameter_text);
  if (!parameters) return unexpected(std::move(parameters).error());
  auto value = parse_parameters(unicode::trim(trimmed.substr(colon + 1)));
  if (!value) return unexpected(std::move(value).error());

  // Only now, so that a malformed value is reported ahead of parameters that are plain text.
  auto* map = std::get_if<Parameters>(&*parameters);
  if (map == nullptr) {
    // raw_head keeps the space before the colon: "FOO;bar :x" reports "FOO;bar ".
    return unexpected(PropertyError{PropertyError::Kind::InvalidParameters, std::string(raw_head)});
  }
  return Property{std::move(name), std::move(*map), std::move(*value)};
}

// Bytes of the printed line.
std::size_t printed_size(const Property& property) {
  std::size_t size = property.name.size() + 1;
  if (!property.parameters.empty()) size += 1 + map_size(property.parameters);
  if (const auto* text = std::get_if<std::string>(&property.value)) {
    size += text->size();
  } else if (const auto* map = std::get_if<Parameters>(&property.value)) {
    size += map_size(*map);
  }
  return size;
}

void append_property(const Property& property, std::string& out) {
  out += property.name;
  // The semicolon belongs to the parameters, so a property without them prints as the name and the
  // colon directly.
  if (!property.parameters.empty()) {
    out += ';';
    append_value_map(property.parameters, out);
  }
  out += ':';
  if (const auto* text = std::get_if<std::string>(&property.value)) {
    out += *text;
  } else if (const auto* map = std::get_if<Parameters>(&property.value)) {
    append_value_map(*map, out);
  }
}

std::string format_property(const Property& property) {
  std::string out;
  out.reserve(printed_size(property));  // one allocation
  append_property(property, out);
  return out;
}

}  // namespace vorelane
