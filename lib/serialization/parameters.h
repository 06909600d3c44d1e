// Parameters: an ordered map of upper-case keys to texts, read from "K=V;K=V" lists.
//
// Entries stay in insertion order; inserting a present key replaces its value in place.
// Keys are upper-cased on insertion and on lookup, so lookups ignore letter case. The same
// reader serves the parameters of a content line and values made of name-value parts (an
// RRULE value).
//
//   parse_parameters("FREQ=DAILY;COUNT=3") -> {FREQ: DAILY, COUNT: 3}
//   parse_parameters("20240101T000000Z")  -> Text "20240101T000000Z"
//   parse_parameters("FREQ=DAILY;")        -> InvalidParameters "FREQ=DAILY;"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/common/expected.h"

namespace vorelane {

class Parameters {
 public:
  using Entry = std::pair<std::string, std::string>;  // key (upper case), value (as read)

  // Upper-cases the key; replaces in place when present.
  void insert(std::string_view key, std::string value);
  // Upper-cases the key before looking it up.
  const std::string* find(std::string_view key) const;

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  bool operator==(const Parameters&) const = default;

 private:
  std::vector<Entry> entries_;  // few entries: a linear scan beats hashing
};

struct PropertyError {
  enum class Kind { InvalidProperty, InvalidParameter, InvalidParameters };
  Kind kind;
  std::string text;
  bool operator==(const PropertyError&) const = default;

  // The prefix of the kind followed by the text, as a caller reports it.
  std::string message() const;
};

// A Text or a Parameters map.
using PropertyValue = std::variant<std::string, Parameters>;

Expected<PropertyValue, PropertyError> parse_parameters(std::string_view text);

}  // namespace vorelane
