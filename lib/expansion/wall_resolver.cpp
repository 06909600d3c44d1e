#include "lib/expansion/wall_resolver.h"

#include <algorithm>

#include "lib/common/civil.h"

namespace vorelane::expansion {

using civil::floor_div;
using civil::kSecondsPerDay;

namespace {
// Lookups closer than this to the one before are worth caching for.
constexpr int64_t kNearMiss = 100 * kSecondsPerDay;
}  // namespace

Occurrence WallResolver::resolve_uncached(int64_t wall) {
  // The window covers what this lookup and remember() read (200 days either side, offsets
  // under a day) and some years on. Loaded from the second close lookup on, not the first:
  // a rule that yields one occurrence would pay for years it never reaches.
  constexpr int64_t kBehind = 203 * kSecondsPerDay;
  constexpr int64_t kAhead = 6 * 366 * kSecondsPerDay;
  if (last_miss_ != INT64_MIN && wall - last_miss_ < kNearMiss && last_miss_ - wall < kNearMiss &&
      !zone_.holds(wall - kBehind, wall + kBehind) && wall > INT64_MIN + kBehind &&
      wall < INT64_MAX - kAhead)
    zone_.load(UtcSeconds{wall - kBehind}, UtcSeconds{wall + kAhead});
  const tzdb::LocalInfo info = zone_.lookup_local(LocalSeconds{wall});
  if (info.kind == tzdb::LocalKind::unique) {
    // Building the cache costs several lookups: worth it for the first lookup and for those
    // close to the one before, not for sparse ones (a yearly series would never hit it).
    const bool near =
        last_miss_ == INT64_MIN || (wall - last_miss_ < kNearMiss && last_miss_ - wall < kNearMiss);
    last_miss_ = wall;
    if (near) remember(wall, info.before);
    return {UtcSeconds{wall - info.before}, info.before};
  }
  const int64_t midnight = floor_div(wall, kSecondsPerDay) * kSecondsPerDay;
  int64_t instant;
  if (unique_from_ <= midnight && midnight < unique_to_) {
    instant = wall - unique_offset_;
  } else {
    const tzdb::LocalInfo at_midnight = zone_.lookup_local(LocalSeconds{midnight});
    instant = at_midnight.kind == tzdb::LocalKind::unique ? wall - at_midnight.before
                                                          : wall - info.before;
  }
  return {UtcSeconds{instant}, zone_.offset_at(UtcSeconds{instant})};
}

LocalSeconds WallResolver::next_steady_wall(LocalSeconds from) {
  // Wall times differ from their instants by under a day, so four days around a wall time,
  // read as an instant, hold every transition within three days of the instants near it.
  constexpr int64_t kAround = 4 * kSecondsPerDay;
  int64_t wall = from.value;
  for (int tries = 0; tries < 64 && wall < INT64_MAX - 2 * kAround; ++tries) {
    scratch_.clear();
    zone_.transitions_between(UtcSeconds{wall - kAround}, UtcSeconds{wall + kAround}, scratch_);
    if (scratch_.empty()) return LocalSeconds{wall};
    wall = scratch_.back().at.value + kAround + 1;
  }
  return LocalSeconds{INT64_MAX};
}

int32_t WallResolver::lowest_offset_near(UtcSeconds utc) {
  // A candidate's instant is its wall time less an offset in force within a day of it.
  constexpr int64_t kAround = 3 * kSecondsPerDay;
  int32_t low = zone_.offset_at(utc - kAround);
  scratch_.clear();
  zone_.transitions_between(utc - kAround, utc + kAround, scratch_);
  for (const tzdb::Transition& t : scratch_) low = std::min(low, t.offset);
  return low;
}

int32_t WallResolver::highest_offset_from(LocalSeconds from) {
  const int64_t wall = from.value;
  // Inside a stretch of unique local time reaching two days on, every wall time resolves at
  // unique_offset_; past those two days, wall minus any real offset (under a day) is later anyway.
  if (unique_from_ <= wall && wall < unique_to_ - 2 * kSecondsPerDay) return unique_offset_;
  if (high_from_ <= wall && wall < high_to_) return high_;
  // Wall times up to 36 h on resolve with offsets in force within about two days of them
  // (at their instant, at their day's midnight, or just before their transition); the
  // window answers for a whole day of `wall` values at once.
  constexpr int64_t kAround = 3 * kSecondsPerDay;
  // The window is read as instants: wall times are within a day of theirs.
  int32_t high = zone_.offset_at(UtcSeconds{wall - kAround});
  scratch_.clear();
  zone_.transitions_between(UtcSeconds{wall - kAround}, UtcSeconds{wall + kAround + kSecondsPerDay},
                            scratch_);
  for (const tzdb::Transition& t : scratch_) high = std::max(high, t.offset);
  high_from_ = wall;
  high_to_ = wall + kSecondsPerDay;
  high_ = high;
  return high;
}

void WallResolver::remember(int64_t wall, int32_t offset) {
  // Offsets differ by far less than this window, so local times inside it that are not
  // claimed by a neighbouring transition occur once.
  constexpr int64_t kWindow = 200 * kSecondsPerDay;
  const UtcSeconds utc = to_utc(LocalSeconds{wall}, offset);
  scratch_.clear();
  zone_.transitions_between(utc - kWindow, utc + kWindow, scratch_);
  size_t after = 0;  // first transition later than utc
  while (after < scratch_.size() && scratch_[after].at <= utc) ++after;
  int64_t lo = to_local(utc - kWindow, offset).value + kSecondsPerDay;
  int64_t hi = to_local(utc + kWindow, offset).value - kSecondsPerDay;
  if (after > 0) {
    const tzdb::Transition& p = scratch_[after - 1];
    const int32_t before = after >= 2 ? scratch_[after - 2].offset : zone_.offset_at(p.at - 1);
    lo = to_local(p.at, std::max(offset, before)).value;
  }
  if (after < scratch_.size())
    hi = to_local(scratch_[after].at, std::min(offset, scratch_[after].offset)).value;
  if (lo <= wall && wall < hi) {
    unique_from_ = lo;
    unique_to_ = hi;
    unique_offset_ = offset;
  } else {
    unique_from_ = 1;
    unique_to_ = 0;
  }
}

}  // namespace vorelane::expansion
