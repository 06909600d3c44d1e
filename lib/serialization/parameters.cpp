/*
 * Stores parameters in a vector and looks them up by upper-cased key, scanning while the map is
 * small and asking the index once it outgrows kScanLimit. Both insert and find go through
 * position_of, and parse_parameters fills a map from the pairs that scan_parameters hands out.
 */
#include "lib/serialization/parameters.h"

namespace vorelane {

std::size_t Parameters::position_of(std::string_view upper, uint64_t hash) const {
  if (entries_.size() > kScanLimit) {
    return index_.find(hash, [&](std::size_t at) { return entries_[at].first == upper; });
  }
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    if (entries_[at].first == upper) return at;
  }
  return KeyIndex::npos;
}

void Parameters::insert(std::string_view key, std::string value) {
  std::string upper = unicode::is_ascii_upper(key) ? std::string(key) : unicode::to_upper(key);
  // Hashing is skipped while position_of would scan, as it ignores the hash then; both must test
  // the same limit.
  const uint64_t hash = entries_.size() > kScanLimit ? KeyIndex::hash(upper) : 0;
  const std::size_t found = position_of(upper, hash);
  // "COUNT=1;count=2" ends as the single entry COUNT with value 2.
  if (found != KeyIndex::npos) {
    entries_[found].second = std::move(value);
    return;
  }
  if (entries_.empty()) entries_.reserve(4);  // one allocation for most maps
  entries_.emplace_back(std::move(upper), std::move(value));
  // The ninth entry arrives with hash 0, because the size was still 8 when it was computed, so all
  // nine are hashed afresh here. Later entries bring a real hash.
  if (entries_.size() == kScanLimit + 1) {
    // Past the scan: index every entry, this one included.
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      index_.insert(KeyIndex::hash(entries_[at].first), at);
    }
  } else if (entries_.size() > kScanLimit) {
    index_.insert(hash, entries_.size() - 1);
  }
}

const std::string* Parameters::find(std::string_view key) const {
  // Callers mostly pass upper-case names, which need no copy.
  std::string upper_copy;
  std::string_view upper = key;
  if (!unicode::is_ascii_upper(key)) {
    upper_copy = unicode::to_upper(key);
    upper = upper_copy;
  }
  const uint64_t hash = entries_.size() > kScanLimit ? KeyIndex::hash(upper) : 0;
  const std::size_t found = position_of(upper, hash);
  // The pointer leads into entries_, so inserting a new key may invalidate it.
  return found == KeyIndex::npos ? nullptr : &entries_[found].second;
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
  auto read = scan_parameters(text, [&parameters](std::string_view key, std::string_view value) {
    parameters.insert(key, std::string(value));
  });
  if (!read) return unexpected(std::move(read).error());
  if (*read) return PropertyValue(std::string(**read));
  // Empty text, or nothing but semicolons, also ends here and gives an empty map rather than an
  // empty text.
  return PropertyValue(std::move(parameters));
}

}  // namespace vorelane
