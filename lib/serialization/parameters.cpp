#include "lib/serialization/parameters.h"

#include <algorithm>

#include "lib/serialization/unicode.h"

namespace vorelane {

void Parameters::insert(std::string_view key, std::string value) {
  std::string upper = unicode::to_upper(key);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&upper](const Entry& entry) { return entry.first == upper; });
  if (found != entries_.end()) {
    found->second = std::move(value);
  } else {
    entries_.emplace_back(std::move(upper), std::move(value));
  }
}

const std::string* Parameters::find(std::string_view key) const {
  const std::string upper = unicode::to_upper(key);
  for (const Entry& entry : entries_) {
    if (entry.first == upper) return &entry.second;
  }
  return nullptr;
}

std::string PropertyError::message() const {
  std::string_view prefix;
  switch (kind) {
    case Kind::InvalidProperty:
      prefix = "Invalid property: ";
      break;
    case Kind::InvalidParameter:
      prefix = "Invalid parameter: ";
      break;
    case Kind::InvalidParameters:
      prefix = "Invalid parameters: ";
      break;
  }
  std::string out(prefix);
  out += text;
  return out;
}

Expected<PropertyValue, PropertyError> parse_parameters(std::string_view text) {
  Parameters parameters;
  // Every ';' splits, so n separators give n + 1 pieces, empty ones included.
  std::size_t start = 0;
  while (true) {
    const std::size_t semicolon = text.find(';', start);
    const std::size_t stop = semicolon == std::string_view::npos ? text.size() : semicolon;
    const std::string_view piece = unicode::trim(text.substr(start, stop - start));

    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      if (piece.find('=', equals + 1) != std::string_view::npos) {
        return unexpected(PropertyError{PropertyError::Kind::InvalidParameter, std::string(piece)});
      }
      parameters.insert(unicode::trim(piece.substr(0, equals)),
                        std::string(unicode::trim(piece.substr(equals + 1))));
    } else if (!parameters.empty()) {
      return unexpected(PropertyError{PropertyError::Kind::InvalidParameters, std::string(text)});
    } else if (!piece.empty()) {
      // Plain text wins outright while nothing has been read: "a,b;c" is the text "a,b".
      return PropertyValue(std::string(piece));
    }

    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  return PropertyValue(std::move(parameters));
}

}  // namespace vorelane
