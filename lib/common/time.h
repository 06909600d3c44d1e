// UtcSeconds and LocalSeconds: the two ways the system counts seconds from 1970-01-01T00:00:00.
//
// An instant is counted on the time line (UtcSeconds); a wall time is counted on a zone's
// clock (LocalSeconds), which is the instant plus the offset in force. Both are plain int64
// inside, but they are different types, so passing a wall time where an instant is expected
// (the zone's offset_at, say) does not compile. Crossing from one to the other takes an
// offset, and says so: to_local and to_utc. Seconds of difference and shifts are int64.
//
//   to_local(UtcSeconds{0}, 3600) == LocalSeconds{3600}   (01:00 in Berlin, 1 January 1970)
//   LocalSeconds{90} - LocalSeconds{30} == 60
#pragma once

#include <compare>
#include <cstdint>

namespace vorelane {

struct UtcSeconds {
  int64_t value;  // seconds from 1970-01-01T00:00:00Z
  friend constexpr auto operator<=>(UtcSeconds, UtcSeconds) = default;
  friend constexpr UtcSeconds operator+(UtcSeconds t, int64_t s) { return {t.value + s}; }
  friend constexpr UtcSeconds operator-(UtcSeconds t, int64_t s) { return {t.value - s}; }
  friend constexpr int64_t operator-(UtcSeconds a, UtcSeconds b) { return a.value - b.value; }
};

struct LocalSeconds {
  int64_t value;  // seconds from 1970-01-01T00:00:00 of a wall clock
  friend constexpr auto operator<=>(LocalSeconds, LocalSeconds) = default;
  friend constexpr LocalSeconds operator+(LocalSeconds t, int64_t s) { return {t.value + s}; }
  friend constexpr LocalSeconds operator-(LocalSeconds t, int64_t s) { return {t.value - s}; }
  friend constexpr int64_t operator-(LocalSeconds a, LocalSeconds b) { return a.value - b.value; }
};

// The wall time of `instant` where `offset` (seconds east of UTC) is in force, and back.
constexpr LocalSeconds to_local(UtcSeconds instant, int32_t offset) {
  return {instant.value + offset};
}
constexpr UtcSeconds to_utc(LocalSeconds wall, int32_t offset) {
  return {wall.value - offset};
}

}  // namespace vorelane
