// The flat int32 form of a DateTime, seven numbers: year, month, day, hour, minute, second,
// offset. A DATE has -1 for hour, minute, second and offset; a floating date-time has -1 for
// the offset. This is the layout scripts receive as one Int32Array.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/common/civil.h"
#include "lib/common/time.h"
#include "lib/rrule/datetime.h"

namespace vorelane {

inline constexpr std::size_t kTupleSize = 7;

inline void write_tuple(const DateTime& value, int32_t* out) {
  out[0] = value.year;
  out[1] = static_cast<int32_t>(value.month);
  out[2] = static_cast<int32_t>(value.day);
  if (!value.time) {
    out[3] = out[4] = out[5] = out[6] = -1;
    return;
  }
  out[3] = static_cast<int32_t>(value.time->hour);
  out[4] = static_cast<int32_t>(value.time->minute);
  out[5] = static_cast<int32_t>(value.time->second);
  out[6] = value.time->offset.value_or(-1);
}

inline void append_tuple(const DateTime& value, std::vector<int32_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + kTupleSize);
  write_tuple(value, out.data() + at);
}

// The tuple of an occurrence: the wall time at `instant` where `offset` is in force, with the
// offset, or the date alone when `date_only`; write_tuple(from_zoned(...)) without building
// the DateTime. `cursor` carries the civil date from one occurrence to the next.
inline void write_occurrence(UtcSeconds instant, int32_t offset, bool date_only,
                             civil::CivilCursor& cursor, int32_t* out) {
  const int64_t wall = to_local(instant, offset).value;
  const int64_t day = civil::floor_div(wall, civil::kSecondsPerDay);
  const civil::Date date = cursor.at(day);
  out[0] = static_cast<int32_t>(date.year);
  out[1] = static_cast<int32_t>(date.month);
  out[2] = static_cast<int32_t>(date.day);
  if (date_only) {
    out[3] = out[4] = out[5] = out[6] = -1;
    return;
  }
  const auto tod = static_cast<int32_t>(wall - day * civil::kSecondsPerDay);  // [0, 86399]
  out[3] = tod / 3600;
  out[4] = tod / 60 % 60;
  out[5] = tod % 60;
  out[6] = offset;
}

// Hour -1 reads as a DATE; otherwise offset -1 as floating, any other offset as given.
inline DateTime read_tuple(const int32_t* in) {
  DateTime value;
  value.year = in[0];
  value.month = static_cast<uint32_t>(in[1]);
  value.day = static_cast<uint32_t>(in[2]);
  if (in[3] == -1) return value;
  TimeOfDay time;
  time.hour = static_cast<uint32_t>(in[3]);
  time.minute = static_cast<uint32_t>(in[4]);
  time.second = static_cast<uint32_t>(in[5]);
  if (in[6] != -1) time.offset = in[6];
  value.time = time;
  return value;
}

}  // namespace vorelane
