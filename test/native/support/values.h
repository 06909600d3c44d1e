// Short builders for the values native tests are made of.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "lib/rrule/datetime.h"
#include "lib/rrule/rrule_set.h"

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

// A zone the test expects to exist; UTC, after a failure, when it does not.
inline Zone zone(const char* name) {
  const std::optional<Zone> found = find_zone(name);
  EXPECT_TRUE(found.has_value()) << name;
  return found.value_or(tzdb::utc_zone());
}

// A set of nothing but its start.
inline RRuleSet starting(DateTime start, std::optional<Zone> tzid = std::nullopt,
                         std::optional<ValueType> type = std::nullopt) {
  RRuleSet set;
  set.dtstart = start;
  set.tzid = tzid;
  set.dtstartValueType = type;
  return set;
}

}  // namespace vorelane::test_values
