// Short builders for the values native tests are made of.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/rrule/datetime.h"

namespace vorelane::test_values {

inline DateTime date(int32_t y, uint32_t m, uint32_t d) {
  return DateTime{y, m, d, std::nullopt};
}

inline DateTime floating(int32_t y, uint32_t m, uint32_t d, uint32_t h, uint32_t mi = 0,
                         uint32_t s = 0) {
  return DateTime{y, m, d, TimeOfDay{h, mi, s, std::nullopt}};
}

inline DateTime utc(int32_t y, uint32_t m, uint32_t d, uint32_t h, uint32_t mi = 0,
                    uint32_t s = 0) {
  return DateTime{y, m, d, TimeOfDay{h, mi, s, 0}};
}

}  // namespace vorelane::test_values
