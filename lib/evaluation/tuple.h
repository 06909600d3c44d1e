// The flat int32 form of a DateTime, seven numbers: year, month, day, hour, minute, second,
// offset. A DATE has -1 for hour, minute, second and offset; a floating date-time has -1 for
// the offset. This is the layout scripts receive as one Int32Array.
#pragma once

#include <cstdint>
#include <vector>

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
