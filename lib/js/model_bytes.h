// The native memory a script object's value holds, as reported to the garbage collector
// (napi_adjust_external_memory): the value itself and what its lists allocated (their
// capacities). The collector sees only the small JavaScript object; without these figures a
// script that makes many large sets or iterators would not be collected under pressure.
//
// An estimate, not an account of the allocator: it only has to be of the right size, and
// what was reported for a value is exactly what its finaliser takes back (natives.h).
#pragma once

#include <cstddef>
#include <vector>

#include "lib/rrule/rrule.h"
#include "lib/rrule/rrule_set.h"

namespace vorelane::js {

// Rules and date entries are mostly a few hundred bytes, less than the collector already
// counts for their object and its Node-API wrap; only larger ones are reported. Sets and
// iterators always are.
inline constexpr std::size_t kReportedFloor = 1024;

inline std::size_t reported_if_large(std::size_t bytes) {
  return bytes >= kReportedFloor ? bytes : 0;
}

template <typename T>
std::size_t list_bytes(const std::vector<T>& list) {
  return list.capacity() * sizeof(T);
}

// The heap memory of a rule's lists (the rule itself is counted by its owner).
inline std::size_t rule_list_bytes(const RRule& rule) {
  return list_bytes(rule.byWeekday) + list_bytes(rule.byHour) + list_bytes(rule.byMinute) +
         list_bytes(rule.bySecond) + list_bytes(rule.byMonth) + list_bytes(rule.byMonthday) +
         list_bytes(rule.byYearday) + list_bytes(rule.byWeekno) + list_bytes(rule.bySetpos);
}

inline std::size_t rule_bytes(const RRule& rule) {
  return reported_if_large(sizeof(RRule) + rule_list_bytes(rule));
}

template <typename Entry>
std::size_t entry_bytes(const Entry& entry) {
  return reported_if_large(sizeof(Entry) + list_bytes(entry.values));
}

inline std::size_t set_bytes(const RRuleSet& set) {
  std::size_t bytes = sizeof(RRuleSet) + list_bytes(set.rrules) + list_bytes(set.exrules) +
                      list_bytes(set.exdates) + list_bytes(set.rdates);
  for (const RRule& rule : set.rrules) bytes += rule_list_bytes(rule);
  for (const RRule& rule : set.exrules) bytes += rule_list_bytes(rule);
  for (const ExDate& entry : set.exdates) bytes += list_bytes(entry.values);
  for (const RDate& entry : set.rdates) bytes += list_bytes(entry.values);
  return bytes;
}

}  // namespace vorelane::js
