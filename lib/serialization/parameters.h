// Parameters: an ordered map of upper-case keys to texts, read from "K=V;K=V" lists.
//
// Entries stay in insertion order; inserting a present key replaces its value in place.
// Keys are upper-cased on insertion and on lookup, so lookups ignore letter case. The same
// reader serves the parameters of a content line and values made of name-value parts (an
// RRULE value). Inserting and finding take expected constant time whatever the number of
// entries (a scan of at most kScanLimit keys, then a KeyIndex), so reading n entries is
// linear in the text.
//
//   parse_parameters("FREQ=DAILY;COUNT=3") -> {FREQ: DAILY, COUNT: 3}
//   parse_parameters("20240101T000000Z")  -> Text "20240101T000000Z"
//   parse_parameters("FREQ=DAILY;")        -> InvalidParameters "FREQ=DAILY;"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/common/expected.h"
#include "lib/serialization/key_index.h"
#include "lib/serialization/unicode.h"

namespace vorelane {

class Parameters {
 public:
  using Entry = std::pair<std::string, std::string>;  // key (upper case), value (as read)

  // Up to this many entries a scan of the keys beats hashing them.
  static constexpr std::size_t kScanLimit = 8;

  // Upper-cases the key; replaces in place when present.
  void insert(std::string_view key, std::string value);
  // Upper-cases the key before looking it up.
  const std::string* find(std::string_view key) const;

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  bool operator==(const Parameters& other) const { return entries_ == other.entries_; }

 private:
  // Of the entry whose key is `upper` (already upper case), or KeyIndex::npos.
  std::size_t position_of(std::string_view upper, uint64_t hash) const;

  std::vector<Entry> entries_;
  KeyIndex index_;  // every entry once there are more than kScanLimit, else empty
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

// The reading of parse_parameters without the map: calls on_pair(key, value) for every
// name-value piece in text order, both trimmed and the key not yet upper-cased. Gives the
// plain text when the text is one (its first non-empty piece has no '=' and comes before any
// pair), nothing when it is a map, or the error parse_parameters gives. The views point into
// `text`. Pairs are handed out as they are read, so some may precede an error.
template <typename OnPair>
Expected<std::optional<std::string_view>, PropertyError> scan_parameters(std::string_view text,
                                                                         OnPair&& on_pair) {
  bool any_pair = false;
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
      on_pair(unicode::trim(piece.substr(0, equals)), unicode::trim(piece.substr(equals + 1)));
      any_pair = true;
    } else if (any_pair) {
      return unexpected(PropertyError{PropertyError::Kind::InvalidParameters, std::string(text)});
    } else if (!piece.empty()) {
      // Plain text wins outright while nothing has been read: "a,b;c" is the text "a,b".
      return std::optional<std::string_view>(piece);
    }

    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  return std::optional<std::string_view>();
}

}  // namespace vorelane
