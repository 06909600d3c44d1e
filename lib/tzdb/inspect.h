// Inspection of the zone database for tools and tests: every name in order, a zone's offset
// before its first transition, and a cursor for runs of nearby instants. Nothing in the
// product needs these; lookups go through tzdb.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/tzdb/tzdb.h"

namespace vorelane::tzdb {

// All names, sorted bytewise.
std::size_t zone_count();
Zone zone_at(std::size_t index);  // precondition: index < zone_count()

// The offset in force before the first transition.
int32_t initial_offset(const Zone& zone);

// offset_at for runs of nearby instants: the cursor remembers the stretch of time (between two
// transitions) of its last answer and answers from it while the instants stay inside, else
// searches as Zone::offset_at does. Same answers as zone.offset_at(utc); a small value owned by
// one caller (not thread-safe).
class ZoneCursor {
 public:
  explicit ZoneCursor(Zone zone) : zone_(zone) {}
  const Zone& zone() const { return zone_; }
  int32_t offset_at(UtcSeconds utc);

 private:
  Zone zone_;
  int64_t start_ = 0;
  int64_t end_ = 0;  // [start_, end_) holds offset_; empty at first
  int32_t offset_ = 0;
};

}  // namespace vorelane::tzdb
