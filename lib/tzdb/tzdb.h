// The built-in IANA time-zone database.
//
// Every zone and link name of the bundled tz release is found by its exact, case-sensitive
// name; a link is a zone of its own name that shares its target's rules. Zone data is
// decoded from the embedded blob once, thread-safely, on first use, and is immutable after
// that, so a Zone handle is a pointer-sized value valid for the life of the process and usable
// from any thread.
//
// Times are seconds from 1970-01-01T00:00:00 of two distinct types (lib/common/time.h):
// instants (UtcSeconds) and wall times counted the same way (LocalSeconds, instant + offset).
// Offsets are total UTC offsets in seconds east of Greenwich (standard plus daylight saving). After
// a zone's last explicit transition its POSIX TZ rule (the TZif footer) decides, for every year the
// system supports (-262143..262142) and beyond, without overflow.
//
//   auto berlin = find_zone("Europe/Berlin");
//   berlin->offset_at(UtcSeconds{1719835200})   // 2024-07-01T12:00Z -> 7200
//   berlin->lookup_local(<2024-03-31T02:30>)    // gap: before 3600, after 7200,
//                                               //      transition 2024-03-31T01:00Z
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/common/time.h"

namespace vorelane::tzdb {

namespace detail {
struct NameEntry;
}

// From `at` on, `offset` applies.
struct Transition {
  UtcSeconds at;
  int32_t offset;
  bool is_dst;
  bool operator==(const Transition&) const = default;
};

enum class LocalKind : uint8_t {
  unique,    // the wall time occurs once: before == after
  repeated,  // occurs twice: before is the earlier instant's offset, after the later one's
  gap,       // never occurs: before is the old offset, after the new one
};

struct LocalInfo {
  LocalKind kind;
  int32_t before;
  int32_t after;
  UtcSeconds transition;  // repeated and gap: the instant of the transition; unique: 0
};

class Zone {
 public:
  std::string_view name() const;

  int32_t offset_at(UtcSeconds utc) const;
  LocalInfo lookup_local(LocalSeconds local) const;

  // Appends to `out` the transitions with `from <= at < to`, ascending, including those the
  // footer rule generates. A transition that changes neither offset nor DST flag is omitted.
  void transitions_between(UtcSeconds from, UtcSeconds to, std::vector<Transition>& out) const;

  // The largest and smallest offsets the zone ever takes: max - min bounds how far apart the
  // offsets of any two instants are (about an hour for most zones, a day for Pacific/Apia).
  int32_t max_offset() const;
  int32_t min_offset() const;
  // From this instant on (the zone's last listed transition) its offsets follow one rule, the
  // same in every 400 Gregorian years: offset_at(t + 146097 days) == offset_at(t).
  UtcSeconds periodic_from() const;

  bool operator==(const Zone& other) const { return entry_ == other.entry_; }

  // The zone's data, for the inspection functions of inspect.h.
  const detail::NameEntry& entry() const { return *entry_; }

 private:
  friend std::optional<Zone> find_zone(std::string_view);
  friend Zone zone_at(std::size_t);
  explicit Zone(const detail::NameEntry* entry) : entry_(entry) {}
  const detail::NameEntry* entry_;
};

// Exact, case-sensitive lookup of a zone or link name.
std::optional<Zone> find_zone(std::string_view name);

// The zone named "UTC".
Zone utc_zone();

// The tz release the data comes from, such as "2026f".
std::string_view version();

}  // namespace vorelane::tzdb
