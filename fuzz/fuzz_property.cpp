// Content lines: reading any text never crashes, and a line that reads prints as a line that
// reads back to the same property.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/serialization/properties.h"
#include "lib/serialization/property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vorelane::parse_properties(text);
  const auto property = vorelane::parse_property(text);
  if (!property) return 0;
  const auto again = vorelane::parse_property(vorelane::format_property(*property));
  if (!again || !(*again == *property)) __builtin_trap();
  return 0;
}
