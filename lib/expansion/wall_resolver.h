// WallResolver: wall times of one zone turned into instants, under the engine's rule for wall
// times that do not exist or exist twice.
//
//   - a wall time that occurs once gives that instant;
//   - one in a gap or occurring twice gives local midnight of its day plus the time of day as
//     elapsed time (02:30 in a 02:00-03:00 gap lands at 03:30; a repeated 02:30 at the first);
//   - when that midnight is itself in a gap or repeated, the wall time is resolved as to_zoned
//     does (gap: moved forward by the gap length; repeated: the earlier instant), so zones
//     whose daylight saving starts at midnight keep their all-day series.
//
// The resolver caches the stretch of local time around its last answer that maps uniquely at
// one offset, so a lookup happens about twice a year of candidates; once lookups come that
// close, a few years of the zone's history are copied out for them to read. A small value owned
// by one iterator; not thread-safe.
//
//   Europe/Berlin: resolve(2024-03-31T02:30) -> {2024-03-31T01:30Z, +7200}
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/rrule/datetime.h"
#include "lib/tzdb/zone_window.h"

namespace vorelane::expansion {

struct Occurrence {
  UtcSeconds instant;
  int32_t offset;  // total offset of the rule's zone at `instant`
  bool operator==(const Occurrence&) const = default;
};

class WallResolver {
 public:
  explicit WallResolver(const Zone& zone) : zone_(zone) {}
  const Zone& zone() const { return zone_.zone(); }

  // Inline for the common case, a wall time inside the cached stretch.
  Occurrence resolve(LocalSeconds wall) {
    if (unique_from_ <= wall.value && wall.value < unique_to_)
      return {to_utc(wall, unique_offset_), unique_offset_};
    return resolve_uncached(wall.value);
  }

  // The smallest offset in force within three days of `utc`: every candidate resolved to
  // `utc` or later has a wall time of at least `utc` plus it.
  int32_t lowest_offset_near(UtcSeconds utc);
  // An offset at least as high as any that resolves a wall time in [wall, wall + 36 h):
  // every candidate of wall time `wall` or later lands at `wall` less it, or later.
  int32_t highest_offset_from(LocalSeconds wall);
  // The first wall time at or after `wall` with no transition within four days of it, or
  // INT64_MAX when none is found soon: wall times before it resolve to instants earlier than
  // those of every wall time from it on.
  LocalSeconds next_steady_wall(LocalSeconds wall);

  // Heap bytes held beyond the object itself.
  std::size_t memory_bytes() const {
    return scratch_.capacity() * sizeof(tzdb::Transition) + zone_.memory_bytes();
  }

 private:
  Occurrence resolve_uncached(int64_t wall);
  void remember(int64_t wall, int32_t offset);

  // The zone, with a stretch of its history loaded once lookups come close together.
  tzdb::ZoneWindow zone_;
  // Wall times (local seconds) in [unique_from_, unique_to_) occur once, at offset
  // unique_offset_; empty at first. The members below count as the names say, in plain int64.
  int64_t unique_from_ = 1;
  int64_t unique_to_ = 0;
  int32_t unique_offset_ = 0;
  int64_t last_miss_ = INT64_MIN;  // wall time of the last lookup the cache did not answer
  int64_t high_from_ = 1;  // highest_offset_from(w) is high_ for walls in [high_from_, high_to_)
  int64_t high_to_ = 0;
  int32_t high_ = 0;
  std::vector<tzdb::Transition> scratch_;
};

}  // namespace vorelane::expansion
