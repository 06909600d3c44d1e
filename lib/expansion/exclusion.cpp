#include "lib/expansion/exclusion.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/common/civil.h"

namespace vorelane::expansion {
namespace {

// a holds values and each is one of b's (both ascending).
template <typename T>
bool nonempty_subset(const std::vector<T>& a, const std::vector<T>& b) {
  return !a.empty() && std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// Every day the rule's filters let through passes those of an EXRULE that steps every day or
// finer (which reads a BYDAY ordinal as every such weekday): each list the EXRULE has, the
// rule has too, with values the EXRULE's admit. On the lists as written, so 31 and -1 are
// different days here even where they are one: that proves less, never anything false.
bool day_filters_admit(const EngineRule& exrule, const EngineRule& rule) {
  if (!exrule.months.empty() && !nonempty_subset(rule.months, exrule.months)) return false;
  if (!exrule.month_days.empty() && !nonempty_subset(rule.month_days, exrule.month_days))
    return false;
  if (!exrule.year_days.empty() && !nonempty_subset(rule.year_days, exrule.year_days)) return false;
  if (!exrule.week_numbers.empty() && (exrule.week_start != rule.week_start ||
                                       !nonempty_subset(rule.week_numbers, exrule.week_numbers)))
    return false;
  if (!exrule.weekdays.empty()) {
    uint32_t admitted = 0;  // bit w: weekday w
    for (const NWeekday& w : exrule.weekdays) admitted |= 1u << static_cast<int>(w.weekday);
    if (rule.weekdays.empty()) return false;
    for (const NWeekday& w : rule.weekdays)  // the n-th Monday is a Monday
      if (!((admitted >> static_cast<int>(w.weekday)) & 1u)) return false;
  }
  return true;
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

// Everything same_pattern compares, as text: equal keys, equal patterns.
std::string pattern_key(const EngineRule& r) {
  std::string key;
  const auto put = [&key](int64_t v) {
    key += std::to_string(v);
    key += ',';
  };
  const auto list = [&](const auto& values) {
    for (const auto& v : values) put(v);
    key += ';';
  };
  put(static_cast<int64_t>(r.frequency));
  put(r.interval);
  put(static_cast<int64_t>(r.week_start));
  put(r.start_wall.value);
  put(r.start.instant.value);
  list(r.months);
  list(r.month_days);
  list(r.year_days);
  list(r.week_numbers);
  for (const NWeekday& w : r.weekdays) {
    put(static_cast<int64_t>(w.weekday));
    put(w.n ? *w.n : INT64_MIN);
  }
  key += ';';
  list(r.hours);
  list(r.minutes);
  list(r.seconds);
  list(r.set_positions);
  return key;
}

bool better(const Coverage& a, const std::optional<Coverage>& b) {
  return !b || a.through_instant > b->through_instant ||
         (a.through_instant == b->through_instant && a.from_wall < b->from_wall);
}

// EXRULEs that may cover rules of other patterns: daily or finer, every unit, no COUNT or
// BYSETPOS.
bool may_cover_others(const EngineRule& x) {
  return x.frequency >= Frequency::Daily && x.interval == 1 && !x.count && x.set_positions.empty();
}

}  // namespace

std::vector<std::optional<Coverage>> coverages(const std::vector<EngineRule>& rules,
                                               const std::vector<EngineRule>& exrules) {
  std::vector<std::optional<Coverage>> out(rules.size());
  if (exrules.empty()) return out;

  // Same pattern: per key, the furthest UNTIL of EXRULEs without COUNT, and the EXRULEs with
  // COUNT by descending COUNT with the furthest UNTIL among those counting at least as far.
  struct SamePattern {
    std::optional<UtcSeconds> uncounted;                   // furthest UNTIL (kLastInstant: none)
    std::vector<std::pair<uint32_t, UtcSeconds>> counted;  // (count, furthest until so far)
  };
  std::unordered_map<std::string, SamePattern> by_pattern;
  std::vector<const EngineRule*> others;
  for (const EngineRule& x : exrules) {
    if (x.interval == 0 || (x.count && *x.count == 0)) continue;
    SamePattern& same = by_pattern[pattern_key(x)];
    const UtcSeconds through = x.until.value_or(kLastInstant);
    if (!x.count) {
      same.uncounted = std::max(same.uncounted.value_or(UtcSeconds{INT64_MIN}), through);
    } else {
      same.counted.emplace_back(*x.count, through);
    }
    if (may_cover_others(x)) others.push_back(&x);
  }
  for (auto& [key, same] : by_pattern) {
    std::sort(same.counted.begin(), same.counted.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 1; i < same.counted.size(); ++i)
      same.counted[i].second = std::max(same.counted[i].second, same.counted[i - 1].second);
  }
  // Those reaching furthest first; only a few are tried against each rule.
  std::stable_sort(others.begin(), others.end(), [](const EngineRule* a, const EngineRule* b) {
    return a->until.value_or(kLastInstant) > b->until.value_or(kLastInstant);
  });
  if (others.size() > kCoveringCandidates) others.resize(kCoveringCandidates);

  for (size_t i = 0; i < rules.size(); ++i) {
    const EngineRule& r = rules[i];
    std::optional<Coverage>& best = out[i];
    const auto found = by_pattern.find(pattern_key(r));
    if (found != by_pattern.end()) {
      const SamePattern& same = found->second;
      if (same.uncounted) best = Coverage{kEarliestWall, *same.uncounted};
      if (r.count) {
        // The EXRULEs counting at least as far as the rule: a prefix of the descending list.
        const auto end = std::partition_point(
            same.counted.begin(), same.counted.end(),
            [&r](const std::pair<uint32_t, UtcSeconds>& c) { return c.first >= *r.count; });
        if (end != same.counted.begin()) {
          const Coverage c{kEarliestWall, (end - 1)->second};
          if (better(c, best)) best = c;
        }
      }
    }
    for (const EngineRule* x : others) {
      const std::optional<Coverage> c = coverage(r, *x);
      if (c && better(*c, best)) best = c;
    }
  }
  return out;
}

std::optional<Coverage> coverage(const EngineRule& rule, const EngineRule& exrule) {
  if (exrule.interval == 0 || (exrule.count && *exrule.count == 0)) return std::nullopt;
  const UtcSeconds through = exrule.until.value_or(kLastInstant);
  if (same_pattern(rule, exrule)) {
    // One sequence of candidates: the EXRULE removes its first COUNT occurrences up to its
    // UNTIL, which include all of the rule's when the rule stops no later.
    if (!exrule.count || (rule.count && *rule.count <= *exrule.count))
      return Coverage{kEarliestWall, through};
    return std::nullopt;
  }
  if (exrule.count || !exrule.set_positions.empty() || exrule.interval != 1) return std::nullopt;
  int64_t unit = 0;
  switch (exrule.frequency) {
    case Frequency::Daily:  // its hours, minutes and seconds are lists (the start's by default)
      unit = civil::kSecondsPerDay;
      break;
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
  if (!day_filters_admit(exrule, rule)) return std::nullopt;
  if (!admits(exrule.hours, rule.hours) || !admits(exrule.minutes, rule.minutes) ||
      !admits(exrule.seconds, rule.seconds))
    return std::nullopt;
  // Every unit from the EXRULE's first period on is one of its periods.
  return Coverage{LocalSeconds{civil::floor_div(exrule.start_wall.value, unit) * unit}, through};
}

}  // namespace vorelane::expansion
