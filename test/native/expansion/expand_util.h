// Test helper: expand one rule given as text from a floating start in a named zone, and
// write occurrences as local wall times, so tables of cases read like the calendars they
// describe. Shared by the engine tests and the oracle driver.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/common/civil.h"
#include "lib/expansion/engine_rule.h"
#include "lib/expansion/rule_iterator.h"
#include "test/native/expansion/rule_text.h"
#include "test/native/support/time_print.h"

namespace vorelane::expansion {

// How GoogleTest prints an occurrence: its instant and offset.
inline void PrintTo(const Occurrence& o, std::ostream* out) {
  *out << "{" << o.instant.value << ", " << o.offset << "}";
}

}  // namespace vorelane::expansion

namespace vorelane::expansion::testing {

// "19970902T090000": the occurrence's wall time in its own offset.
inline std::string wall_text(const Occurrence& o) {
  const int64_t local = to_local(o.instant, o.offset).value;
  const int64_t day = civil::floor_div(local, civil::kSecondsPerDay);
  const int64_t tod = local - day * civil::kSecondsPerDay;
  const civil::Date d = civil::civil_from_days(day);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld%02u%02uT%02lld%02lld%02lld",
                static_cast<long long>(d.year), d.month, d.day, static_cast<long long>(tod / 3600),
                static_cast<long long>(tod / 60 % 60), static_cast<long long>(tod % 60));
  return buf;
}

inline Result<ZonedDateTime> zoned(std::string_view text, std::string_view zone_name) {
  const std::optional<Zone> zone = find_zone(zone_name);
  if (!zone) return unexpected(std::string("no zone ") + std::string(zone_name));
  Result<DateTime> value = parse_datetime(text);
  if (!value) return unexpected(value.error());
  return to_zoned(*value, *zone);
}

// The engine rule for `rule_text` from `start` (floating or UTC text) in `zone_name`.
inline Result<EngineRule> engine_rule(std::string_view rule_text, std::string_view start,
                                      std::string_view zone_name) {
  const std::optional<RRule> rule = parse_rule_text(rule_text);
  if (!rule) return unexpected(std::string("bad rule text ") + std::string(rule_text));
  Result<ZonedDateTime> dtstart = zoned(start, zone_name);
  if (!dtstart) return unexpected(dtstart.error());
  // The UNTIL read in the zone first (a UTC UNTIL stays UTC), as the set does.
  std::optional<UtcSeconds> until;
  if (rule->until) {
    Result<ZonedDateTime> zoned_until = to_zoned(*rule->until, *find_zone(zone_name));
    if (!zoned_until) return unexpected(zoned_until.error());
    until = zoned_until->instant;
  }
  return build_engine_rule(*rule, *dtstart, wall_seconds(*parse_datetime(start)), until);
}

// Up to `limit` occurrences as wall texts, or the build error.
inline std::vector<std::string> expand(std::string_view rule_text, std::string_view start,
                                       std::string_view zone_name, size_t limit) {
  Result<EngineRule> rule = engine_rule(rule_text, start, zone_name);
  if (!rule) return {"ERROR " + rule.error()};
  RuleIterator it(*rule);
  std::vector<std::string> out;
  while (out.size() < limit) {
    const std::optional<Occurrence> o = it.next();
    if (!o) break;
    out.push_back(wall_text(*o));
  }
  return out;
}

}  // namespace vorelane::expansion::testing
