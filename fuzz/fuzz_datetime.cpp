// Date-time text: reading never fails hard, and reading a value in a zone either fails with
// a message or gives an instant whose wall time is the value's own, or later by the length
// of a gap (never more than a day).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/common/civil.h"
#include "lib/rrule/datetime.h"

namespace {

int64_t wall_seconds(const vorelane::DateTime& v) {
  const vorelane::TimeOfDay t = v.time.value_or(vorelane::TimeOfDay{});
  return vorelane::civil::seconds_from_civil(v.year, v.month, v.day, t.hour, t.minute, t.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vorelane::Result<vorelane::DateTime> value = vorelane::parse_datetime(text);
  if (!value) return 0;
  (void)vorelane::format_datetime(*value);
  static const vorelane::Zone zones[] = {*vorelane::find_zone("Europe/Berlin"),
                                         *vorelane::find_zone("America/Havana"),
                                         *vorelane::find_zone("Australia/Lord_Howe")};
  for (const vorelane::Zone& zone : zones) {
    const auto zoned = vorelane::to_zoned(*value, zone);
    if (!zoned) continue;
    const int64_t moved = wall_seconds(vorelane::from_zoned(*zoned)) - wall_seconds(*value);
    if (moved < 0 || moved > vorelane::civil::kSecondsPerDay) __builtin_trap();
  }
  return 0;
}
