// DateTime: a calendar value, not an instant, in one of three kinds.
//
//   DATE                    time absent                    "20240131"
//   floating DATE-TIME      time present, offset absent    "20240131T090000"
//   DATE-TIME with offset   time present, offset present   "20240131T090000Z" (offset 0)
//
// Nothing is checked when a value is built or read from text: month 13 or 30 February exist
// until the value is read in a zone (to_zoned), which rejects them. An offset other than 0 is
// carried and compared but never written and ignored when the value is read in a zone.
// ZonedDateTime is an instant with the zone it is expressed in and the total offset in force
// there at that instant.
//
//   parse_datetime("20240331T023000") -> floating 2024-03-31 02:30:00
//   to_zoned(that, Europe/Berlin)     -> 01:30Z, offset +7200 (wall time 03:30: the gap
//                                        moves the value forward by its length)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/common/expected.h"
#include "lib/common/time.h"
#include "lib/tzdb/tzdb.h"

namespace vorelane {

using tzdb::Zone;

struct TimeOfDay {
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  std::optional<int32_t> offset;  // seconds east of UTC; 0 is UTC
  bool operator==(const TimeOfDay&) const = default;
};

struct DateTime {
  int32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  std::optional<TimeOfDay> time;  // absent: a DATE
  bool operator==(const DateTime&) const = default;

  bool is_date() const { return !time.has_value(); }
  bool is_utc() const { return time && time->offset && *time->offset == 0; }
};

struct ZonedDateTime {
  UtcSeconds instant;
  Zone zone;
  int32_t offset;  // in force at `instant` in `zone`
};

Result<DateTime> parse_datetime(std::string_view text);
std::string format_datetime(const DateTime& value);

// Fails with "Invalid datetime: " + format_datetime(value).
Result<ZonedDateTime> to_zoned(const DateTime& value, const Zone& zone);
DateTime from_zoned(const ZonedDateTime& value);

// The value's date and time of day (midnight for a DATE) as local seconds from
// 1970-01-01T00:00:00, the offset ignored: its wall time as written. For a value in a gap this
// differs from the resolved instant plus its offset (02:30 stays 02:30, where to_zoned lands
// at 03:30). Meaningful for values that to_zoned accepts.
LocalSeconds wall_seconds(const DateTime& value);

std::optional<Zone> find_zone(std::string_view name);
std::string_view zone_name(const Zone& zone);

}  // namespace vorelane
