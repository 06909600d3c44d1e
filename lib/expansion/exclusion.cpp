#include "lib/expansion/exclusion.h"

#include <algorithm>
#include <vector>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

bool has_day_filter(const EngineRule& r) {
  return !r.months.empty() || !r.month_days.empty() || !r.year_days.empty() ||
         !r.week_numbers.empty() || !r.weekdays.empty();
}

// The same year masks: a fine EXRULE reads a BYDAY ordinal as every such weekday, a superset
// of the n-th one a MONTHLY or YEARLY rule picks, so equal lists admit every day of the rule.
bool same_day_filters(const EngineRule& a, const EngineRule& b) {
  return a.months == b.months && a.month_days == b.month_days && a.year_days == b.year_days &&
         a.week_numbers == b.week_numbers && a.weekdays == b.weekdays &&
         (a.week_numbers.empty() || a.week_start == b.week_start);
}

bool same_pattern(const EngineRule& a, const EngineRule& b) {
  return a.frequency == b.frequency && a.interval == b.interval && a.week_start == b.week_start &&
         a.start_wall == b.start_wall && a.start.instant == b.start.instant &&
         same_day_filters(a, b) && a.hours == b.hours && a.minutes == b.minutes &&
         a.seconds == b.seconds && a.set_positions == b.set_positions;
}

// Both lists ascending and unique; an empty list stands for every value of the unit, which
// the rule then uses and the EXRULE admits.
template <typename T>
bool admits(const std::vector<T>& exrule_values, const std::vector<T>& rule_values) {
  if (exrule_values.empty()) return true;
  if (rule_values.empty()) return false;
  return std::includes(exrule_values.begin(), exrule_values.end(), rule_values.begin(),
                       rule_values.end());
}

}  // namespace

std::optional<Coverage> coverage(const EngineRule& rule, const EngineRule& exrule) {
  if (exrule.interval == 0 || (exrule.count && *exrule.count == 0)) return std::nullopt;
  const int64_t through = exrule.until.value_or(INT64_MAX);
  if (same_pattern(rule, exrule)) {
    // One sequence of candidates: the EXRULE removes its first COUNT occurrences up to its
    // UNTIL, which include all of the rule's when the rule stops no later.
    if (!exrule.count || (rule.count && *rule.count <= *exrule.count))
      return Coverage{INT64_MIN, through};
    return std::nullopt;
  }
  if (exrule.count || !exrule.set_positions.empty() || exrule.interval != 1) return std::nullopt;
  int64_t unit = 0;
  switch (exrule.frequency) {
    case Frequency::Hourly:
      unit = 3600;
      break;
    case Frequency::Minutely:
      unit = 60;
      break;
    case Frequency::Secondly:
      unit = 1;
      break;
    default:
      return std::nullopt;
  }
  if (has_day_filter(exrule) && !same_day_filters(exrule, rule)) return std::nullopt;
  if (!admits(exrule.hours, rule.hours) || !admits(exrule.minutes, rule.minutes) ||
      !admits(exrule.seconds, rule.seconds))
    return std::nullopt;
  // Every unit from the EXRULE's first period on is one of its periods.
  return Coverage{civil::floor_div(exrule.start_wall, unit) * unit, through};
}

}  // namespace vorelane::expansion
