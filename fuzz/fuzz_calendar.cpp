// Rule-set documents: reading never crashes; a document that makes a set prints as a
// document that reads back to the same set.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/rrule/calendar.h"
#include "lib/rrule/rrule_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto calendar = vorelane::parse_calendar(text);
  if (!calendar) return 0;
  const auto set = vorelane::rrule_set_from_calendar(*calendar);
  if (!set) return 0;
  // A document cannot give an entry without values or a five-digit year, the two things
  // that print as text that does not read back.
  const auto reread = vorelane::parse_calendar(vorelane::format_rrule_set(*set));
  if (!reread) __builtin_trap();
  const auto again = vorelane::rrule_set_from_calendar(*reread);
  if (!again || !(*again == *set)) __builtin_trap();
  return 0;
}
