// RRULE text: reading never crashes, and a rule that reads prints as text that reads back to
// the same rule.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_text.h"
#include "lib/serialization/property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vorelane::Result<vorelane::RRule> rule = vorelane::parse_rrule_text(text);
  if (!rule) return 0;
  const auto again =
      vorelane::parse_rrule_text(vorelane::format_property(vorelane::rrule_to_property(*rule)));
  // Text carries at most four year digits, so every UNTIL read from it prints readably.
  if (!again || !(*again == *rule)) __builtin_trap();
  return 0;
}
